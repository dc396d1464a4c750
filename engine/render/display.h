// The display as the frame drives it: graphics start-up, frame begin and end,
// presentation, vsync, the swap interval, the display reset and the small
// display queries. Without a device (start-up failed, or not yet started)
// every drawing step is skipped and the window-size step still runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "render/matrices.h"
#include "render/vertex_batch.h"

// The display's antialiasing capability value.
extern int32_t DisplayAA;

// Display timing the frame pacing reads and writes.
extern int32_t Display_SwapInterval;
extern double Display_RefreshRate;        // from the compositor; 60 until known
extern bool Display_SwapIntervalOverride; // the display layer chose the interval itself
// Published by the frame for the display layer.
extern bool Display_FixedRateCopy;
extern int32_t Display_SpeedCopy;
// The timing method the frame loop publishes (display_set_timing_method):
// 0 sleep, 1 sleep with vsync presentation, 2 no frame limit, 3 vblank counting.
extern int32_t Display_TimingMethodCopy;
// The compositor's rate in Hz; 0 while unknown (no compositor timing here).
extern double Display_CompositionRate;
// Clock time when the last GR_EndFrame ended the frame.
extern int64_t Display_PresentEnd;
// The two present switches ("WinPresentRestartOn/Off", "WinPresentDoNotWaitOn/Off"); on at start.
extern bool Display_PresentRestart;
extern bool Display_PresentDoNotWait;
// Time the last present spent in its pacing wait, and the last present's duration without it (µs).
extern int64_t Display_PresentWait;
extern int64_t Display_PresentDuration;

// The frame loop's reset request: whether a graphics reset runs on the next
// frame, and asking for one. The host installs both; without them no reset is
// pending and a request is dropped.
void Display_SetResetRequestHooks(bool (*pending)(), void (*request)());
bool Display_ResetRequested();
void Display_RequestReset();
// The refresh rate of the current display mode (0 when unknown); the host installs it.
void Display_SetFrequencyQuery(float (*query)());

// Graphics start-up: the device and swap chain, the default states and a
// first clear. False when the display did not come up or there is no device.
bool GR_D3D_Init(HWND window, int32_t width, int32_t height, uint32_t screenFlags);
bool GR_Display_Init(HWND window, int32_t width, int32_t height, uint32_t screenFlags);
// The display reset: the window-size step, then the swap chain at the window's
// client size, the screen size and a clear.
void GraphicsResetM();
bool GR_Display_Reset();
// Clears the current target by flags (1 colour, 2 depth, 4 stencil); the colour
// word is 0xAABBGGRR. Nothing without a device or with flags 0.
void GR_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
void GR_SetScreenSize(int32_t width, int32_t height);
void GR_GetScreenSize(int32_t* width, int32_t* height);
// The size of the display the window is on.
int32_t Display_GetWidth();
int32_t Display_GetHeight();
// The monitor nearest the window: the display it overlaps most, else the
// closest one; the whole screen at the origin when the desktop lists none.
DisplayRect Display_GetMonitorRect();
// The system cursor in screen pixels (0 when it cannot be read). Setting it
// moves the cursor only while the window has the focus.
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
void Display_SetMouse(int32_t x, int32_t y);
// The refresh rate of the current display mode through the host's query; 0 when unknown.
float Display_QueryFrequency();
// Sizes the window to the pending client size (keeping its top-left corner)
// and the drawing area with it; nothing in fullscreen, while exclusive, or
// without a pending size. The pending size stays for the reset that follows.
void GR_Display_ApplyPendingSize();
int32_t Display_GetClientWidth();
int32_t Display_GetClientHeight();
// Multisampling: the count is kept when one of its bits is supported, else 0.
void GR_SetMultisampleLevel(int32_t count);
int32_t GR_GetMultisampleLevel();
uint32_t GR_MultisampleSupport();
void GR_SetVsync(bool on);
// The screen flags' interpolation and keep-aspect switches, from start-up.
bool GR_InterpolationFlag();
bool GR_KeepAspectFlag();
// After every swap chain creation or resize.
void Display_AfterSwapChain();
// Back to the state before start-up: every surface is freed and the device
// is shut down.
void Display_Shutdown();

// Frame begin: false without a device; binds the frame target.
bool GR_StartFrame();
// Frame end: flushes the batch, then presents (Flip) or only paces; false without a device.
bool GR_EndFrame(bool present);
bool GR_Display_BeginFrame();
void GR_Display_EndFrame();
bool GR_InFrame();
// Copies the frame target into the back buffer, presents, and follows the display.
bool Flip();
void GR_BlitFrameTarget();
// A textured draw in white of a whole texture onto the whole bound colour
// target, as a device copy where the device copies for less and the texels
// come out the same: the rectangle (x, y, width, height) at depth z must land
// on the target's corners through the current matrices, with the viewport and
// scissor on the whole target, no user shader and states that write texels
// unchanged. False when the caller must draw.
bool GR_CopyInPlaceOfPlainDraw(struct GRTexture* source, float x, float y, float width, float height, float z);
void GR_Present();
uint32_t GR_PresentCount();

// The frame target's device views: the texture table's swap-chain-sized colour
// texture and its depth-stencil texture, drawn into between frame begin and
// end. Made on first use at the swap chain's size.
struct FrameTarget {
    GpuId texture = 0, rtv = 0, depth = 0, dsv = 0;
    int32_t width = 0, height = 0;
};
const FrameTarget& Display_FrameTarget();
// One pixel of the frame target as a script value (its R8G8B8A8 word as a number,
// 0xAABBGGRR); false and the number 0 when it cannot be read.
bool GR_ReadScreenPixel(int32_t x, int32_t y, struct RValue* out);
// Forgets the views (the texture table owns the textures).
void GR_FrameTarget_Release();

// The colour targets (up to four) and depth target drawing goes to, with the
// first colour target's size: the render-target stack's top level
// (GR_TargetStack_CurrentTargets). A query set here answers instead (views of
// one's own); null gives the answer back to the stack.
struct DisplayTargets {
    GpuId colour[4] = {};
    int32_t count = 0;
    GpuId depth = 0;
    int32_t width = 0, height = 0;
};
void Display_SetTargetsQuery(DisplayTargets (*query)());
DisplayTargets Display_CurrentTargets();
// Resets the display: the window-size step, then (with a device) the rest.
bool GR_Reset();
// The window-size step of the display reset: hands the main window's client
// size to the window layer's hook, which keeps it as the display and drawing
// size, applies a pending position and the style and keeps the window on a
// display. Runs at once for a size the game sets and on every frame of a
// pending reset.
void Display_ResetWindowSize();
using DisplayWindowSizeHook = void (*)(int32_t clientWidth, int32_t clientHeight);
// The window layer installs its hook when the main window is created; null removes it.
void Display_SetWindowSizeHook(DisplayWindowSizeHook hook);
bool Display_GetVsync();
void Display_SetVsync(bool on);
// With timing method 3, the measured frame time in µs, or -1 (GR_GetMeasuredFrameTime).
int64_t Display_FrameStatisticsDelta();
void GR_Draw_Clear(uint32_t colour);
void Graphics_Release();
// Frames ended with presentation since the process started.
int64_t Display_PresentedFrames();

// The graphics adapter as the device was created on it: empty and zero while
// there is no device.
struct DisplayAdapterInfo {
    std::string description;
    uint32_t vendorId = 0, deviceId = 0, subsysId = 0, revision = 0;
    uint64_t dedicatedVideoMemory = 0, dedicatedSystemMemory = 0, sharedSystemMemory = 0;
};
const DisplayAdapterInfo& Display_AdapterInfo();
// The live device objects; null without a device.
void* Display_Device();
void* Display_DeviceContext();
void* Display_SwapChain();

// ---- Matrices and view state the cameras hand to the renderer ----

// The renderer's current draw depth (the z of vertices).
extern float GR_DrawDepth;
// The current projection's parameters and the sprite-culling switch.
struct GRProjectionState {
    bool orthographic = true;
    float nearZ = 1, farZ = 32000;
    bool spriteCulling = true;
};
extern GRProjectionState GR_Projection;
// A destroyed camera: stack frames that saved its id restore nothing.
void GR_SurfaceStack_ForgetCamera(int32_t cameraId);
