// Views as input sees them and the mapping of window pixels to application-
// surface pixels, views and the room. The room draw publishes the view
// rectangles each frame (MouseView_Set / MouseView_Clear); every conversion
// here reads only that table, the surface layout below and the running room.
// Arithmetic is single precision; rounding is to nearest with halves to even,
// truncation is towards zero; the highest-numbered view under a point wins.
#pragma once

#include <cstdint>

struct CView;

inline constexpr int32_t kMouseViewSlots = 32;

struct MouseViewSlot {
    bool active = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t surfaceId = -1; // -1: the view draws to the screen
    int32_t cameraId = -1;
};

// What the mapping reads from the renderer and the display: the keep-aspect
// option, the application surface as the room draw last published it, the
// renderer's window size, the display size of the last display reset and the
// room draw's port scale.
struct SurfaceLayout {
    bool keepAspect = false;
    bool surfaceInUse = true;
    int32_t surfaceWidth = 0, surfaceHeight = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t displayWidth = 0, displayHeight = 0;
    float portScaleX = 1, portScaleY = 1;
};
SurfaceLayout& Mouse_SurfaceLayout();

// A camera's matrices (row-major, translation in the fourth row), rebuilt
// first when stale; false when no camera has that id. The camera manager
// installs it; without one no camera exists.
using CameraMatrixSource = bool (*)(int32_t cameraId, float viewProjection[16], float inverseViewProjection[16]);
void MouseView_SetCameraSource(CameraMatrixSource source);

void MouseView_Set(int32_t index, float viewX, float viewY, float viewWidth, float viewHeight, float portX, float portY,
                   float portWidth, float portHeight, float angle, int32_t surfaceId, int32_t cameraId);
void MouseView_Clear(int32_t index);
// Start-up: the surface enabled and in use, every slot cleared.
void MouseView_ResetAll();
int32_t MouseView_Count();
const MouseViewSlot* MouseView_Get(int32_t index);

// The application surface's rectangle in the window.
void Application_GetPosition(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// A window point in application-surface pixels.
void Mouse_WindowToSurface(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY);
// Room position through view v; nothing written when v is no active slot
// with a non-empty port.
void Mouse_WindowToView(int32_t view, int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera);
// Room position through the view under the point (the lowest qualifying view
// when none holds it; the whole room without views).
void Mouse_WindowToRoom(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera);
// The highest qualifying view whose port holds the point, or -1.
int32_t Mouse_ViewUnderPoint(int32_t windowX, int32_t windowY);
// The running room's view under the point, with the point mapped through it; null when none.
CView* Mouse_WindowToViewUnder(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera);
// Room position of view v back in window pixels.
void View_RoomToWindow(int32_t view, float roomX, float roomY, int32_t* outX, int32_t* outY);
// Device 0 through view v, with the camera (0 when the view maps nothing).
int32_t Mouse_GetViewX(int32_t view);
int32_t Mouse_GetViewY(int32_t view);
