// The GUI layer's size settings and the window-to-GUI mapping input uses. A
// change to the settings rebuilds the GUI transform at once only when the GUI
// pass has already made one.
#pragma once

#include <cstdint>

void Gui_SetSize(int32_t width, int32_t height);
// Maximise mode: the given arguments (up to four) set x scale, y scale,
// x offset and y offset in turn; exactly two arguments of -1 set nothing.
void Gui_SetMaximise(int32_t argc, const double* values);
// The GUI size: the fixed size when set, else the window's drawing size (in
// maximise mode or without an application surface) or the surface's size,
// divided by the scale (0 counts as 1) and cut to a whole number.
int32_t Gui_GetWidth();
int32_t Gui_GetHeight();

// A window point through the window-to-GUI transform.
void Gui_WindowToGui(float x, float y, float* guiX, float* guiY);
float Gui_WindowToGuiX(float x, float y);
float Gui_WindowToGuiY(float x, float y);
// A pointer device's window position; 0 for devices outside 0-9.
int32_t Mouse_DeviceWindowX(int32_t device);
int32_t Mouse_DeviceWindowY(int32_t device);
// A point through the renderer's first matrix, moved by half the window's drawing size.
float Render_ToWindowX(float x, float y);
float Render_ToWindowY(float x, float y);
