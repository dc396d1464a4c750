// The main window of the platform layer. The headless backend has no display:
// the window is a size, and the terminal's interrupt (SIGINT, SIGTERM) stands
// for the close button.
#pragma once

#include <cstdint>

#include "platform/messages.h"

inline constexpr uint32_t WM_CLOSE = 0x0010;

// Creates the main window; its handle is then Window_Main().
bool Window_CreateMain(int32_t width, int32_t height);
void Window_DestroyMain();
HWND Window_Main();
int32_t Window_Width();
int32_t Window_Height();
// True when the main window is the active window (always, headless).
bool Window_IsActive();
// Posts WM_CLOSE to the main window when a close was asked for since the last call.
void Window_PumpEvents();
// Asks for the main window to close (the backend's close button; any thread, signal-safe).
void Window_RequestClose();
// Whether a close was asked for and not yet posted; work that runs outside the message loop
// (loading the game) polls it so that it can stop early.
bool Window_CloseRequested();
