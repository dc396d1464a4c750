// The operations on the main window behind the window_* builtins: position,
// size, fullscreen and border, caption, colour, size limits, cursor shape, the
// mouse lock and the displays. They act on the main window's state and the
// backend in use; the builtins call them one to one. The display reset's
// window-size step ends here (Window_ApplyDisplayReset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int32_t Window_GetX();
int32_t Window_GetY();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// Places the client area's top-left; stored for the display reset while one is pending.
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Centres the window on the screen; a pending display reset centres it again.
void Window_Center();
// A position stored for the pending display reset; false when none.
bool Window_TakePendingPosition(int32_t* x, int32_t* y);
// The game header's window size, for fitting the window to a room.
int32_t Window_GetDefaultWidth();
int32_t Window_GetDefaultHeight();
// Brings a window that lies on no display back to the edge of the nearest one.
void Window_KeepOnScreen();
// The window-size step of a display reset with the new client size: keeps it
// as the display and drawing size, applies a pending position or centring and
// the style, then keeps the window on screen. Window_CreateMain installs it.
void Window_ApplyDisplayReset(int32_t clientWidth, int32_t clientHeight);
// Per display attached to the desktop, 8 numbers: the part of the rectangle
// (x1, y1, x2, y2) on that display (all 0 when none) and the display's own
// rectangle (left, top, right, bottom). Returns the number of displays.
int32_t Display_GetVisibleRects(double x1, double y1, double x2, double y2, std::vector<double>* out);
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
// Limits of the client size (0 or less: none), applied to the backend at once.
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
