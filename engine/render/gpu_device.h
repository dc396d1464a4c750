// The renderer's one GPU device and the main window's swap chain: creation
// with the hardware-then-software fallback, resize or recreation of the swap
// chain, the display the window is on, device-loss recovery, shut-down, and the
// one failure report. Main thread only.
// Invariants: every failed device call goes through D3D_ReportFailure; after a
// removal has been reported nothing more is shown until the device is rebuilt;
// the back buffer view is remade whenever the swap chain changes.
#pragma once

#include <cstdint>

#include "platform/gpu.h"

// ---- The renderer's console (the host installs it; silent until then) ----
using RenderConsole = void (*)(const char* text);
void Render_SetConsole(RenderConsole console);
void Render_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Only while the debug switch "DebugActivation" is on.
void Render_DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Render_SetDebugActivation(bool on);
bool Render_DebugActivation();
// Shows a failure report to the player (the host installs its message box).
void Render_SetMessageBox(RenderConsole box);
// Shows a text in the message box (on the console when none is installed).
void Render_ShowMessageBox(const char* text);

// ---- What the window layer tells the display ----
struct DisplayWindowState {
    bool fullscreen = false;           // fullscreen wanted
    bool borderlessFullscreen = false; // fullscreen as a borderless window
    bool focus = true;
    // The client size the game asked for and the display has not applied yet; -1 when none.
    int32_t pendingWidth = -1, pendingHeight = -1;
};
using DisplayWindowStateQuery = DisplayWindowState (*)();
// The host installs its query; without one the platform window's state is used.
void Display_SetWindowStateQuery(DisplayWindowStateQuery query);
DisplayWindowState Display_WindowState();

// ---- Device state ----
extern int32_t g_ActualDisplayWidth;
extern int32_t g_ActualDisplayHeight;

// The device, or null before creation and after a failed one.
GpuDevice* GR_D3D_Device();
uint32_t GR_D3D_FeatureLevel();
// Counts device creations: objects made on an older device are stale.
uint32_t GR_D3D_DeviceGeneration();
bool GR_D3D_DeviceReady();
void GR_D3D_SetDeviceReady(bool ready);
// The adapter description kept by CreateSwapChain (the system-information query reads it).
const GpuAdapterDesc& GR_D3D_AdapterDesc();
bool GR_D3D_TearingSupported();
// Whether exclusive fullscreen is in effect.
bool GR_D3D_ExclusiveActive();
void GR_D3D_SetExclusiveActive(bool on);
// The swap chain's size and the flags and vsync it was made with.
int32_t GR_D3D_SwapChainWidth();
int32_t GR_D3D_SwapChainHeight();
uint32_t GR_D3D_ScreenFlags();
// The back buffer's render-target view (0 without one).
GpuId GR_D3D_BackBufferView();
GpuId GR_D3D_BackBuffer();
// The tearing switch: setting it forces the next swap chain to be recreated.
void GR_D3D_SetTearingSwitch(bool on);
bool GR_D3D_TearingSwitch();
// The vsync flag the next swap chain is made with (g_Sync).
bool GR_D3D_Vsync();
void GR_D3D_SetVsync(bool on);
bool GR_D3D_CreateDevice();
void CreateSwapChain(HWND window, int32_t width, int32_t height, uint32_t flags);
bool SwapChain_NeedsRecreate(uint32_t flags);
void HandleDeviceLost(GpuResult hr);
void GR_D3D_RecoverDevice();
void GR_D3D_Shutdown();
void GR_End();
void D3D_ReportFailure(GpuResult hr, const char* call, const char* path, int line);
#define D3D_REPORT(hr, call) D3D_ReportFailure((hr), (call), __FILE__, __LINE__)
void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// The current viewport, as last set.
void GR_GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
