// SDL2 window backend.
// Serves: Linux desktops (X11 or Wayland through Debian's SDL2), and SDL's dummy
// video driver for smoke tests.
// Cannot: inject key events into other programs (synthetic keys reach this
// window only), report a caption-bar height before a window exists (a classic
// frame of 31 pixels is assumed for fitting), or give touch points a screen
// position other than the window's (fingers are scaled to the client area).
// Configuration: SDL's own environment (SDL_VIDEODRIVER and the rest); the window
// starts hidden when asked and appears at the first presented frame.
// Dependencies: SDL2 (Debian's libsdl2; the video and events subsystems).
#include <SDL.h>

#include <cstdio>

#include "platform/threads.h"
#include "platform/window.h"

namespace {

// Virtual key of each SDL scancode below 232; 0 for keys without one.
int32_t VirtualKeyOf(SDL_Scancode code, bool numLock)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return 0x70 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return 0x7C + (code - SDL_SCANCODE_F13);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
        // Without Num Lock the keypad is the cursor block.
        static const int32_t kNavigation[] = {0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21};
        return numLock ? 0x61 + (code - SDL_SCANCODE_KP_1) : kNavigation[code - SDL_SCANCODE_KP_1];
    }
    switch (code) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return 0xDC;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_KP_0: return numLock ? 0x60 : 0x2D;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? 0x6E : 0x2E;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_RGUI: return 0x5C;
    default: return 0;
    }
}

SDL_SystemCursor SystemCursorOf(CursorShape shape)
{
    switch (shape) {
    case CursorShape::Cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorShape::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::No: return SDL_SYSTEM_CURSOR_NO;
    case CursorShape::AppStarting: return SDL_SYSTEM_CURSOR_WAITARROW;
    case CursorShape::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    default: return SDL_SYSTEM_CURSOR_ARROW; // arrow, up arrow, help
    }
}

bool IsLockKey(int32_t vk) { return vk == VK_NUMLOCK || vk == 0x14 || vk == 0x91; }

class Sdl2WindowBackend final : public WindowBackend, public WindowGLSurface {
public:
    const char* Name() const override { return "sdl2"; }

    bool Create(const WindowCreateInfo& info) override
    {
        if (!StartVideo()) return false;
        Uint32 flags = info.hiddenUntilPresent ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        if ((info.style & WS_THICKFRAME) != 0) flags |= SDL_WINDOW_RESIZABLE;
        if ((info.style & WS_POPUP) != 0) flags |= SDL_WINDOW_BORDERLESS;
        if (info.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const int x = info.x == kWindowCentred ? int(SDL_WINDOWPOS_CENTERED) : info.x;
        const int y = info.y == kWindowCentred ? int(SDL_WINDOWPOS_CENTERED) : info.y;
        // An OpenGL window, so the gl GPU backend can attach its context; without GL, a plain one.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_window = SDL_CreateWindow(info.caption ? info.caption : "", x, y, info.clientWidth, info.clientHeight,
                                    flags | SDL_WINDOW_OPENGL);
        m_openGL = m_window != nullptr;
        if (m_window == nullptr)
            m_window =
                SDL_CreateWindow(info.caption ? info.caption : "", x, y, info.clientWidth, info.clientHeight, flags);
        if (m_window == nullptr) {
            std::fprintf(stderr, "SDL2 window unavailable: %s\n", SDL_GetError());
            return false;
        }
        m_style = info.style;
        m_fullscreen = info.fullscreen;
        m_maximumSet = false;
        return true;
    }

    void Destroy() override
    {
        if (m_window == nullptr) return;
        DestroyGLContext();
        for (SDL_Cursor*& cursor : m_cursors)
            if (cursor != nullptr) {
                SDL_FreeCursor(cursor);
                cursor = nullptr;
            }
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    HWND Handle() const override { return m_window; }

    void PumpEvents() override
    {
        if (m_window == nullptr) return;
        SDL_Event event;
        while (SDL_PollEvent(&event)) Translate(event);
        if (Window_TakeCloseRequest()) PostMessage(m_window, WM_CLOSE, 0, 0);
    }

    void RequestClose() override { Window_RequestClose(); }
    bool CloseRequested() const override { return Window_CloseRequested(); }

    void ScreenSize(int32_t* width, int32_t* height) override
    {
        SDL_Rect bounds{0, 0, 1920, 1080};
        if (StartVideo()) SDL_GetDisplayBounds(m_window ? SDL_GetWindowDisplayIndex(m_window) : 0, &bounds);
        *width = bounds.w;
        *height = bounds.h;
    }

    std::vector<DisplayRect> Displays() override
    {
        std::vector<DisplayRect> displays;
        DisplaysInto(displays);
        return displays;
    }
    void DisplaysInto(std::vector<DisplayRect>& out) override
    {
        out.clear();
        if (!StartVideo()) return;
        const int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back(DisplayRect{r.x, r.y, r.w, r.h});
        }
    }

    bool ScreenDpi(float* x, float* y) override
    {
        float diagonal = 0;
        if (!StartVideo()) return false;
        return SDL_GetDisplayDPI(m_window ? SDL_GetWindowDisplayIndex(m_window) : 0, &diagonal, x, y) == 0;
    }

    int32_t FrameAllowance(uint32_t style) override { return (style & WS_POPUP) != 0 ? 0 : 2 * 4 + 23; }

    void SetCaption(const char* utf8) override
    {
        if (m_window) SDL_SetWindowTitle(m_window, utf8 ? utf8 : "");
    }
    std::string Caption() const override { return m_window ? SDL_GetWindowTitle(m_window) : ""; }

    void ClientSize(int32_t* width, int32_t* height) const override
    {
        int w = 0, h = 0;
        if (m_window) SDL_GetWindowSize(m_window, &w, &h);
        *width = w;
        *height = h;
    }

    void ClientOrigin(int32_t* x, int32_t* y) const override
    {
        int px = 0, py = 0;
        if (m_window) SDL_GetWindowPosition(m_window, &px, &py);
        *x = px;
        *y = py;
    }

    void Move(int32_t x, int32_t y) override
    {
        if (m_window) SDL_SetWindowPosition(m_window, x, y);
    }
    void Resize(int32_t w, int32_t h) override
    {
        if (m_window) SDL_SetWindowSize(m_window, w, h);
    }
    // SDL takes no 0 for "no limit": the minimum falls back to 1 and the
    // maximum to a size no display reaches. The minimum goes to 1 first so the
    // new maximum is never refused for being below the old minimum.
    void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override
    {
        if (m_window == nullptr) return;
        constexpr int kNoMaximum = 16384;
        const int minW = minWidth > 0 ? minWidth : 1, minH = minHeight > 0 ? minHeight : 1;
        const int maxW = maxWidth > 0 ? SDL_max(maxWidth, minW) : kNoMaximum;
        const int maxH = maxHeight > 0 ? SDL_max(maxHeight, minH) : kNoMaximum;
        SDL_SetWindowMinimumSize(m_window, 1, 1);
        if (maxWidth > 0 || maxHeight > 0 || m_maximumSet) SDL_SetWindowMaximumSize(m_window, maxW, maxH);
        m_maximumSet = maxWidth > 0 || maxHeight > 0;
        SDL_SetWindowMinimumSize(m_window, minW, minH);
    }
    void SetStyle(uint32_t style) override
    {
        m_style = style;
        if (m_window == nullptr) return;
        SDL_SetWindowBordered(m_window, (style & WS_POPUP) == 0 ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(m_window, (style & WS_THICKFRAME) != 0 ? SDL_TRUE : SDL_FALSE);
    }
    uint32_t Style() const override { return m_style; }
    void SetFullscreen(bool on) override
    {
        if (m_window && SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
            m_fullscreen = on;
    }
    bool IsFullscreen() const override { return m_fullscreen; }
    void Minimise() override
    {
        if (m_window) SDL_MinimizeWindow(m_window);
    }
    void Restore() override
    {
        if (m_window) SDL_RestoreWindow(m_window);
    }
    bool IsMinimised() const override { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED); }
    bool IsActive() const override { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS); }
    bool IsForeground() const override { return IsActive(); }
    void Show() override
    {
        if (m_window) SDL_ShowWindow(m_window);
    }
    bool IsVisible() const override { return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN); }
    void Raise() override
    {
        if (m_window == nullptr) return;
        SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
    }

    void SetCursor(CursorShape shape) override
    {
        m_cursor = shape;
        if (shape == CursorShape::None || shape == CursorShape::NoneToo) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_Cursor*& cursor = m_cursors[int(shape)];
        if (cursor == nullptr) cursor = SDL_CreateSystemCursor(SystemCursorOf(shape));
        if (cursor != nullptr) SDL_SetCursor(cursor);
        SDL_ShowCursor(SDL_ENABLE);
    }
    CursorShape Cursor() const override { return m_cursor; }

    bool CursorPos(int32_t* x, int32_t* y) override
    {
        if (m_window == nullptr) return false;
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(m_window, &wx, &wy);
        *x = gx - wx;
        *y = gy - wy;
        return true;
    }
    void SetCursorPos(int32_t x, int32_t y) override
    {
        if (m_window) SDL_WarpMouseInWindow(m_window, x, y);
    }
    void SetCapture(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

    bool AsyncKeyDown(int32_t vk) override
    {
        if (vk < 0 || vk > 255) return false;
        if (m_synthetic[vk]) return true;
        const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        switch (vk) {
        case 0x01: return buttons & SDL_BUTTON_LMASK;
        case 0x02: return buttons & SDL_BUTTON_RMASK;
        case 0x04: return buttons & SDL_BUTTON_MMASK;
        case 0x05: return buttons & SDL_BUTTON_X1MASK;
        case 0x06: return buttons & SDL_BUTTON_X2MASK;
        default: break;
        }
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        const bool numLock = KeyToggled(VK_NUMLOCK);
        for (int code = 0; code < count && code < 232; ++code) {
            if (!keys[code]) continue;
            const int32_t key = VirtualKeyOf(SDL_Scancode(code), numLock);
            if (key == vk) return true;
            if ((vk == VK_SHIFT && (key == VK_LSHIFT || key == VK_RSHIFT)) ||
                (vk == VK_CONTROL && (key == VK_LCONTROL || key == VK_RCONTROL)) ||
                (vk == VK_MENU && (key == VK_LMENU || key == VK_RMENU)))
                return true;
        }
        return false;
    }

    bool KeyToggled(int32_t vk) override
    {
        const SDL_Keymod mods = SDL_GetModState();
        if (vk == VK_NUMLOCK) return mods & KMOD_NUM;
        if (vk == 0x14) return mods & KMOD_CAPS;
        if (vk == 0x91) return mods & KMOD_SCROLL;
        return false;
    }

    void SendKey(int32_t vk, bool down) override
    {
        if (vk < 0 || vk > 255) return;
        if (down && !m_synthetic[vk] && IsLockKey(vk)) {
            const SDL_Keymod flag = vk == VK_NUMLOCK ? KMOD_NUM : vk == 0x14 ? KMOD_CAPS : KMOD_SCROLL;
            SDL_SetModState(SDL_Keymod(SDL_GetModState() ^ flag));
        }
        const bool repeat = down && m_synthetic[vk];
        m_synthetic[vk] = down;
        if (m_window) Post(Window_KeyMessage(m_window, vk, down, repeat, false));
    }

    void SetTextInput(bool on) override
    {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    bool TextInput() const override { return SDL_IsTextInputActive(); }
    void SetTextInputPosition(int32_t x, int32_t y) override
    {
        SDL_Rect rect{x, y, 1, 1};
        SDL_SetTextInputRect(&rect);
    }
    bool ClipboardHasText() override { return SDL_HasClipboardText() == SDL_TRUE; }
    std::string ClipboardText() override
    {
        char* text = SDL_GetClipboardText();
        std::string copy = text ? text : "";
        SDL_free(text);
        return copy;
    }
    void SetClipboardText(const char* utf8) override { SDL_SetClipboardText(utf8 ? utf8 : ""); }

    WindowGLSurface* GLSurface() override { return m_window != nullptr && m_openGL ? this : nullptr; }
    bool CreateGLContext(int major, int minor) override
    {
        if (m_glContext != nullptr) return true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        m_glContext = SDL_GL_CreateContext(m_window);
        if (m_glContext == nullptr) {
            std::fprintf(stderr, "SDL2 GL context unavailable: %s\n", SDL_GetError());
            return false;
        }
        SDL_GL_MakeCurrent(m_window, m_glContext);
        return true;
    }
    void DestroyGLContext() override
    {
        if (m_glContext == nullptr) return;
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_glContext);
        m_glContext = nullptr;
    }
    void SwapGLBuffers() override
    {
        if (m_glContext != nullptr) SDL_GL_SwapWindow(m_window);
    }
    void SetGLSwapInterval(int interval) override
    {
        if (m_glContext != nullptr) SDL_GL_SetSwapInterval(interval);
    }
    void GLDrawableSize(int32_t* width, int32_t* height) override
    {
        int w = 0, h = 0;
        if (m_window != nullptr) SDL_GL_GetDrawableSize(m_window, &w, &h);
        *width = w;
        *height = h;
    }

private:
    static bool StartVideo()
    {
        if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
        // The process's own handlers take Ctrl+C: SDL's would queue an event from inside a signal.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        Window_InstallCloseSignals();
        // SDL's own threads never take the close signals.
        CloseSignalsBlocked blocked;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL2 video unavailable: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }

    static void Post(const MSG& msg) { PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam); }

    void PostButton(const SDL_MouseButtonEvent& e)
    {
        static const uint32_t kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN, WM_XBUTTONDOWN,
                                         WM_XBUTTONDOWN};
        static const uint32_t kUp[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP, WM_XBUTTONUP, WM_XBUTTONUP};
        if (e.which == SDL_TOUCH_MOUSEID || e.button < 1 || e.button > 5) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const uint64_t xButton = e.button == SDL_BUTTON_X1 ? XBUTTON1 : e.button == SDL_BUTTON_X2 ? XBUTTON2 : 0;
        PostMessage(m_window, down ? kDown[e.button - 1] : kUp[e.button - 1], xButton << 16, MakeLParam(e.x, e.y));
    }

    void PostTouch(const SDL_TouchFingerEvent& e)
    {
        const uint32_t message = e.type == SDL_FINGERDOWN ? WM_POINTERDOWN
                                 : e.type == SDL_FINGERUP ? WM_POINTERUP
                                                          : WM_POINTERUPDATE;
        int32_t w = 0, h = 0, ox = 0, oy = 0;
        ClientSize(&w, &h);
        ClientOrigin(&ox, &oy);
        // Pointer id 0 belongs to the mouse.
        const uint16_t id = uint16_t(uint64_t(e.fingerId) % 0xFFFE + 1);
        PostMessage(m_window, message, id, MakeLParam(ox + int32_t(e.x * float(w)), oy + int32_t(e.y * float(h))));
    }

    void PostWindowEvent(const SDL_WindowEvent& e)
    {
        switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessage(m_window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessage(m_window, WM_ACTIVATEAPP, 1, 0);
            PostMessage(m_window, WM_NCACTIVATE, 1, 0);
            PostMessage(m_window, WM_ACTIVATE, WA_ACTIVE, 0);
            PostMessage(m_window, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostMessage(m_window, WM_NCACTIVATE, 0, 0);
            PostMessage(m_window, WM_ACTIVATE, WA_INACTIVE, 0);
            PostMessage(m_window, WM_ACTIVATEAPP, 0, 0);
            PostMessage(m_window, WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            PostMessage(m_window, WM_SIZE, SIZE_RESTORED, MakeLParam(e.data1, e.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED: PostMessage(m_window, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_MAXIMIZED: {
            int32_t w = 0, h = 0;
            ClientSize(&w, &h);
            PostMessage(m_window, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(w, h));
            break;
        }
        case SDL_WINDOWEVENT_ENTER: PostMessage(m_window, WM_SETCURSOR, 0, HTCLIENT); break;
        default: break;
        }
    }

    // Keys that type a control character type it after their key message.
    void PostControlCharacter(int32_t vk)
    {
        if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
            PostMessage(m_window, WM_CHAR, uint64_t(vk == VK_RETURN ? 13 : vk), 1);
    }

    void PostText(const char* utf8)
    {
        // One message per code point; invalid bytes are skipped.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
        while (*p != 0) {
            uint32_t cp = *p;
            int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
            if (cp >= 0x80 && cp < 0xC0) {
                ++p;
                continue;
            }
            cp &= extra == 0 ? 0x7F : (0x3F >> extra);
            ++p;
            for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
            if (extra == 0) PostMessage(m_window, WM_CHAR, cp, 1);
        }
    }

    void Translate(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT: PostMessage(m_window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT: PostWindowEvent(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const int32_t vk = VirtualKeyOf(event.key.keysym.scancode, (event.key.keysym.mod & KMOD_NUM) != 0);
            if (vk == 0) break;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            Post(Window_KeyMessage(m_window, vk, down, event.key.repeat != 0, alt));
            if (down && alt && vk == VK_RETURN) PostMessage(m_window, WM_SYSCHAR, 13, 1);
            if (down && !alt) PostControlCharacter(vk);
            break;
        }
        case SDL_TEXTINPUT: PostText(event.text.text); break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                PostMessage(m_window, WM_MOUSEMOVE, 0, MakeLParam(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: PostButton(event.button); break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            int32_t notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            const int16_t delta = int16_t(notches * WHEEL_DELTA);
            if (delta != 0) PostMessage(m_window, WM_MOUSEWHEEL, uint64_t(uint16_t(delta)) << 16, 0);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: PostTouch(event.tfinger); break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED: PostMessage(m_window, WM_DEVICECHANGE, 0, 0); break;
        default: break;
        }
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_glContext = nullptr;
    bool m_openGL = false;
    uint32_t m_style = kStyleWindowedFixed;
    bool m_fullscreen = false;
    bool m_maximumSet = false;
    CursorShape m_cursor = CursorShape::Arrow;
    SDL_Cursor* m_cursors[16] = {};
    bool m_synthetic[256] = {};
};

} // namespace

WindowBackend* Window_Sdl2()
{
    static Sdl2WindowBackend backend;
    return &backend;
}
