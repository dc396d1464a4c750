// The window operations and the window_* builtins that call them. Registration
// order fixes the builtins' identifiers: entries keep their places. The window
// state proper lives in host/window.cpp; this file keeps only what nothing else
// holds (colour, cursor constant).
#include "host/window_builtins.h"

#include <algorithm>

#include "host/command_line.h"
#include "host/dialogs.h"
#include "host/frame.h"
#include "host/game_header.h"
#include "host/input.h"
#include "host/mouse_views.h"
#include "host/window.h"
#include "platform/window.h"
#include "render/display.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/array.h"
#include "script/string.h"
#include "script/value.h"

namespace {

struct WindowOpsState {
    uint32_t colour = 0xFF000000;
    int32_t cursor = 0;
};
WindowOpsState g_ops;

bool ResetPending() { return g_FrameStats.displayResetCountdown > 0; }
void AskReset() { g_FrameStats.displayResetCountdown = 1; }

// The shape a cursor constant selects; false for an unknown constant.
bool ShapeOf(int32_t constant, CursorShape* shape)
{
    switch (constant) {
    case 0:
    case -2: *shape = CursorShape::Arrow; return true;
    case -1:
    case -5: *shape = CursorShape::None; return true;
    case -3: *shape = CursorShape::Cross; return true;
    case -4: *shape = CursorShape::IBeam; return true;
    case -6: *shape = CursorShape::SizeNESW; return true;
    case -7: *shape = CursorShape::SizeNS; return true;
    case -8: *shape = CursorShape::SizeNWSE; return true;
    case -9: *shape = CursorShape::SizeWE; return true;
    case -10: *shape = CursorShape::UpArrow; return true;
    case -11: *shape = CursorShape::Wait; return true;
    case -12:
    case -21: *shape = CursorShape::Hand; return true;
    case -19: *shape = CursorShape::AppStarting; return true;
    case -22: *shape = CursorShape::SizeAll; return true;
    default:
        if (constant <= -13 && constant >= -18) {
            *shape = CursorShape::No;
            return true;
        }
        return false;
    }
}

void PickCursor()
{
    CursorShape shape;
    if (IO_State().mouseLocked)
        shape = CursorShape::None;
    else if (!ShapeOf(g_ops.cursor, &shape))
        return;
    if (!g_GameOptions.Flag(kOptShowCursor)) return;
    Window_State().currentCursor = shape;
    Window_Backend().SetCursor(shape);
}

// Re-applies a style keeping the client area where it is.
void ApplyStyle(uint32_t style)
{
    WindowBackend& backend = Window_Backend();
    int32_t x = 0, y = 0, w = 0, h = 0;
    backend.ClientOrigin(&x, &y);
    backend.ClientSize(&w, &h);
    AskReset();
    backend.SetStyle(style);
    backend.Move(x, y);
    if (w > 0 && h > 0) backend.Resize(w, h);
}

void CentreNow()
{
    WindowBackend& backend = Window_Backend();
    int32_t sw = 0, sh = 0;
    backend.ScreenSize(&sw, &sh);
    backend.Move((sw - Window_Width()) / 2, (sh - Window_Height()) / 2);
}

// The backend keeps the limits; a window they resize needs a display reset.
void ApplySizeLimits()
{
    const MainWindowState& w = Window_State();
    const int32_t width = Window_Width(), height = Window_Height();
    Window_Backend().SetSizeLimits(w.minWidth, w.minHeight, w.maxWidth, w.maxHeight);
    if (Window_Width() != width || Window_Height() != height) AskReset();
}

struct Edges {
    int64_t left, top, right, bottom;
};

Edges EdgesOf(const DisplayRect& d) { return {d.x, d.y, int64_t(d.x) + d.width, int64_t(d.y) + d.height}; }

template <typename T> bool Overlaps(T x1, T y1, T x2, T y2, const Edges& e)
{
    return x2 > T(e.left) && x1 < T(e.right) && y2 > T(e.top) && y1 < T(e.bottom);
}

// Squared distance between the closest points of a rectangle and a display.
int64_t GapSquared(const Edges& r, const Edges& d)
{
    const int64_t dx = std::max<int64_t>({0, d.left - r.right, r.left - d.right});
    const int64_t dy = std::max<int64_t>({0, d.top - r.bottom, r.top - d.bottom});
    return dx * dx + dy * dy;
}

} // namespace

int32_t Window_GetX()
{
    int32_t x = 0, y = 0;
    Window_Backend().ClientOrigin(&x, &y);
    return x;
}

int32_t Window_GetY()
{
    int32_t x = 0, y = 0;
    Window_Backend().ClientOrigin(&x, &y);
    return y;
}

int32_t Window_GetWidth() { return Window_Width(); }
int32_t Window_GetHeight() { return Window_Height(); }

// Both backends place the client area with Move, so no frame is subtracted.
void Window_SetPosition(int32_t x, int32_t y)
{
    if (Window_GetFullscreen() || g_RunnerOptions.wallpaper) return;
    if (ResetPending()) {
        MainWindowState& w = Window_State();
        w.positionPending = true;
        w.centrePending = false;
        w.pendingX = x;
        w.pendingY = y;
        return;
    }
    Window_Backend().Move(x, y);
}

bool Window_TakePendingPosition(int32_t* x, int32_t* y)
{
    MainWindowState& w = Window_State();
    if (!w.positionPending) return false;
    w.positionPending = false;
    *x = w.pendingX;
    *y = w.pendingY;
    return true;
}

void Window_SetSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return;
    if (width == Window_Width() && height == Window_Height()) return;
    MainWindowState& w = Window_State();
    w.sizeRequestPending = true;
    w.requestedWidth = width;
    w.requestedHeight = height;
    if (Window_GetFullscreen()) return;
    AskReset();
    Window_Backend().Resize(width, height);
    // The display takes the new size as its drawing area at once; the reset that follows does the rest.
    GR_Display_ApplyPendingSize();
    Display_ResetWindowSize();
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
}

void Window_Center()
{
    if (Window_GetFullscreen() || g_RunnerOptions.wallpaper) return;
    CentreNow();
    if (ResetPending()) {
        Window_State().centrePending = true;
        Window_State().positionPending = false;
    }
}

int32_t Window_GetDefaultWidth() { return int32_t(g_GameHeader.windowWidth); }
int32_t Window_GetDefaultHeight() { return int32_t(g_GameHeader.windowHeight); }

void Window_KeepOnScreen()
{
    WindowBackend& backend = Window_Backend();
    if (backend.Handle() == nullptr) return;
    int32_t x = 0, y = 0, width = 0, height = 0;
    backend.ClientOrigin(&x, &y);
    backend.ClientSize(&width, &height);
    const Edges window{x, y, int64_t(x) + width, int64_t(y) + height};
    const std::vector<DisplayRect> displays = backend.Displays();
    if (displays.empty()) return;
    const DisplayRect* nearest = nullptr;
    int64_t nearestGap = 0;
    for (const DisplayRect& d : displays) {
        const Edges e = EdgesOf(d);
        if (Overlaps(window.left, window.top, window.right, window.bottom, e)) return;
        const int64_t gap = GapSquared(window, e);
        if (nearest == nullptr || gap < nearestGap) {
            nearest = &d;
            nearestGap = gap;
        }
    }
    const Edges d = EdgesOf(*nearest);
    int64_t nx = x, ny = y;
    if (window.right <= d.left)
        nx = d.left;
    else if (window.left >= d.right)
        nx = d.right - width;
    if (window.bottom <= d.top)
        ny = d.top;
    else if (window.top >= d.bottom)
        ny = d.bottom - height;
    backend.Move(int32_t(nx), int32_t(ny));
    backend.Resize(width, height);
}

void Window_ApplyDisplayReset(int32_t clientWidth, int32_t clientHeight)
{
    SurfaceLayout& layout = Mouse_SurfaceLayout();
    layout.windowWidth = layout.displayWidth = clientWidth;
    layout.windowHeight = layout.displayHeight = clientHeight;
    WindowBackend& backend = Window_Backend();
    if (backend.Handle() == nullptr) return;
    MainWindowState& w = Window_State();
    int32_t x = 0, y = 0;
    if (Window_TakePendingPosition(&x, &y)) backend.Move(x, y);
    if (w.centrePending) {
        w.centrePending = false;
        CentreNow();
    }
    if (!Window_GetFullscreen() && backend.Style() != w.style) backend.SetStyle(w.style);
    Window_KeepOnScreen();
}

int32_t Display_GetVisibleRects(double x1, double y1, double x2, double y2, std::vector<double>* out)
{
    const std::vector<DisplayRect> displays = Window_Backend().Displays();
    out->assign(displays.size() * 8, 0.0);
    double* slot = out->data();
    for (const DisplayRect& d : displays) {
        const Edges e = EdgesOf(d);
        if (Overlaps(x1, y1, x2, y2, e)) {
            slot[0] = std::max(x1, double(e.left));
            slot[1] = std::max(y1, double(e.top));
            slot[2] = std::min(x2, double(e.right));
            slot[3] = std::min(y2, double(e.bottom));
        }
        slot[4] = double(e.left);
        slot[5] = double(e.top);
        slot[6] = double(e.right);
        slot[7] = double(e.bottom);
        slot += 8;
    }
    return int32_t(displays.size());
}

bool Window_GetBorderlessFullscreen() { return Window_State().borderlessFullscreen; }
void Window_SetBorderlessFullscreen(bool on) { Window_State().borderlessFullscreen = on; }

bool Window_GetShowBorder() { return Window_State().style == Window_State().windowedStyle; }

void Window_SetShowBorder(bool on)
{
    MainWindowState& w = Window_State();
    const uint32_t style = on ? w.windowedStyle : w.borderlessStyle;
    if (style == w.style) return;
    w.style = style;
    if (Window_GetFullscreen()) return;
    ApplyStyle(style);
}

std::string Window_GetCaption() { return Window_Backend().Caption(); }

uint32_t Window_GetColour() { return g_ops.colour & 0xFFFFFFu; }
void Window_SetColour(uint32_t colour) { g_ops.colour = colour | 0xFF000000u; }
uint32_t Window_ClearColour() { return g_ops.colour; }

// The window procedure also answers the system's size-range question with them.
void Window_SetMinWidth(int32_t v)
{
    Window_State().minWidth = v;
    ApplySizeLimits();
}

void Window_SetMinHeight(int32_t v)
{
    Window_State().minHeight = v;
    ApplySizeLimits();
}

void Window_SetMaxWidth(int32_t v)
{
    Window_State().maxWidth = v;
    ApplySizeLimits();
}

void Window_SetMaxHeight(int32_t v)
{
    Window_State().maxHeight = v;
    ApplySizeLimits();
}

int32_t Window_GetCursor() { return g_ops.cursor; }

void Window_SetCursor(int32_t constant)
{
    g_ops.cursor = constant;
    PickCursor();
}

bool Window_GetMouseLocked() { return IO_State().mouseLocked; }

void Window_SetMouseLocked(bool on)
{
    InputState& input = IO_State();
    if (input.mouseLocked == on) return;
    input.lockSettleFrames = 10;
    input.mouseLocked = on;
    PickCursor();
}

void Window_SetMousePosition(int32_t x, int32_t y)
{
    if (!Window_HasFocus()) return;
    Window_Backend().SetCursorPos(x, y);
}

namespace {

void Number(RValue& r, double d) { Result_SetNumber(r, d); }

#define WB(name)                                                                                                       \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,                  \
              [[maybe_unused]] RValue* args)

WB(F_GetX) { Number(result, Window_GetX()); }
WB(F_GetY) { Number(result, Window_GetY()); }
WB(F_GetWidth) { Number(result, Window_GetWidth()); }
WB(F_GetHeight) { Number(result, Window_GetHeight()); }
WB(F_SetPosition) { Window_SetPosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)); }
WB(F_SetSize) { Window_SetSize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)); }
WB(F_SetRectangle)
{
    Window_SetRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}
WB(F_Center) { Window_Center(); }
WB(F_GetFullscreen) { Result_SetBool(result, Window_GetFullscreen()); }
WB(F_SetFullscreen)
{
    const bool on = Arg_GetBool(args, 0);
    if (on != Window_GetFullscreen()) Window_SetFullscreen(on);
}
WB(F_GetBorderless) { Result_SetBool(result, Window_GetBorderlessFullscreen()); }
WB(F_SetBorderless) { Window_SetBorderlessFullscreen(Arg_GetBool(args, 0)); }
WB(F_GetShowBorder) { Result_SetBool(result, Window_GetShowBorder()); }
WB(F_SetShowBorder) { Window_SetShowBorder(Arg_GetBool(args, 0)); }
WB(F_Minimise) { Window_Backend().Minimise(); }
WB(F_Restore) { Window_Backend().Restore(); }
WB(F_GetCaption)
{
    const std::string caption = Window_GetCaption();
    RValue_SetStringCopy(&result, caption.c_str());
}
WB(F_SetCaption)
{
    const char* text = argc > 0 ? Arg_GetString(args, 0) : nullptr;
    Window_SetCaption(text ? text : "");
    Dialog_SetCaption(text ? text : ""); // message boxes take the window's title
}
WB(F_GetColour) { Number(result, Window_GetColour()); }
WB(F_SetColour) { Window_SetColour(uint32_t(Arg_GetInt32(args, 0))); }
WB(F_SetMinWidth) { Window_SetMinWidth(Arg_GetInt32(args, 0)); }
WB(F_SetMinHeight) { Window_SetMinHeight(Arg_GetInt32(args, 0)); }
WB(F_SetMaxWidth) { Window_SetMaxWidth(Arg_GetInt32(args, 0)); }
WB(F_SetMaxHeight) { Window_SetMaxHeight(Arg_GetInt32(args, 0)); }
WB(F_GetCursor) { Number(result, Window_GetCursor()); }
WB(F_SetCursor) { Window_SetCursor(Arg_GetInt32(args, 0)); }
WB(F_MouseDeltaX) { Number(result, IO_State().mouseDeltaX); }
WB(F_MouseDeltaY) { Number(result, IO_State().mouseDeltaY); }
WB(F_MouseX) { Number(result, IO_State().deviceX[0]); }
WB(F_MouseY) { Number(result, IO_State().deviceY[0]); }
WB(F_MouseGetLocked) { Result_SetBool(result, Window_GetMouseLocked()); }
WB(F_MouseSetLocked) { Window_SetMouseLocked(Arg_GetBool(args, 0)); }
WB(F_MouseSet) { Window_SetMousePosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)); }
WB(F_GetVisibleRects)
{
    std::vector<double> rects;
    Display_GetVisibleRects(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3),
                            &rects);
    Result_NewArray(result);
    for (double d : rects) {
        RValue n;
        RValue_InitReal(&n, d);
        Array_AppendValue(&result, &n);
    }
}
WB(F_ViewMouseX) { Number(result, Mouse_GetViewX(Arg_GetInt32(args, 0))); }
WB(F_ViewMouseY) { Number(result, Mouse_GetViewY(Arg_GetInt32(args, 0))); }
WB(F_ViewsMouseX) { Number(result, Mouse_GetRoomX(0)); }
WB(F_ViewsMouseY) { Number(result, Mouse_GetRoomY(0)); }
WB(F_Empty) {}
WB(F_One) { Number(result, 1); }
WB(F_Zero) { Number(result, 0); }

#undef WB

struct WindowEntry {
    const char* name;
    BuiltinFunction native;
    int32_t argumentCount;
};

const WindowEntry kWindowBuiltins[] = {
    {"window_set_showicons", F_Empty, 1},
    {"window_set_sizeable", F_Empty, 1},
    {"window_set_stayontop", F_Empty, 1},
    {"window_set_visible", F_Empty, 1},
    {"window_default", F_Empty, 0},
    {"window_get_x", F_GetX, 0},
    {"window_get_y", F_GetY, 0},
    {"window_get_width", F_GetWidth, 0},
    {"window_get_height", F_GetHeight, 0},
    {"window_set_position", F_SetPosition, 2},
    {"window_set_size", F_SetSize, 2},
    {"window_set_rectangle", F_SetRectangle, 4},
    {"window_center", F_Center, 0},
    {"window_get_fullscreen", F_GetFullscreen, 0},
    {"window_set_fullscreen", F_SetFullscreen, 1},
    {"window_get_borderless_fullscreen", F_GetBorderless, 0},
    {"window_enable_borderless_fullscreen", F_SetBorderless, 1},
    {"window_get_showborder", F_GetShowBorder, 0},
    {"window_set_showborder", F_SetShowBorder, 1},
    {"window_minimise", F_Minimise, 0},
    {"window_minimize", F_Minimise, 0},
    {"window_restore", F_Restore, 0},
    {"window_get_caption", F_GetCaption, 0},
    {"window_set_caption", F_SetCaption, 1},
    {"window_get_colour", F_GetColour, 0},
    {"window_set_colour", F_SetColour, 1},
    {"window_get_color", F_GetColour, 0},
    {"window_set_color", F_SetColour, 1},
    {"window_set_min_width", F_SetMinWidth, 1},
    {"window_set_min_height", F_SetMinHeight, 1},
    {"window_set_max_width", F_SetMaxWidth, 1},
    {"window_set_max_height", F_SetMaxHeight, 1},
    {"window_get_cursor", F_GetCursor, 0},
    {"window_set_cursor", F_SetCursor, 1},
    {"window_mouse_get_delta_x", F_MouseDeltaX, 0},
    {"window_mouse_get_delta_y", F_MouseDeltaY, 0},
    {"window_mouse_get_x", F_MouseX, 0},
    {"window_mouse_get_y", F_MouseY, 0},
    {"window_mouse_get_locked", F_MouseGetLocked, 0},
    {"window_mouse_set_locked", F_MouseSetLocked, 1},
    {"window_mouse_set", F_MouseSet, 2},
    {"window_get_visible_rects", F_GetVisibleRects, 4},
    {"window_view_mouse_get_x", F_ViewMouseX, 1},
    {"window_view_mouse_get_y", F_ViewMouseY, 1},
    {"window_views_mouse_get_x", F_ViewsMouseX, 0},
    {"window_views_mouse_get_y", F_ViewsMouseY, 0},
    {"window_view_mouse_set", F_Empty, 3},
    {"window_views_mouse_set", F_Empty, 2},
    {"window_get_visible", F_One, 0},
    {"window_get_showicons", F_Zero, 0},
    {"window_get_sizeable", F_Zero, 0},
    {"window_get_stayontop", F_Zero, 0},
};

} // namespace

void WindowOps_AddFunctions()
{
    for (const WindowEntry& e : kWindowBuiltins) Function_Add(e.name, e.native, e.argumentCount, false);
}
