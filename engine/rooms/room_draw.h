// The frame's room draw: the application surface's upkeep, Pre-Draw, every
// visible view (or the whole room) into the application surface with Draw
// Begin, the layers and Draw End, Post-Draw into the back buffer, the
// surface composited over it, the GUI pass in window space, the surface-stack
// check and the cursor sprite.
//
// Invariants: the in-use flag is the enabled flag as taken at the start of a
// draw, and everything that depends on the surface within that draw tests the
// in-use flag; every set of a render target in here has its reset before the
// draw returns; the in-GUI-pass flag is set only while the GUI pass runs; the
// port scale is (1, 1) outside the views loop.
#pragma once

#include <cstdint>

#include "rooms/draw_events.h"

class CCamera;
class CRoom;

// What the room draw needs of the host, installed at start-up. Each may be
// null: the step that needs it is skipped (or uses 0).
struct RoomDrawHost {
    // The window colour as GR_Draw_Clear takes it.
    uint32_t (*clearColour)() = nullptr;
    void (*processPendingInstances)() = nullptr;
    // cursor_sprite, the cursor's image counter and the mouse in window pixels.
    int32_t (*cursorSprite)() = nullptr;
    float (*cursorImage)() = nullptr;
    void (*mouseWindowPosition)(float* x, float* y) = nullptr;
    // The view rectangles input maps the mouse through.
    void (*setViewGeometry)(int32_t index, float viewX, float viewY, float viewWidth, float viewHeight, float portX,
                            float portY, float portWidth, float portHeight, float angle, int32_t surfaceId,
                            int32_t cameraId) = nullptr;
    void (*clearViewGeometry)(int32_t index) = nullptr;
    // The application surface's rectangle in the window (letterboxed or not).
    void (*applicationPosition)(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) = nullptr;
    // The window size last asked for (-1 when none), recording one, and asking
    // the window for a client size.
    void (*requestedWindowSize)(int32_t* width, int32_t* height) = nullptr;
    void (*setRequestedWindowSize)(int32_t width, int32_t height) = nullptr;
    void (*setWindowClientSize)(int32_t width, int32_t height) = nullptr;
    // The surface as input and the GUI size read it, after each upkeep.
    void (*publishSurface)(bool inUse, int32_t width, int32_t height, float portScaleX, float portScaleY) = nullptr;
};
void Room_SetDrawHost(const RoomDrawHost& host);
const RoomDrawHost& Room_DrawHost();

// ---- The application surface ----

// Its switches and size; the id is the renderer's (GR_Surface_ApplicationSurface).
struct AppSurfaceState {
    bool enabled = true;
    bool drawEnabled = true;
    bool inUse = true;
    int32_t width = 0, height = 0;
    int32_t savedWidth = 0, savedHeight = 0;
    bool resizePending = false;
    int32_t resizeWidth = 0, resizeHeight = 0;
};
const AppSurfaceState& AppSurface_State();
// application_surface_enable: enabling again takes back the size remembered
// when it was disabled.
void AppSurface_Enable(bool enable);
bool AppSurface_IsEnabled();
void AppSurface_DrawEnable(bool enable);
bool AppSurface_IsDrawEnabled();
// Whether the application surface has been made.
bool AppSurface_Exists();
// surface_resize on the application surface: applied at the start of the next draw.
void AppSurface_RequestResize(int32_t width, int32_t height);
// Back to the start-up state (the surface itself is the renderer's to free).
void AppSurface_Reset();
// Composites a surface over the window rectangle (letterboxed with keep
// aspect); a plain copy draws with cull, depth, lighting, fog, blending, alpha
// and stencil tests off.
void AppSurface_DrawToWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool plainCopy);

// ---- The frame ----

void Room_DrawFrame();
// The views step of the frame: camera follow, then every visible view (or
// the whole room once without views) into the current target.
void Room_DrawViews(CRoom* room);
// One view: the draw rectangle, the depth/stencil clear, Draw Begin, the
// layers and Draw End.
void Room_DrawView(const DrawRect& rect, float viewWidth, float viewHeight);
// Sizes the window for the current room: the views' ports (at least 8 x 8),
// or the room without views, capped at the display.
void Room_FitWindowToViews();
// Camera follow, the views' input geometry and the port scale.
void Room_UpdateViewCameras();
// Points the room-wide camera at a rectangle and makes it active; answers the
// camera that was active before.
CCamera* View_SetRoomCamera(float x, float y, float width, float height, float angle);
// Makes the room-wide camera (at load, after the chunks); its id, -1 before.
void View_InitRoomCamera();
// Destroys the room-wide camera the load made (none: nothing).
void View_ReleaseRoomCamera();
int32_t View_RoomCameraId();
// Sets a camera's matrices to show the rectangle (nothing for null).
void Camera_SetToRectangle(float x, float y, float width, float height, float angle, CCamera* camera);
// Whether the GUI pass is running.
bool Room_InGuiPass();
// The GUI pass's view matrix and its inverse, scale and offset.
void GUI_BuildMatrices(float view[16], float inverse[16], float* scaleX, float* scaleY, float* offsetX, float* offsetY);
// The GUI rectangle in whole numbers.
DrawRect GUI_GetVisibleRect();
void GUI_ApplyMatrices();
void GUI_RestoreMatrices();
