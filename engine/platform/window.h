// The main window of the platform layer: one top-level window, the events of
// which a backend translates into Windows-style messages on the main thread's
// queue (window_messages.h). Sizes and positions are client-area pixels unless
// named outer; key codes are virtual keys 0-255.
//
// Backends: headless (no display; input scripted from a queue; the default and
// what tests use) and SDL2 (a desktop window; built only when SDL2 is found).
// Window_ChooseBackend picks one per run; nothing else switches backends while
// a window exists.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/window_messages.h"

// Cursor shapes in the order of the host's system cursor table.
enum class CursorShape : int32_t {
    None = 0,
    Arrow,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll,
    NoneToo,
};

inline constexpr int32_t kWindowCentred = INT32_MIN;

// A display attached to the desktop, in screen pixels.
struct DisplayRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct WindowCreateInfo {
    int32_t x = kWindowCentred; // outer position on the screen
    int32_t y = kWindowCentred;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    uint32_t style = kStyleWindowedFixed;
    bool fullscreen = false;
    bool hiddenUntilPresent = false; // shown by Window_ShowFirstFrame
    const char* caption = "";
};

// A desktop window's OpenGL surface: the gl GPU backend makes its context
// through it and presents into it. Main thread only.
class WindowGLSurface {
public:
    virtual ~WindowGLSurface() = default;
    // Makes a core-profile context of at least that version current; false when it cannot.
    virtual bool CreateGLContext(int major, int minor) = 0;
    virtual void DestroyGLContext() = 0;
    virtual void SwapGLBuffers() = 0;
    virtual void SetGLSwapInterval(int interval) = 0;
    // The drawable's size in pixels (may differ from the client size on scaled displays).
    virtual void GLDrawableSize(int32_t* width, int32_t* height) = 0;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual const char* Name() const = 0;

    virtual bool Create(const WindowCreateInfo& info) = 0;
    virtual void Destroy() = 0;
    virtual HWND Handle() const = 0;
    // Turns pending backend events into messages on the queue.
    virtual void PumpEvents() = 0;
    // Asks for the window to close; any thread, signal-safe.
    virtual void RequestClose() = 0;
    // Whether a close was asked for and not yet posted as WM_CLOSE.
    virtual bool CloseRequested() const = 0;

    virtual void ScreenSize(int32_t* width, int32_t* height) = 0;
    // The displays attached to the desktop, in the system's enumeration order.
    virtual std::vector<DisplayRect> Displays() = 0;
    // The same into a list the caller keeps, whose storage is reused (asked every frame).
    virtual void DisplaysInto(std::vector<DisplayRect>& out) { out = Displays(); }
    // The screen's dots per inch; false when the backend cannot tell.
    virtual bool ScreenDpi(float* x, float* y)
    {
        (void)x;
        (void)y;
        return false;
    }
    // Height that a caption and frame take beside the client area (0 for popups).
    virtual int32_t FrameAllowance(uint32_t style) = 0;

    virtual void SetCaption(const char* utf8) = 0;
    virtual std::string Caption() const = 0;
    virtual void ClientSize(int32_t* width, int32_t* height) const = 0;
    // Screen position of the client area's top-left corner.
    virtual void ClientOrigin(int32_t* x, int32_t* y) const = 0;
    virtual void Move(int32_t x, int32_t y) = 0;
    virtual void Resize(int32_t clientWidth, int32_t clientHeight) = 0;
    // Client-size limits kept for later resizes (0 or less: no limit); a window
    // outside them is resized into them at once, and the minimum wins over the
    // maximum when they cross.
    virtual void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) = 0;
    virtual void SetStyle(uint32_t style) = 0;
    virtual uint32_t Style() const = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual bool IsFullscreen() const = 0;
    virtual void Minimise() = 0;
    virtual void Restore() = 0;
    virtual bool IsMinimised() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsForeground() const = 0;
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Raise() = 0;

    virtual void SetCursor(CursorShape shape) = 0;
    virtual CursorShape Cursor() const = 0;
    // Client-area cursor position; false when it cannot be read.
    virtual bool CursorPos(int32_t* x, int32_t* y) = 0;
    virtual void SetCursorPos(int32_t x, int32_t y) = 0;
    virtual void SetCapture(bool on) = 0;

    // The key is physically down now (no latch, no key map).
    virtual bool AsyncKeyDown(int32_t vk) = 0;
    // A lock key's toggle state (Num Lock, Caps Lock, Scroll Lock).
    virtual bool KeyToggled(int32_t vk) = 0;
    // A synthetic key event, as if the key were pressed or let go.
    virtual void SendKey(int32_t vk, bool down) = 0;

    // The system text input (the on-screen keyboard's stand-in).
    virtual void SetTextInput(bool on) = 0;
    virtual bool TextInput() const = 0;
    virtual void SetTextInputPosition(int32_t x, int32_t y) = 0;

    // The clipboard as text (UTF-8). Setting an empty text empties it; a
    // clipboard that cannot be read reads as empty.
    virtual bool ClipboardHasText() = 0;
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(const char* utf8) = 0;
    // The window's GL surface, or null (headless, or no window yet).
    virtual WindowGLSurface* GLSurface() { return nullptr; }
};

// The headless backend: the window is a record, the screen one display of
// 1920 x 1080 at the origin unless set, and input comes from a script queue that PumpEvents hands on in order.
// SIGINT and SIGTERM stand for the close button.
class HeadlessWindowBackend final : public WindowBackend {
public:
    const char* Name() const override { return "headless"; }
    bool Create(const WindowCreateInfo& info) override;
    void Destroy() override;
    HWND Handle() const override;
    void PumpEvents() override;
    void RequestClose() override;
    bool CloseRequested() const override;
    void ScreenSize(int32_t* width, int32_t* height) override;
    std::vector<DisplayRect> Displays() override;
    // Unknown (false) until a test sets it.
    bool ScreenDpi(float* x, float* y) override
    {
        if (m_dpiX <= 0 || m_dpiY <= 0) return false;
        *x = m_dpiX;
        *y = m_dpiY;
        return true;
    }
    void DisplaysInto(std::vector<DisplayRect>& out) override;
    int32_t FrameAllowance(uint32_t style) override;
    void SetCaption(const char* utf8) override { m_caption = utf8 ? utf8 : ""; }
    std::string Caption() const override { return m_caption; }
    void ClientSize(int32_t* width, int32_t* height) const override;
    void ClientOrigin(int32_t* x, int32_t* y) const override;
    void Move(int32_t x, int32_t y) override;
    void Resize(int32_t clientWidth, int32_t clientHeight) override;
    void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override;
    void SetStyle(uint32_t style) override { m_style = style; }
    uint32_t Style() const override { return m_style; }
    void SetFullscreen(bool on) override { m_fullscreen = on; }
    bool IsFullscreen() const override { return m_fullscreen; }
    void Minimise() override { m_minimised = true; }
    void Restore() override { m_minimised = false; }
    bool IsMinimised() const override { return m_minimised; }
    bool IsActive() const override;
    bool IsForeground() const override { return IsActive(); }
    void Show() override { m_visible = true; }
    bool IsVisible() const override { return m_visible; }
    void Raise() override { m_visible = true; }
    void SetCursor(CursorShape shape) override { m_cursor = shape; }
    CursorShape Cursor() const override { return m_cursor; }
    bool CursorPos(int32_t* x, int32_t* y) override;
    void SetCursorPos(int32_t x, int32_t y) override;
    void SetCapture(bool on) override { m_captured = on; }
    bool AsyncKeyDown(int32_t vk) override;
    bool KeyToggled(int32_t vk) override;
    void SendKey(int32_t vk, bool down) override;
    void SetTextInput(bool on) override { m_textInput = on; }
    bool TextInput() const override { return m_textInput; }
    void SetTextInputPosition(int32_t x, int32_t y) override;
    // An in-process clipboard, shared by no other program.
    bool ClipboardHasText() override { return !m_clipboard.empty(); }
    std::string ClipboardText() override { return m_clipboard; }
    void SetClipboardText(const char* utf8) override { m_clipboard = utf8 ? utf8 : ""; }

    // ---- The script: what a user would do, queued until the next pump ----
    // A physical key: generic shift, control and alt come from their left and
    // right codes, with the extended bit for the right ones.
    void ScriptKey(int32_t vk, bool down, bool repeat = false);
    void ScriptChar(uint32_t codePoint);
    void ScriptMouseMove(int32_t x, int32_t y);
    // Button 1-5 at a client position.
    void ScriptButton(int32_t button, bool down, int32_t x, int32_t y);
    void ScriptWheel(int32_t notches);
    void ScriptFocus(bool gained);
    void ScriptTouch(uint32_t message, int32_t pointerId, int32_t x, int32_t y);
    void ScriptMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    void ScriptClose() { ScriptMessage(WM_CLOSE, 0, 0); }

    // Test set-up: screen size, displays, focus, cursor and what SendKey did.
    // SetScreenSize makes the screen one display at the origin; SetDisplays
    // sets them all, the first one being the screen.
    void SetScreenSize(int32_t width, int32_t height);
    void SetDisplays(const std::vector<DisplayRect>& displays);
    // 0 makes the screen's dots per inch unknown again.
    void SetScreenDpi(float x, float y) { m_dpiX = x, m_dpiY = y; }
    void SetActive(bool active) { m_active = active; }
    void SetCursorReadable(bool readable) { m_cursorReadable = readable; }
    int32_t SentKeyEvents() const { return m_sentKeys; }
    bool Captured() const { return m_captured; }
    // Back to a fresh backend (no window, nothing held, nothing queued).
    void Reset();

private:
    void QueueKeyMessage(int32_t vk, bool down, bool repeat);

    bool m_created = false;
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int32_t m_screenWidth = 1920, m_screenHeight = 1080;
    float m_dpiX = 0, m_dpiY = 0;
    std::vector<DisplayRect> m_displays{DisplayRect{0, 0, 1920, 1080}};
    int32_t m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
    uint32_t m_style = kStyleWindowedFixed;
    bool m_fullscreen = false, m_minimised = false, m_visible = false;
    bool m_active = true, m_captured = false, m_textInput = true, m_cursorReadable = true;
    CursorShape m_cursor = CursorShape::Arrow;
    int32_t m_cursorX = 0, m_cursorY = 0;
    std::string m_caption;
    std::string m_clipboard;
    bool m_keys[256] = {};
    bool m_toggled[256] = {};
    int32_t m_sentKeys = 0;
    std::deque<MSG> m_script;
};
HeadlessWindowBackend& Window_Headless();

// The SDL2 desktop backend, or null when the engine was built without SDL2.
WindowBackend* Window_Sdl2();

// The backend in use (headless until another is set).
WindowBackend& Window_Backend();
// Installs a backend; null restores the headless one.
void Window_SetBackend(WindowBackend* backend);
// Lets Window_ChooseBackend open desktop windows (the executable does; tests do not).
void Window_AllowDesktop(bool allow);
// Picks the backend for a run: SDL2 when desktop windows are allowed, headless
// was not asked for, a display is named in the environment and SDL2 starts;
// headless otherwise. Returns the one chosen.
WindowBackend& Window_ChooseBackend(bool headlessAsked);

// Shortcuts onto the backend in use.
HWND Window_Main();
int32_t Window_Width();
int32_t Window_Height();
// True when the main window is the active window.
bool Window_IsActive();
// Posts the backend's pending events as messages.
void Window_PumpEvents();
// Asks for the main window to close (any thread, signal-safe).
void Window_RequestClose();
// Whether a close was asked for and not yet posted; work that runs outside the message loop
// (start-up, loading the game) polls it so that it can stop early. A request made before any
// window exists is kept for the first one.
bool Window_CloseRequested();
// Takes the pending close request: true when there was one (the backends post it as WM_CLOSE).
bool Window_TakeCloseRequest();
// Installs the SIGINT and SIGTERM handlers once for the life of the process. They do nothing
// but note a close request (an atomic store), so they are safe on any thread at any instant.
void Window_InstallCloseSignals();

// The first presented frame shows a window that was created hidden.
void Window_ShowFirstFrame();

// Backends share this translation of a physical key into WM_(SYS)KEYDOWN/UP:
// left and right shift, control and alt become the generic code (right control
// and alt with the extended bit); alt held or F10 makes a system key message.
MSG Window_KeyMessage(HWND window, int32_t physicalVk, bool down, bool repeat, bool altHeld);
