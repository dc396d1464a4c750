// The main window and its message handling. The window procedure is the only
// writer of the focus, capture and sizing flags; input goes on to the input
// state's pending half through its handlers, never to the current half. Log
// lines other than the game-end line are written only while activation
// logging is on.
#include "host/window.h"

#include <cstdarg>
#include <cstdio>

#include "host/command_line.h"
#include "platform/console.h"
#include "host/frame.h"
#include "host/game_header.h"
#include "host/gamepad_backends.h"
#include "host/input.h"
#include "host/input_events.h"
#include "host/os_info.h"
#include "host/startup.h"
#include "host/window_builtins.h"
#include "platform/runner_block.h"
#include "render/display.h"

namespace {

MainWindowState g_window;
// A window manager sends a close for the window and then a quit: the game ends once.
bool g_closeTaken = false;

void LogActivation(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogActivation(const char* format, ...)
{
    if (!g_window.activationLogging) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_MainConsole->Output("%s", line);
}

void EndGameFromClose()
{
    if (g_closeTaken) return;
    g_closeTaken = true;
    g_OutputConsole->Output("###game_end###254\n");
    PostMessage(nullptr, WM_QUIT, 0, 0);
}

void AskDisplayReset() { g_FrameStats.displayResetCountdown = 1; }

// The requested client size fitted to the screen, leaving room for a frame.
void FitToScreen(WindowBackend& backend, bool borderless, int32_t* width, int32_t* height)
{
    const bool keepAspect = (g_GameHeader.windowFlags & kWindowKeepAspect) != 0;
    int32_t screenWidth = 0, screenHeight = 0;
    backend.ScreenSize(&screenWidth, &screenHeight);
    if (screenWidth < *width) {
        if (keepAspect) *height = int32_t(int64_t(*height) * screenWidth / *width);
        *width = screenWidth;
    }
    const int32_t allowance = borderless ? 0 : backend.FrameAllowance(g_window.windowedStyle);
    const int32_t room = screenHeight - allowance;
    if (room < *height) {
        if (keepAspect) *width = int32_t(int64_t(*width) * room / *height);
        *height = room;
    }
}

void ChooseStyles(bool* startFullscreen)
{
    const uint32_t flags = g_GameHeader.windowFlags;
    MainWindowState& w = g_window;
    w.windowedStyle = (flags & kWindowResizable) != 0 ? kStyleWindowedResizable : kStyleWindowedFixed;
    w.fullscreenStyle = kStyleFullscreen;
    w.borderlessStyle = kStyleBorderless;
    w.style = (flags & kWindowBorderless) != 0 ? w.borderlessStyle : w.windowedStyle;
    *startFullscreen = (flags & kWindowFullScreen) != 0 && !g_RunnerOptions.inAWindow;
    if (*startFullscreen) {
        w.windowedWidth = w.gameWidth;
        w.windowedHeight = w.gameHeight;
        w.style = kStyleFullscreen;
    }
}

CursorShape CursorWanted()
{
    const bool shown = (g_GameHeader.windowFlags & kWindowArrowCursor) != 0 && g_GameOptions.Flag(kOptShowCursor);
    return shown ? CursorShape::Arrow : CursorShape::None;
}

int32_t ButtonOf(uint32_t message, uint64_t wParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP: return 3;
    default: return HighWord(wParam) == XBUTTON2 ? 5 : 4;
    }
}

void OnButtonDown(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (g_window.captureCount++ == 0) Window_Backend().SetCapture(true);
    IO_OnMouseDown(ButtonOf(message, wParam), LowWord(uint64_t(lParam)), HighWord(uint64_t(lParam)));
}

void OnButtonUp(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (g_window.captureCount > 0 && --g_window.captureCount == 0) Window_Backend().SetCapture(false);
    IO_OnMouseUp(ButtonOf(message, wParam), LowWord(uint64_t(lParam)), HighWord(uint64_t(lParam)));
}

// Control and alt report their generic code, then their left or right one.
void SplitKey(uint64_t wParam, int64_t lParam, bool down)
{
    const int32_t vk = int32_t(wParam & 0xFF);
    const bool extended = (lParam & KEY_EXTENDED_BIT) != 0;
    const bool repeat = (lParam & KEY_REPEAT_BIT) != 0;
    auto report = [&](int32_t key) { down ? Window_KeyDown(key, repeat) : Window_KeyUp(key); };
    if (vk == VK_PROCESSKEY || vk == VK_UNREPORTED_F2) return;
    if (vk == VK_CONTROL) {
        report(VK_CONTROL);
        report(extended ? VK_RCONTROL : VK_LCONTROL);
    } else if (vk == VK_MENU) {
        report(VK_MENU);
        report(extended ? VK_RMENU : VK_LMENU);
    } else {
        report(vk);
    }
}

// The device-mouse state of a touch entry; only slots 0-9 have a device.
void ReportTouch(int32_t index, int32_t x, int32_t y, bool down)
{
    if (index >= MOUSE_DEVICE_COUNT) return;
    InputState& s = IO_State();
    s.deviceX[index] = x;
    s.deviceY[index] = y;
    s.pointerWord[index] = down ? kPointerWordDown : 0;
}

int32_t FindTouch(uint16_t pointerId)
{
    PointerSlot* slots = IO_PointerSlots();
    for (int32_t i = 0; i < kPointerSlotCount; ++i)
        if (slots[i].state < 0 && slots[i].pointerId == int32_t(pointerId)) return i;
    return -1;
}

void ClientPoint(int64_t lParam, int32_t* x, int32_t* y)
{
    int32_t originX = 0, originY = 0;
    Window_Backend().ClientOrigin(&originX, &originY);
    *x = SignedLowWord(uint64_t(lParam)) - originX;
    *y = SignedHighWord(uint64_t(lParam)) - originY;
}

int64_t OnPointer(HWND window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const uint16_t id = LowWord(wParam);
    PointerSlot* slots = IO_PointerSlots();
    int32_t x = 0, y = 0;
    ClientPoint(lParam, &x, &y);
    int32_t index = -1;
    if (message == WM_POINTERDOWN) {
        for (int32_t i = 0; i < kPointerSlotCount && index < 0; ++i)
            if (slots[i].state >= 0) index = i;
        if (index < 0) return Window_DefaultProc(window, message, wParam, lParam);
        slots[index] = PointerSlot{kPointerWentDown, x, y, 0, int32_t(id)};
        ReportTouch(index, x, y, true);
        return 0;
    }
    index = FindTouch(id);
    if (index < 0) return Window_DefaultProc(window, message, wParam, lParam);
    if (message == WM_POINTERUPDATE) {
        slots[index].x = x;
        slots[index].y = y;
        slots[index].state = kPointerMoved;
        ReportTouch(index, x, y, true);
    } else {
        ReportTouch(index, x, y, false);
        slots[index].pointerId = -1;
        slots[index].state = 0;
    }
    return 0;
}

// Every touch that is down goes up; the mouse's own slot stays.
void ReleaseTouches()
{
    PointerSlot* slots = IO_PointerSlots();
    for (int32_t i = 0; i < kPointerSlotCount; ++i) {
        if (slots[i].state >= 0 || slots[i].pointerId == 0) continue;
        ReportTouch(i, slots[i].x, slots[i].y, false);
        slots[i].state = 0;
        slots[i].pointerId = -1;
    }
}

void OnNcActivate(uint64_t wParam)
{
    MainWindowState& w = g_window;
    if (!w.focus && wParam == 1) {
        LogActivation("WM_NCACTIVATE when we don't have focus, forcing focus\n");
        w.focus = true;
    } else {
        LogActivation("WM_NCACTIVATE when we do already have focus\n");
    }
    if (w.fullscreenWanted && !w.borderlessFullscreen && !w.fullscreenInEffect) {
        LogActivation("Trying to reset display as we're not in fullscreen but should be\n");
        WindowBackend& backend = Window_Backend();
        if (backend.IsMinimised()) {
            LogActivation("Restoring minimized window before retrying fullscreen\n");
            backend.Restore();
        }
        AskDisplayReset();
    }
}

void OnMinMaxInfo(MINMAXINFO* info)
{
    const MainWindowState& w = g_window;
    if (info == nullptr || Window_Width() < 1) return;
    WindowBackend& backend = Window_Backend();
    const bool popup = (backend.Style() & WS_POPUP) != 0;
    const int32_t frameWidth = popup ? 0 : 8;
    const int32_t frameHeight = backend.FrameAllowance(backend.Style());
    if (w.minWidth > 0) info->minTrackSize.x = w.minWidth + frameWidth;
    if (w.minHeight > 0) info->minTrackSize.y = w.minHeight + frameHeight;
    if (w.maxWidth > 0) info->maxTrackSize.x = w.maxWidth + frameWidth;
    if (w.maxHeight > 0) info->maxTrackSize.y = w.maxHeight + frameHeight;
}

void OnSize(uint64_t wParam, int64_t lParam)
{
    MainWindowState& w = g_window;
    if (Window_Main() == nullptr) return;
    const int32_t width = LowWord(uint64_t(lParam)), height = HighWord(uint64_t(lParam));
    if (Window_GetFullscreen()) {
        LogActivation("KV_Size missed setting canvas width height to %d by %d wParam %d User request %d\n", width,
                      height, int(wParam), int(w.sizeRequestPending));
        return;
    }
    if ((g_GameHeader.windowFlags & kWindowResizable) == 0 || w.sizeRequestPending) return;
    if (width != 0 && height != 0) {
        w.requestedWidth = width;
        w.requestedHeight = height;
        LogActivation("KV_Size setting canvas width height to %d by %d\n", width, height);
    } else {
        w.requestedWidth = w.requestedHeight = -1;
    }
    AskDisplayReset();
}

// A runner started by game_change takes its parent's window as it was: the
// sizes, the styles, the limits and the fullscreen flags.
void TakeOverParentWindow(const SharedRunnerBlock& parent, bool* startFullscreen, WindowCreateInfo* info)
{
    MainWindowState& w = g_window;
    w.gameWidth = parent.gameWidth;
    w.gameHeight = parent.gameHeight;
    if (parent.windowedWidth > 0 && parent.windowedHeight > 0) {
        w.windowedWidth = parent.windowedWidth;
        w.windowedHeight = parent.windowedHeight;
    }
    if (parent.framedStyle != 0) w.windowedStyle = parent.framedStyle;
    if (parent.borderlessStyle != 0) w.borderlessStyle = parent.borderlessStyle;
    if (parent.style != 0) w.style = parent.style;
    w.minWidth = parent.minWidth;
    w.maxWidth = parent.maxWidth;
    w.minHeight = parent.minHeight;
    w.maxHeight = parent.maxHeight;
    w.borderlessFullscreen = parent.borderlessFullscreen != 0;
    *startFullscreen = parent.fullscreenWanted != 0 && !g_RunnerOptions.inAWindow;
    info->x = parent.windowX;
    info->y = parent.windowY;
    info->clientWidth = parent.windowWidth;
    info->clientHeight = parent.windowHeight;
    info->style = w.style;
    info->fullscreen = *startFullscreen;
}

// The parent's placement: its restored rectangle and whether it was minimised.
void ApplyParentPlacement(WindowBackend& backend)
{
    const MainWindowState& w = g_window;
    backend.SetSizeLimits(w.minWidth, w.minHeight, w.maxWidth, w.maxHeight);
    RunnerWindowPlacement placement;
    if (!RunnerBlock_Placement(&placement)) return;
    const int32_t width = placement.right - placement.left, height = placement.bottom - placement.top;
    if (!w.fullscreenWanted && width > 0 && height > 0) {
        backend.Move(placement.left, placement.top);
        backend.Resize(width, height);
    }
    if (placement.showCommand == kPlacementShowMinimised) backend.Minimise();
}

} // namespace

MainWindowState& Window_State() { return g_window; }

void Window_FitToScreen(int32_t* width, int32_t* height)
{
    FitToScreen(Window_Backend(), (g_GameHeader.windowFlags & kWindowBorderless) != 0, width, height);
}

bool Window_CreateMain(int32_t width, int32_t height)
{
    WindowBackend* backend = &Window_Backend();
    g_window = MainWindowState{};
    g_closeTaken = false;
    bool startFullscreen = false;
    ChooseStyles(&startFullscreen);
    FitToScreen(*backend, (g_GameHeader.windowFlags & kWindowBorderless) != 0, &width, &height);
    g_window.gameWidth = width;
    g_window.gameHeight = height;
    ChooseStyles(&startFullscreen); // again, so the windowed size remembered is the fitted one

    WindowCreateInfo info;
    info.clientWidth = width;
    info.clientHeight = height;
    info.style = g_window.style;
    info.fullscreen = startFullscreen;
    // A runner started by game_change stays hidden until its first frame takes over from its parent.
    const bool takingOver = !RunnerBlock_IsFirstLaunch();
    if (takingOver) TakeOverParentWindow(*RunnerBlock_Get(), &startFullscreen, &info);
    info.hiddenUntilPresent = !startFullscreen && (Splash_IsAvailable() || takingOver);
    info.caption = g_GameHeader.displayName.c_str();
    g_TraceConsole->Output("AdjustWindowRectEx\n");
    g_TraceConsole->Output("RegisterClassEx\n");
    g_TraceConsole->Output("CreateWindowEx\n");
    if (!backend->Create(info)) {
        if (backend == &Window_Headless()) {
            g_OutputConsole->Output("Failed to create mainwindow\n");
            return false;
        }
        g_MainConsole->Output("The %s window could not open; running headless\n", backend->Name());
        Window_SetBackend(nullptr);
        backend = &Window_Backend();
        if (!backend->Create(info)) {
            g_OutputConsole->Output("Failed to create mainwindow\n");
            return false;
        }
    }
    g_window.fullscreenWanted = g_window.fullscreenInEffect = startFullscreen;
    if (takingOver) ApplyParentPlacement(*backend);
    g_window.focus = backend->IsActive();
    Window_SetCaption(g_GameHeader.displayName.c_str());
    g_window.currentCursor = CursorWanted();
    backend->SetCursor(g_window.currentCursor);
    // The first display and drawing size is the new window's.
    Display_SetWindowSizeHook(Window_ApplyDisplayReset);
    Display_ResetWindowSize();
    return true;
}

void Window_Destroy(HWND window)
{
    if (window == nullptr || window != Window_Main()) return;
    Display_SetWindowSizeHook(nullptr);
    Window_Backend().Destroy();
    g_window.captureCount = 0;
}

namespace {

// Shift gives bit 0, alt bit 1, control bit 2.
int32_t ModifierBits()
{
    WindowBackend& backend = Window_Backend();
    return (backend.AsyncKeyDown(VK_SHIFT) ? 1 : 0) | (backend.AsyncKeyDown(VK_MENU) ? 2 : 0) |
           (backend.AsyncKeyDown(VK_CONTROL) ? 4 : 0);
}

} // namespace

void Window_KeyDown(int32_t vk, bool repeat) { IO_OnKeyDown(vk, ModifierBits(), repeat); }
void Window_KeyUp(int32_t vk) { IO_OnKeyUp(vk, ModifierBits()); }

int64_t Window_Proc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    MainWindowState& w = g_window;
    switch (message) {
    case WM_DESTROY: PostMessage(nullptr, WM_QUIT, 0, 0); return 0;
    case WM_SIZE: Window_HandleThreadMessage(WM_KELVRIN_SIZE, wParam, lParam); return 0;
    case WM_ACTIVATE:
        Window_HandleThreadMessage(message, wParam, lParam);
        if (w.fullscreenInEffect && !w.borderlessFullscreen) {
            if (LowWord(wParam) != 0)
                Window_Backend().Restore();
            else
                Window_Backend().Minimise();
        }
        return 0;
    case WM_SETFOCUS:
        LogActivation("WM_SETFOCUS setting focus to true\n");
        w.focus = true;
        return 0;
    case WM_KILLFOCUS:
        LogActivation("WM_KILLFOCUS setting focus to false\n");
        w.focus = false;
        ReleaseTouches();
        return 0;
    case WM_CLOSE: EndGameFromClose(); return 0;
    case WM_ACTIVATEAPP:
        if (w.focus)
            LogActivation("WM_ACTIVATEAPP when we do already have focus, setting it to %d\n", int(wParam != 0));
        else
            LogActivation("WM_ACTIVATEAPP when we don't have focus, setting it to %d\n", int(wParam != 0));
        Window_HandleThreadMessage(message, wParam, lParam);
        w.focus = wParam != 0;
        return 0;
    case WM_SETCURSOR:
        if (LowWord(uint64_t(lParam)) != HTCLIENT) return Window_DefaultProc(window, message, wParam, lParam);
        Window_Backend().SetCursor(g_GameOptions.Flag(kOptShowCursor) ? w.currentCursor : CursorShape::None);
        return 1;
    case WM_ERASEBKGND: return 1;
    case WM_GETMINMAXINFO: OnMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_NCACTIVATE: OnNcActivate(wParam); return Window_DefaultProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: OnButtonDown(message, wParam, lParam); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_NCXBUTTONUP: OnButtonUp(message, wParam, lParam); return 0;
    case WM_SYSKEYDOWN:
        if (int32_t(wParam) == VK_F4) return Window_DefaultProc(window, message, wParam, lParam);
        [[fallthrough]];
    case WM_KEYDOWN: SplitKey(wParam, lParam, true); return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: SplitKey(wParam, lParam, false); return 0;
    case WM_CHAR: Window_HandleThreadMessage(message, wParam, lParam); return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 13) {
            if (g_GameOptions.Flag(kOptAltEnterFullScreen)) Window_SetFullscreen(!Window_GetFullscreen());
            return 0;
        }
        return Window_DefaultProc(window, message, wParam, lParam);
    case WM_MENUCHAR: return MNC_CLOSE_RESULT;
    case WM_MOUSEMOVE:
    case WM_DEVICECHANGE: Window_HandleThreadMessage(message, wParam, lParam); return 0;
    case WM_MOUSEWHEEL:
        if (SignedHighWord(wParam) == 0) return 1;
        Window_HandleThreadMessage(message, wParam, lParam);
        return 0;
    case WM_SIZING: w.sizing = true; return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != window) w.captureCount = 0;
        return 0;
    case WM_EXITSIZEMOVE: w.sizing = false; return 0;
    case WM_POINTERDOWN:
    case WM_POINTERUPDATE:
    case WM_POINTERUP: return OnPointer(window, message, wParam, lParam);
    case WM_IME_NOTIFY:
        if (wParam == IMN_OPENCANDIDATE && Window_GetFullscreen()) Window_SetFullscreen(false);
        return Window_DefaultProc(window, message, wParam, lParam);
    case WM_DPICHANGED:
        LogActivation("WM_DPICHANGED  %d %d\n", int(wParam), int(lParam));
        return Window_DefaultProc(window, message, wParam, lParam);
    default: return Window_DefaultProc(window, message, wParam, lParam);
    }
}

void Window_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_ACTIVATE:
        if (LowWord(wParam) != 0 || lParam != 0) {
            LogActivation("WM_ACTIVATE called with wParam %d being ignored\n", int(wParam));
            return;
        }
        LogActivation("WM_ACTIVATE called with wParam %d raising pause event\n", int(wParam));
        PauseEvent_Raise();
        return;
    case WM_CLOSE: EndGameFromClose(); return;
    case WM_ACTIVATEAPP:
        IO_ClearKeys();
        IO_MouseClearDevice(0);
        return;
    case WM_CHAR: IO_OnChar(uint32_t(wParam)); return;
    case WM_MOUSEMOVE: IO_OnMouseMove(SignedLowWord(uint64_t(lParam)), SignedHighWord(uint64_t(lParam))); return;
    case WM_MOUSEWHEEL: IO_OnWheel(SignedHighWord(wParam)); return;
    case WM_KELVRIN_SIZE: OnSize(wParam, lParam); return;
    case WM_DEVICECHANGE:
        Joystick_Redetect();
        Gamepad_OnDeviceChange();
        return;
    default: return;
    }
}

int64_t Window_DefaultProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_SYSKEYDOWN:
        if (int32_t(wParam) == VK_F4) PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSCHAR: return Window_Proc(window, WM_SYSCOMMAND, SC_KEYMENU, int64_t(wParam));
    case WM_NCACTIVATE: return 1;
    default: return 0;
    }
}

void Window_BringToFront() { Window_Backend().Raise(); }
bool Window_HasFocus() { return g_window.focus; }
void Window_SetActivationLogging(bool on) { g_window.activationLogging = on; }

void Window_SetFullscreen(bool on)
{
    MainWindowState& w = g_window;
    WindowBackend& backend = Window_Backend();
    if (on && !w.fullscreenInEffect) {
        w.windowedWidth = Window_Width();
        w.windowedHeight = Window_Height();
    }
    w.fullscreenWanted = on;
    // A border chosen while in fullscreen is the style fullscreen ends with.
    const bool borderless = (g_GameHeader.windowFlags & kWindowBorderless) != 0;
    if (on)
        w.style = w.fullscreenStyle;
    else if (w.style == w.fullscreenStyle)
        w.style = borderless ? w.borderlessStyle : w.windowedStyle;
    backend.SetStyle(w.style);
    backend.SetFullscreen(on);
    w.fullscreenInEffect = backend.IsFullscreen();
    if (!on && w.windowedWidth > 0) backend.Resize(w.windowedWidth, w.windowedHeight);
    AskDisplayReset();
}

bool Window_GetFullscreen() { return g_window.fullscreenWanted; }

void Window_SetCaption(const char* utf8) { Window_Backend().SetCaption(utf8); }

void Window_HandleMessage(const MSG& msg)
{
    if (msg.hwnd == nullptr)
        Window_HandleThreadMessage(msg.message, msg.wParam, msg.lParam);
    else
        Window_Proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void Window_InstallHandler() { Messages_SetDispatcher(Window_HandleMessage); }
