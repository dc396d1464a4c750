// The operations on the main window behind the window_* builtins: position,
// size, fullscreen and border, caption, colour, size limits, cursor shape and
// the mouse lock. They act on the main window's state and the backend in use;
// the builtins call them one to one.
#pragma once

#include <cstdint>
#include <string>

int32_t Window_GetX();
int32_t Window_GetY();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// Places the client area's top-left; stored for the display reset while one is pending.
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
// A position stored for the pending display reset; false when none.
bool Window_TakePendingPosition(int32_t* x, int32_t* y);
bool Window_GetBorderlessFullscreen();
void Window_SetBorderlessFullscreen(bool on);
bool Window_GetShowBorder();
void Window_SetShowBorder(bool on);
std::string Window_GetCaption();
// Colour is stored with the top byte 0xFF; the getter gives the low 24 bits.
uint32_t Window_GetColour();
void Window_SetColour(uint32_t colour);
// The stored colour as the room draw clears with it.
uint32_t Window_ClearColour();
void Window_SetMinWidth(int32_t v);
void Window_SetMinHeight(int32_t v);
void Window_SetMaxWidth(int32_t v);
void Window_SetMaxHeight(int32_t v);
int32_t Window_GetCursor();
void Window_SetCursor(int32_t constant);
bool Window_GetMouseLocked();
void Window_SetMouseLocked(bool on);
void Window_SetMousePosition(int32_t x, int32_t y);

// Registers the window_* builtins in their order.
void WindowOps_AddFunctions();
