// Views as input sees them and the window -> surface -> view -> room mapping.
// Keep every step in float and in the order written: positions on a letterbox
// edge depend on it.
#include "host/mouse_views.h"

#include <cmath>

#include "host/input.h"
#include "host/room_switch.h"
#include "rooms/room.h"

namespace {

MouseViewSlot g_slots[kMouseViewSlots];
int32_t g_activeCount = 0;
SurfaceLayout g_layout;
CameraMatrixSource g_cameraSource = nullptr;

// Truncation towards zero that stays defined for NaN and huge values.
int32_t TruncToInt(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

int32_t RoundToInt(float value) { return TruncToInt(std::nearbyint(value)); }

struct Letterbox {
    float offsetX = 0, offsetY = 0;
    bool active = false;
    bool fillsWidth = false;
};

Letterbox ComputeLetterbox()
{
    Letterbox box;
    const SurfaceLayout& l = g_layout;
    if (!l.keepAspect || !l.surfaceInUse || l.surfaceWidth <= 0 || l.surfaceHeight <= 0) return box;
    const float aw = float(l.surfaceWidth), ah = float(l.surfaceHeight);
    const float ww = float(l.windowWidth), wh = float(l.windowHeight);
    box.active = true;
    if (wh > ww / (aw / ah)) {
        box.fillsWidth = true;
        box.offsetY = float(RoundToInt((wh - ah / aw * ww) * 0.5f));
    } else {
        box.offsetX = float(RoundToInt((ww - aw / ah * wh) * 0.5f));
    }
    return box;
}

// (value - offset) x numerator / (extent - 2 x offset), or 0 for an empty extent.
float ScaleAcross(float value, float offset, float numerator, float extent)
{
    const float span = extent - 2.0f * offset;
    if (span == 0.0f) return 0.0f;
    return (value - offset) * numerator / span;
}

void WindowToSurfaceFloat(int32_t windowX, int32_t windowY, int32_t* sx, int32_t* sy)
{
    const Letterbox box = ComputeLetterbox();
    const SurfaceLayout& l = g_layout;
    const float px = l.portScaleX != 0.0f ? l.portScaleX : 1.0f;
    const float py = l.portScaleY != 0.0f ? l.portScaleY : 1.0f;
    *sx = TruncToInt(ScaleAcross(float(windowX), box.offsetX, float(l.surfaceWidth), float(l.displayWidth)) / px);
    *sy = TruncToInt(ScaleAcross(float(windowY), box.offsetY, float(l.surfaceHeight), float(l.displayHeight)) / py);
}

// A slot whose room view is shown and draws to the screen.
bool Qualifies(int32_t v)
{
    if (!g_slots[v].active || g_CurrentRoom == nullptr || v >= ROOM_VIEW_COUNT) return false;
    const CView& view = g_CurrentRoom->views[v];
    return view.visible && view.surfaceId == -1;
}

bool AnyQualifies()
{
    for (int32_t v = 0; v < kMouseViewSlots; ++v)
        if (Qualifies(v)) return true;
    return false;
}

bool PortHolds(const MouseViewSlot& s, int32_t sx, int32_t sy)
{
    const float x = float(sx), y = float(sy);
    return s.portX <= x && x < s.portX + s.portWidth && s.portY <= y && y < s.portY + s.portHeight;
}

// The views-on scan: maps through each qualifying view from 31 down and stops
// at the first whose port holds the point. Returns that view or -1.
int32_t ScanViews(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera)
{
    int32_t sx = 0, sy = 0;
    WindowToSurfaceFloat(windowX, windowY, &sx, &sy);
    for (int32_t v = kMouseViewSlots - 1; v >= 0; --v) {
        if (!Qualifies(v)) continue;
        if (outX != nullptr) Mouse_WindowToView(v, windowX, windowY, outX, outY, useCamera);
        if (PortHolds(g_slots[v], sx, sy)) return v;
    }
    return -1;
}

} // namespace

SurfaceLayout& Mouse_SurfaceLayout() { return g_layout; }

void MouseView_SetCameraSource(CameraMatrixSource source) { g_cameraSource = source; }

void MouseView_Set(int32_t index, float viewX, float viewY, float viewWidth, float viewHeight, float portX, float portY,
                   float portWidth, float portHeight, float angle, int32_t surfaceId, int32_t cameraId)
{
    if (index < 0 || index >= kMouseViewSlots) return;
    MouseViewSlot& s = g_slots[index];
    if (!s.active) ++g_activeCount;
    s = MouseViewSlot{true,  viewX,     viewY,      viewWidth, viewHeight, portX,
                      portY, portWidth, portHeight, angle,     surfaceId,  cameraId};
}

void MouseView_Clear(int32_t index)
{
    if (index < 0 || index >= kMouseViewSlots) return;
    if (g_slots[index].active) --g_activeCount;
    g_slots[index] = MouseViewSlot{};
}

void MouseView_ResetAll()
{
    g_layout.surfaceInUse = true;
    for (MouseViewSlot& s : g_slots) s = MouseViewSlot{};
    g_activeCount = 0;
}

int32_t MouseView_Count() { return g_activeCount; }

const MouseViewSlot* MouseView_Get(int32_t index)
{
    return index >= 0 && index < kMouseViewSlots ? &g_slots[index] : nullptr;
}

void Application_GetPosition(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    const Letterbox box = ComputeLetterbox();
    const SurfaceLayout& l = g_layout;
    const float aw = float(l.surfaceWidth), ah = float(l.surfaceHeight);
    const float ww = float(l.windowWidth), wh = float(l.windowHeight);
    *x1 = int32_t(box.offsetX);
    *y1 = int32_t(box.offsetY);
    if (!box.active) {
        *x2 = l.windowWidth;
        *y2 = l.windowHeight;
    } else if (box.fillsWidth) {
        *x2 = l.windowWidth;
        *y2 = RoundToInt(ah / aw * ww + box.offsetY);
    } else {
        *x2 = RoundToInt(aw / ah * wh + box.offsetX);
        *y2 = l.windowHeight;
    }
}

void Mouse_WindowToSurface(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY)
{
    WindowToSurfaceFloat(windowX, windowY, outX, outY);
}

void Mouse_WindowToView(int32_t view, int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera)
{
    if (view < 0 || view >= kMouseViewSlots) return;
    const MouseViewSlot& s = g_slots[view];
    if (!s.active || s.portWidth == 0.0f || s.portHeight == 0.0f) return;
    int32_t sx = 0, sy = 0;
    WindowToSurfaceFloat(windowX, windowY, &sx, &sy);
    int32_t x = sx - TruncToInt(s.portX);
    int32_t y = sy - TruncToInt(s.portY);
    float vp[16], m[16];
    if (useCamera && g_cameraSource != nullptr && g_cameraSource(s.cameraId, vp, m)) {
        const float nx = float(x) / s.portWidth * 2.0f - 1.0f;
        const float ny = float(y) / s.portHeight * 2.0f - 1.0f;
        x = TruncToInt(m[0] * nx + m[4] * ny + m[12] + 0.5f);
        y = TruncToInt(m[1] * nx + m[5] * ny + m[13] + 0.5f);
    }
    *outX = x;
    *outY = y;
}

void Mouse_WindowToRoom(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera)
{
    if (g_CurrentRoom != nullptr && AnyQualifies()) {
        ScanViews(windowX, windowY, outX, outY, useCamera);
        return;
    }
    const Letterbox box = ComputeLetterbox();
    const SurfaceLayout& l = g_layout;
    if (g_CurrentRoom == nullptr) {
        *outX = TruncToInt(float(windowX) - box.offsetX);
        *outY = TruncToInt(float(windowY) - box.offsetY);
        return;
    }
    *outX = TruncToInt(ScaleAcross(float(windowX), box.offsetX, float(g_CurrentRoom->width), float(l.displayWidth)));
    *outY = TruncToInt(ScaleAcross(float(windowY), box.offsetY, float(g_CurrentRoom->height), float(l.displayHeight)));
}

int32_t Mouse_ViewUnderPoint(int32_t windowX, int32_t windowY)
{
    if (g_CurrentRoom == nullptr) return -1;
    return ScanViews(windowX, windowY, nullptr, nullptr, false);
}

CView* Mouse_WindowToViewUnder(int32_t windowX, int32_t windowY, int32_t* outX, int32_t* outY, bool useCamera)
{
    if (g_CurrentRoom == nullptr) return nullptr;
    const int32_t v = ScanViews(windowX, windowY, outX, outY, useCamera);
    return v >= 0 ? &g_CurrentRoom->views[v] : nullptr;
}

void View_RoomToWindow(int32_t view, float roomX, float roomY, int32_t* outX, int32_t* outY)
{
    *outX = RoundToInt(roomX);
    *outY = RoundToInt(roomY);
    if (view < 0 || view >= kMouseViewSlots) return;
    const MouseViewSlot& s = g_slots[view];
    float p[16], inverse[16];
    if (!s.active || s.viewWidth == 0.0f || s.viewHeight == 0.0f || g_cameraSource == nullptr ||
        !g_cameraSource(s.cameraId, p, inverse))
        return;
    const float w = p[3] * roomX + p[7] * roomY + p[15];
    if (w == 0.0f) return;
    *outX = TruncToInt(((p[0] * roomX + p[4] * roomY + p[12]) / w * 0.5f + 0.5f) * s.portWidth + s.portX);
    *outY = TruncToInt(((p[1] * roomX + p[5] * roomY + p[13]) / w * 0.5f + 0.5f) * s.portHeight + s.portY);
}

int32_t Mouse_GetRoomX(int32_t device)
{
    if (device < 0 || device >= MOUSE_DEVICE_COUNT) return 0;
    if (g_CurrentRoom == nullptr) return IO_GetDeviceX(device);
    int32_t x = 0, y = 0;
    Mouse_WindowToRoom(IO_GetDeviceX(device), IO_GetDeviceY(device), &x, &y, true);
    return x;
}

int32_t Mouse_GetRoomY(int32_t device)
{
    if (device < 0 || device >= MOUSE_DEVICE_COUNT) return 0;
    if (g_CurrentRoom == nullptr) return IO_GetDeviceY(device);
    int32_t x = 0, y = 0;
    Mouse_WindowToRoom(IO_GetDeviceX(device), IO_GetDeviceY(device), &x, &y, true);
    return y;
}

int32_t Mouse_GetViewX(int32_t view)
{
    int32_t x = 0, y = 0;
    Mouse_WindowToView(view, IO_GetDeviceX(0), IO_GetDeviceY(0), &x, &y, true);
    return x;
}

int32_t Mouse_GetViewY(int32_t view)
{
    int32_t x = 0, y = 0;
    Mouse_WindowToView(view, IO_GetDeviceX(0), IO_GetDeviceY(0), &x, &y, true);
    return y;
}
