// The room draw's layer pass: the visible layers of a kind mask from the last
// in the room's list to the first (back to front), each with its view set-up (kind-2 view-space UI layers), effect
// hooks, shader, depth, begin and end scripts around the drawing of its
// elements: instances through their Draw event or their sprite, background
// colour fills and sprites, and sprite elements.
//
// Invariants: a kind-2 layer's BeginUIView and EndUIView always come in pairs
// around its drawing, so the viewport and the active camera's view are the
// same after a layer as before it; an element's clip rectangle is undone
// before the layer ends, so the scissor after a layer is the one before it;
// the forced draw depth, when set, replaces every layer's depth.
#pragma once

#include <cstdint>

#include "rooms/draw_events.h"

class CLayer;
class CLayerBackgroundElement;
class CRoom;

// Layer-kind masks of a layer pass (the kinds are single bits).
inline constexpr int32_t LAYER_MASK_VIEW = 1 | 2;
inline constexpr int32_t LAYER_MASK_GUI = 4;

// The port scale factors of the frame's view drawing.
void Room_SetPortScale(float scaleX, float scaleY);
void Room_GetPortScale(float* scaleX, float* scaleY);
// The view being drawn, view_current (0 to 7; 0 outside the view loop).
void Room_SetDrawingView(int32_t view);
int32_t Room_DrawingView();

// Draws one layer: view set-up, effect and shader, draw depth, begin script,
// elements, end script.
void Layer_DrawLayer(CLayer* layer);
// The room's visible layers whose kind is in the mask, from the last in the
// list to the first (back to front); the vertex batch is flushed after the last.
void Layer_DrawLayers(CRoom* room, int32_t kindMask);
// A background element: its sprite tiled over the draw rectangle from the
// layer's offset, or without a sprite a fill of the whole target.
void Layer_DrawBackgroundElement(const DrawRect& rect, CLayer* layer, CLayerBackgroundElement* element);
