// The display as the frame drives it: frame begin and end, presentation,
// vsync, the swap interval and the display reset. Headless: no device.
#pragma once

#include <cstdint>

// The display's antialiasing capability value.
extern int32_t DisplayAA;

// Display timing the frame pacing reads and writes.
extern int32_t Display_SwapInterval;
extern double Display_RefreshRate;        // from the compositor; 60 until known
extern bool Display_SwapIntervalOverride; // the display layer chose the interval itself
// Published by the frame for the display layer.
extern bool Display_FixedRateCopy;
extern int32_t Display_SpeedCopy;
// Clock time when the last presentation finished.
extern int64_t Display_PresentEnd;

bool GR_StartFrame();
// Ends the frame; presents only when asked.
void GR_EndFrame(bool present);
bool GR_Reset();
bool Display_GetVsync();
void Display_SetVsync(bool on);
// With timing method 3, the measured frame time in µs, or -1.
int64_t Display_FrameStatisticsDelta();
void GR_Draw_Clear(uint32_t colour);
void VertexBuilder_Flush();
void Graphics_Release();
// The GPU device handed to native extensions; null until a GPU renderer exists.
void* GR_D3D_Device();
// Frames ended with presentation since the process started.
int64_t Display_PresentedFrames();
