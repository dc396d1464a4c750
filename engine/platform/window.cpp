// Backend choice for the main window and what the backends share: the key
// translation into Windows-style key messages. The backend in use changes
// only between windows, never while one exists.
#include "platform/window.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

// The one close request of the process, shared by every backend and the signal handlers.
std::atomic<int> g_closeAsked{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnCloseSignal(int) { g_closeAsked.store(1, std::memory_order_relaxed); }

WindowBackend* g_windowBackend = nullptr;
bool g_desktopAllowed = false;

bool DisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

int32_t GenericKey(int32_t vk, bool* extended)
{
    *extended = vk == VK_RCONTROL || vk == VK_RMENU;
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

} // namespace

WindowBackend& Window_Backend() { return g_windowBackend ? *g_windowBackend : Window_Headless(); }
void Window_SetBackend(WindowBackend* backend) { g_windowBackend = backend; }
void Window_AllowDesktop(bool allow) { g_desktopAllowed = allow; }

WindowBackend& Window_ChooseBackend(bool headlessAsked)
{
    WindowBackend* chosen = nullptr;
    if (g_desktopAllowed && !headlessAsked && DisplayNamed()) chosen = Window_Sdl2();
    Window_SetBackend(chosen);
    return Window_Backend();
}

HWND Window_Main() { return Window_Backend().Handle(); }

int32_t Window_Width()
{
    int32_t width = 0, height = 0;
    Window_Backend().ClientSize(&width, &height);
    return width;
}

int32_t Window_Height()
{
    int32_t width = 0, height = 0;
    Window_Backend().ClientSize(&width, &height);
    return height;
}

bool Window_IsActive() { return Window_Backend().IsActive(); }
void Window_PumpEvents() { Window_Backend().PumpEvents(); }
void Window_RequestClose() { g_closeAsked.store(1, std::memory_order_relaxed); }

bool Window_CloseRequested() { return g_closeAsked.load(std::memory_order_relaxed) != 0; }

bool Window_TakeCloseRequest() { return g_closeAsked.exchange(0, std::memory_order_relaxed) != 0; }

void Window_InstallCloseSignals()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Window_ShowFirstFrame()
{
    WindowBackend& backend = Window_Backend();
    if (backend.Handle() != nullptr && !backend.IsVisible()) backend.Show();
}

MSG Window_KeyMessage(HWND window, int32_t physicalVk, bool down, bool repeat, bool altHeld)
{
    bool extended = false;
    const int32_t vk = GenericKey(physicalVk, &extended);
    const bool system = altHeld || vk == VK_MENU || vk == VK_F10;
    uint32_t message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    int64_t lParam = 1; // one repeat
    if (extended) lParam |= KEY_EXTENDED_BIT;
    if (altHeld) lParam |= KEY_CONTEXT_BIT;
    if (repeat || !down) lParam |= KEY_REPEAT_BIT;
    if (!down) lParam |= KEY_RELEASE_BIT;
    return MSG{window, message, uint64_t(vk), lParam};
}

#if !defined(KELVRIN_HAVE_SDL2)
WindowBackend* Window_Sdl2() { return nullptr; }
#endif
