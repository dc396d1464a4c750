// Headless window backend.
// Serves: tests, CI and runs without a display ("-headless", or no display named).
// Cannot: show anything, read a real keyboard or mouse, or reach other programs;
// synthetic key events reach only this window's own key state and queue.
// Configuration: the screen is one display of 1920 x 1080 at the origin unless a
// test sets the displays; resizes stay inside the size limits; input comes
// from the script queue (Script* calls), handed to the message queue in order by
// PumpEvents; SIGINT and SIGTERM stand for the close button.
// Dependencies: none beyond the C++ library and POSIX signals.
#include <algorithm>

#include "platform/window.h"

namespace {

bool ValidKey(int32_t vk) { return vk >= 0 && vk < 256; }

// A size pushed into [min, max]; a limit of 0 or less is none, and the minimum wins.
int32_t Clamped(int32_t size, int32_t minimum, int32_t maximum)
{
    if (maximum > 0) size = std::min(size, maximum);
    if (minimum > 0) size = std::max(size, minimum);
    return size;
}

// The generic code a left or right modifier also holds.
int32_t GenericOf(int32_t vk)
{
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) return VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) return VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) return VK_MENU;
    return -1;
}

} // namespace

HeadlessWindowBackend& Window_Headless()
{
    static HeadlessWindowBackend backend;
    return backend;
}

bool HeadlessWindowBackend::Create(const WindowCreateInfo& info)
{
    m_width = info.clientWidth;
    m_height = info.clientHeight;
    m_style = info.style;
    m_fullscreen = info.fullscreen;
    m_x = info.x == kWindowCentred ? (m_screenWidth - m_width) / 2 : info.x;
    m_y = info.y == kWindowCentred ? (m_screenHeight - m_height) / 2 : info.y;
    m_caption = info.caption ? info.caption : "";
    m_visible = !info.hiddenUntilPresent;
    m_minimised = false;
    m_minWidth = m_minHeight = m_maxWidth = m_maxHeight = 0;
    m_created = true;
    Window_InstallCloseSignals();
    return true;
}

void HeadlessWindowBackend::Destroy()
{
    if (!m_created) return;
    m_created = false;
    m_visible = false;
    m_captured = false;
}

HWND HeadlessWindowBackend::Handle() const
{
    return m_created ? static_cast<HWND>(const_cast<HeadlessWindowBackend*>(this)) : nullptr;
}

void HeadlessWindowBackend::PumpEvents()
{
    if (!m_created) {
        m_script.clear();
        return;
    }
    while (!m_script.empty()) {
        MSG msg = m_script.front();
        m_script.pop_front();
        PostMessage(msg.hwnd == nullptr ? Handle() : msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    if (Window_TakeCloseRequest()) PostMessage(Handle(), WM_CLOSE, 0, 0);
}

void HeadlessWindowBackend::RequestClose() { Window_RequestClose(); }

bool HeadlessWindowBackend::CloseRequested() const { return Window_CloseRequested(); }

void HeadlessWindowBackend::ScreenSize(int32_t* width, int32_t* height)
{
    *width = m_screenWidth;
    *height = m_screenHeight;
}

std::vector<DisplayRect> HeadlessWindowBackend::Displays() { return m_displays; }
void HeadlessWindowBackend::DisplaysInto(std::vector<DisplayRect>& out)
{
    out.assign(m_displays.begin(), m_displays.end());
}

// Two 4-pixel frames and a 23-pixel caption, as a classic desktop draws them.
int32_t HeadlessWindowBackend::FrameAllowance(uint32_t style) { return (style & WS_POPUP) != 0 ? 0 : 2 * 4 + 23; }

void HeadlessWindowBackend::ClientSize(int32_t* width, int32_t* height) const
{
    *width = m_created ? m_width : 0;
    *height = m_created ? m_height : 0;
}

void HeadlessWindowBackend::ClientOrigin(int32_t* x, int32_t* y) const
{
    *x = m_x;
    *y = m_y;
}

void HeadlessWindowBackend::Move(int32_t x, int32_t y)
{
    m_x = x;
    m_y = y;
}

void HeadlessWindowBackend::Resize(int32_t clientWidth, int32_t clientHeight)
{
    m_width = Clamped(clientWidth, m_minWidth, m_maxWidth);
    m_height = Clamped(clientHeight, m_minHeight, m_maxHeight);
}

void HeadlessWindowBackend::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    m_minWidth = minWidth;
    m_minHeight = minHeight;
    m_maxWidth = maxWidth;
    m_maxHeight = maxHeight;
    if (m_created) Resize(m_width, m_height);
}

bool HeadlessWindowBackend::IsActive() const { return m_created && m_active; }

bool HeadlessWindowBackend::CursorPos(int32_t* x, int32_t* y)
{
    if (!m_cursorReadable) return false;
    *x = m_cursorX;
    *y = m_cursorY;
    return true;
}

void HeadlessWindowBackend::SetCursorPos(int32_t x, int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
}

bool HeadlessWindowBackend::AsyncKeyDown(int32_t vk) { return ValidKey(vk) && m_keys[vk]; }

bool HeadlessWindowBackend::KeyToggled(int32_t vk) { return ValidKey(vk) && m_toggled[vk]; }

void HeadlessWindowBackend::SendKey(int32_t vk, bool down)
{
    if (!ValidKey(vk)) return;
    ++m_sentKeys;
    ScriptKey(vk, down);
}

void HeadlessWindowBackend::SetTextInputPosition(int32_t, int32_t) {}

void HeadlessWindowBackend::ScriptKey(int32_t vk, bool down, bool repeat)
{
    if (!ValidKey(vk)) return;
    if (down && !m_keys[vk] && (vk == VK_NUMLOCK || vk == 0x14 || vk == 0x91)) m_toggled[vk] = !m_toggled[vk];
    m_keys[vk] = down;
    if (int32_t generic = GenericOf(vk); generic >= 0) {
        const bool otherSide = m_keys[vk ^ 1];
        m_keys[generic] = down || otherSide;
    }
    QueueKeyMessage(vk, down, repeat);
}

void HeadlessWindowBackend::QueueKeyMessage(int32_t vk, bool down, bool repeat)
{
    const bool altHeld = m_keys[VK_MENU] && !(vk == VK_LMENU || vk == VK_RMENU);
    m_script.push_back(Window_KeyMessage(nullptr, vk, down, repeat, altHeld || (down && GenericOf(vk) == VK_MENU)));
}

void HeadlessWindowBackend::ScriptChar(uint32_t codePoint) { ScriptMessage(WM_CHAR, codePoint, 1); }

void HeadlessWindowBackend::ScriptMouseMove(int32_t x, int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
    ScriptMessage(WM_MOUSEMOVE, 0, MakeLParam(x, y));
}

void HeadlessWindowBackend::ScriptButton(int32_t button, bool down, int32_t x, int32_t y)
{
    static const uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
    static const uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP, WM_XBUTTONUP};
    static const int32_t kVk[] = {0x01, 0x02, 0x04, 0x05, 0x06};
    if (button < 1 || button > 5) return;
    m_keys[kVk[button - 1]] = down;
    const uint64_t xButton = button == 4 ? XBUTTON1 : button == 5 ? XBUTTON2 : 0;
    ScriptMessage(down ? kDown[button - 1] : kUp[button - 1], xButton << 16, MakeLParam(x, y));
}

void HeadlessWindowBackend::ScriptWheel(int32_t notches)
{
    ScriptMessage(WM_MOUSEWHEEL, uint64_t(uint16_t(int16_t(notches * WHEEL_DELTA))) << 16, 0);
}

// The order a desktop sends when the application gains or loses the foreground.
void HeadlessWindowBackend::ScriptFocus(bool gained)
{
    if (gained) {
        ScriptMessage(WM_ACTIVATEAPP, 1, 0);
        ScriptMessage(WM_NCACTIVATE, 1, 0);
        ScriptMessage(WM_ACTIVATE, WA_ACTIVE, 0);
        ScriptMessage(WM_SETFOCUS, 0, 0);
    } else {
        ScriptMessage(WM_NCACTIVATE, 0, 0);
        ScriptMessage(WM_ACTIVATE, WA_INACTIVE, 0);
        ScriptMessage(WM_ACTIVATEAPP, 0, 0);
        ScriptMessage(WM_KILLFOCUS, 0, 0);
    }
}

// Touch positions are screen positions, as pointer messages carry them.
void HeadlessWindowBackend::ScriptTouch(uint32_t message, int32_t pointerId, int32_t x, int32_t y)
{
    ScriptMessage(message, uint16_t(pointerId), MakeLParam(m_x + x, m_y + y));
}

void HeadlessWindowBackend::ScriptMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    m_script.push_back(MSG{nullptr, message, wParam, lParam});
}

void HeadlessWindowBackend::SetScreenSize(int32_t width, int32_t height)
{
    m_screenWidth = width;
    m_screenHeight = height;
    m_displays = {DisplayRect{0, 0, width, height}};
}

void HeadlessWindowBackend::SetDisplays(const std::vector<DisplayRect>& displays)
{
    m_displays = displays;
    if (!displays.empty()) {
        m_screenWidth = displays.front().width;
        m_screenHeight = displays.front().height;
    }
}

void HeadlessWindowBackend::Reset()
{
    Destroy();
    Window_TakeCloseRequest();
    *this = HeadlessWindowBackend();
}
