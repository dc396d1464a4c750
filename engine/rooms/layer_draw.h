// The room draw's layer pass: each view of the current room, its visible
// layers in list order with their begin and end scripts, the view set-up of
// kind-2 (view-space UI) layers, and the GUI-pass layers after the views.
//
// Invariants: a kind-2 layer's BeginUIView and EndUIView always come in pairs
// around its drawing, so the viewport and the active camera's view are the
// same after a layer as before it; the forced draw depth, when set, replaces
// every layer's depth.
#pragma once

#include <cstdint>

class CCamera;
class CLayer;
class CRoom;

// Layer-kind masks of a layer pass (the kinds are single bits).
inline constexpr int32_t LAYER_MASK_VIEW = 1 | 2;
inline constexpr int32_t LAYER_MASK_GUI = 4;

// The port scale factors of the frame's view drawing.
void Room_SetPortScale(float scaleX, float scaleY);
void Room_GetPortScale(float* scaleX, float* scaleY);
// The view being drawn (0 to 7; 0 outside the view loop).
void Room_SetDrawingView(int32_t view);
int32_t Room_DrawingView();

// Sets the camera to the two-dimensional view of the rectangle and hands its
// matrices to the renderer; nothing for a null camera.
void Room_SetCameraView(float x, float y, float width, float height, float angle, CCamera* camera);

// Draws one layer: view set-up, draw depth, begin script, elements, end script.
void Layer_DrawLayer(CLayer* layer);
// The room's visible layers whose kind is in the mask, in list order.
void Layer_DrawLayers(CRoom* room, int32_t kindMask);
// The whole room: every visible view (or the room once without views), then
// the GUI-pass layers.
void Room_DrawViews(CRoom* room);
