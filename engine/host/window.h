// The main window: its creation and fitting to the screen, its styles, the
// window procedure that turns messages into input-state updates, focus and
// display resets, and the handler of thread messages. All of it runs on the
// main thread, inside the message pump.
#pragma once

#include <cstdint>

#include "platform/messages.h"
#include "platform/window.h"

inline constexpr const char* kWindowClassName = "DVKelvrinDV";

struct MainWindowState {
    uint32_t windowedStyle = kStyleWindowedFixed;
    uint32_t fullscreenStyle = kStyleFullscreen;
    uint32_t borderlessStyle = kStyleBorderless;
    uint32_t style = kStyleWindowedFixed; // the style in use
    int32_t gameWidth = 0, gameHeight = 0;
    int32_t windowedWidth = 0, windowedHeight = 0; // for leaving fullscreen
    int32_t requestedWidth = -1, requestedHeight = -1;
    bool sizeRequestPending = false; // a size the game asked for is not applied yet
    bool focus = false;
    bool fullscreenWanted = false;
    bool fullscreenInEffect = false;
    bool borderlessFullscreen = false;
    int32_t minWidth = -1, minHeight = -1, maxWidth = -1, maxHeight = -1;
    // Placement the pending display reset applies: a position, or centring.
    bool positionPending = false;
    int32_t pendingX = 0, pendingY = 0;
    bool centrePending = false;
    int32_t captureCount = 0;
    bool sizing = false;
    CursorShape currentCursor = CursorShape::Arrow;
    bool activationLogging = false;
};

MainWindowState& Window_State();

// Creates the main window for a requested client size, fitted to the screen.
bool Window_CreateMain(int32_t width, int32_t height);
// A client size fitted to the screen as the window was at its creation (room left for the frame).
void Window_FitToScreen(int32_t* width, int32_t* height);
// Destroys the main window (no-op for a null handle).
void Window_Destroy(HWND window);
// The class's window procedure.
int64_t Window_Proc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam);
// Messages without a window, and those the procedure hands on.
void Window_HandleThreadMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// What the system does with a message the procedure leaves alone.
int64_t Window_DefaultProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam);
void Window_KeyDown(int32_t vk, bool repeat);
void Window_KeyUp(int32_t vk);
// Shows the window and brings it to the top (the debugger link asks for this).
void Window_BringToFront();
bool Window_HasFocus();
void Window_SetActivationLogging(bool on);

// Fullscreen and caption as the window operations set them.
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
void Window_SetCaption(const char* utf8);

// Routes a pumped message: to the procedure when it has a window, else to the
// thread-message handler.
void Window_HandleMessage(const MSG& msg);
// Installs Window_HandleMessage as the message dispatcher.
void Window_InstallHandler();
