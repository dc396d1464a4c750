#include <atomic>
#include <csignal>

#include "platform/window.h"

namespace {

struct HeadlessWindow {
    int32_t width = 0;
    int32_t height = 0;
};
HeadlessWindow g_window;
bool g_created = false;
volatile std::sig_atomic_t g_closeRequested = 0;

extern "C" void OnInterrupt(int) { g_closeRequested = 1; }

} // namespace

bool Window_CreateMain(int32_t width, int32_t height)
{
    g_window.width = width;
    g_window.height = height;
    g_created = true;
    g_closeRequested = 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    return true;
}

void Window_DestroyMain()
{
    if (!g_created) return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_created = false;
}

HWND Window_Main() { return g_created ? static_cast<HWND>(&g_window) : nullptr; }
int32_t Window_Width() { return g_window.width; }
int32_t Window_Height() { return g_window.height; }
bool Window_IsActive() { return g_created; }

void Window_PumpEvents()
{
    if (g_closeRequested == 0 || !g_created) return;
    g_closeRequested = 0;
    PostMessage(Window_Main(), WM_CLOSE, 0, 0);
}

void Window_RequestClose() { g_closeRequested = 1; }

bool Window_CloseRequested() { return g_closeRequested != 0 && g_created; }
