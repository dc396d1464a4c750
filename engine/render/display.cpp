// Graphics start-up, the display reset, frame begin and end with presentation, and the display queries (see display.h).
#include "render/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/runner_block.h"
#include "platform/window.h"
#include "render/builtin_shaders.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/matrix.h"
#include "render/render_states.h"
#include "render/state_objects.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

int32_t DisplayAA = 0;
int32_t Display_SwapInterval = 0;
double Display_RefreshRate = 60.0;
// The headless display has no vertical blank to pace by: the frame sleeps instead.
bool Display_SwapIntervalOverride = true;
bool Display_FixedRateCopy = false;
int32_t Display_SpeedCopy = 60;
int64_t Display_PresentEnd = 0;

namespace {

struct DisplayData {
    int64_t presented = 0;
    DisplayWindowSizeHook windowSizeHook = nullptr;
    HWND window = nullptr;
    uint32_t screenFlags = 0;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t multisample = 0;
    uint32_t multisampleSupport = 0;
    bool interpolation = false, keepAspect = false;
};

DisplayData g_s;

constexpr uint32_t kFlagVsync = 0x2, kFlagInterpolate = 0x8, kFlagKeepAspect = 0x10;

void ClientSize(int32_t* width, int32_t* height) { Window_Backend().ClientSize(width, height); }

// For 2, 4, 8 and 16 samples: the colour format has quality levels and the depth format too.
uint32_t QueryMultisampleSupport(GpuDevice& device)
{
    uint32_t bits = 0;
    for (uint32_t samples : {2u, 4u, 8u, 16u}) {
        if (device.MultisampleQualityLevels(GpuFormat::R8G8B8A8, samples) > 0) bits |= samples;
        if (device.MultisampleQualityLevels(GpuFormat::D24S8, samples) == 0) bits &= ~samples;
    }
    return bits;
}

} // namespace

bool GR_D3D_Init(HWND window, int32_t width, int32_t height, uint32_t screenFlags)
{
    int32_t clientWidth = 0, clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    if (clientWidth > 0) width = std::min(width, clientWidth);
    if (clientHeight > 0) height = std::min(height, clientHeight);
    g_s.screenWidth = width;
    g_s.screenHeight = height;
    const bool displayUp = GR_Display_Init(window, width, height, screenFlags);

    GR_Matrix_Set(MatrixKind::World, Mat4());
    GR_SetDefaultView(0, 0, float(width), float(height), 0);
    RenderStateManager::SetDefaults();
    GpuDevice* device = GR_D3D_Device();
    if (device != nullptr) {
        StateManager_SetDefaults();
        RenderStateManager::SetRenderState(12, 1);
        RenderStateManager::SetStageTexture(0, nullptr);
        StateManager_SetStageBound(0, false);
        GR_SetTextureInterpolation(g_s.interpolation);
        VertexBuilder_Flush();
        RenderStateManager::ApplyAll();
    }
    GR_Clear(0, 1.0f, 0, 7);
    if (device != nullptr) {
        VertexBuilder_Flush();
        ClientSize(&clientWidth, &clientHeight);
        GR_SetViewport(0, 0, clientWidth, clientHeight);
    }
    // Start-up needs a device: without one nothing could be drawn.
    return displayUp && device != nullptr;
}

bool GR_Display_Init(HWND window, int32_t width, int32_t height, uint32_t screenFlags)
{
    g_s.window = window;
    g_s.screenFlags = screenFlags;
    g_s.multisample = 0;
    GR_D3D_SetVsync((screenFlags & kFlagVsync) != 0);
    if (GR_D3D_CreateDevice()) {
        CreateSwapChain(window, width, height, screenFlags);
        VertexBuilder_CreateDeviceObjects();
        StateManager_SetAllDirty();
        if (GR_WhiteTexture() == nullptr) GR_WhiteTexture_Create();
        GR_D3D_SetDeviceReady(true);
    }
    g_s.interpolation = (screenFlags & kFlagInterpolate) != 0;
    g_s.keepAspect = (screenFlags & kFlagKeepAspect) != 0;
    g_s.multisampleSupport = GR_D3D_Device() ? QueryMultisampleSupport(*GR_D3D_Device()) : 0;
    GraphicsResetM();
    return true;
}

void GraphicsResetM()
{
    Display_ResetWindowSize();
    int32_t width = 0, height = 0;
    ClientSize(&width, &height);
    CreateSwapChain(g_s.window, width, height, g_s.screenFlags);
    GR_SetScreenSize(width, height);
    GR_Clear(0, 1.0f, 0, 7);
}

bool GR_Display_Reset()
{
    GraphicsResetM();
    return true;
}

bool GR_Reset()
{
    GR_Surface_FreeAll();
    GR_Display_Reset();
    GR_Clear(0, 1.0f, 0, 7);
    RenderStateManager::ApplyAll();
    return true;
}

void Display_ResetWindowSize()
{
    int32_t width = 0, height = 0;
    Window_Backend().ClientSize(&width, &height);
    if (g_s.windowSizeHook != nullptr) g_s.windowSizeHook(width, height);
}

void Display_SetWindowSizeHook(DisplayWindowSizeHook hook) { g_s.windowSizeHook = hook; }

void GR_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || flags == 0) return;
    if ((flags & 1) != 0 && GR_D3D_BackBufferView() != 0) {
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        device->ClearRenderTarget(GR_D3D_BackBufferView(), rgba);
    }
    (void)depth;
    (void)stencil;
}

void GR_SetScreenSize(int32_t width, int32_t height)
{
    int32_t clientWidth = 0, clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    width = std::min(width, clientWidth);
    height = std::min(height, clientHeight);
    if (width == g_s.screenWidth && height == g_s.screenHeight) return;
    g_s.screenWidth = width;
    g_s.screenHeight = height;
    if (GR_D3D_Device() != nullptr) {
        VertexBuilder_Flush();
        GR_SetViewport(0, 0, width, height);
        GR_SetDefaultView(0, 0, float(width), float(height), 0);
    }
}

void GR_GetScreenSize(int32_t* width, int32_t* height)
{
    *width = g_s.screenWidth;
    *height = g_s.screenHeight;
}

int32_t Display_GetWidth() { return g_ActualDisplayWidth; }
int32_t Display_GetHeight() { return g_ActualDisplayHeight; }

int32_t Display_GetClientWidth()
{
    int32_t width = 0, height = 0;
    ClientSize(&width, &height);
    return width;
}

int32_t Display_GetClientHeight()
{
    int32_t width = 0, height = 0;
    ClientSize(&width, &height);
    return height;
}

void GR_SetMultisampleLevel(int32_t count)
{
    g_s.multisample = count != 0 && (uint32_t(count) & g_s.multisampleSupport) != 0 ? count : 0;
}

int32_t GR_GetMultisampleLevel() { return g_s.multisample; }
uint32_t GR_MultisampleSupport() { return g_s.multisampleSupport; }
void GR_SetVsync(bool on) { GR_D3D_SetVsync(on); }
bool GR_InterpolationFlag() { return g_s.interpolation; }
bool GR_KeepAspectFlag() { return g_s.keepAspect; }

void Display_AfterSwapChain() {}

void Display_Shutdown()
{
    GR_End();
    const DisplayWindowSizeHook hook = g_s.windowSizeHook;
    const int64_t presented = g_s.presented;
    g_s = DisplayData();
    g_s.windowSizeHook = hook;
    g_s.presented = presented;
}

bool GR_StartFrame()
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return true;
    device->SetRenderTargets(GR_D3D_BackBufferView(), 0);
    return true;
}

void GR_EndFrame(bool present)
{
    GpuDevice* device = GR_D3D_Device();
    if (device != nullptr) {
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    if (present && device != nullptr && device->HasSwapChain()) {
        HandleDeviceLost(device->Present(uint32_t(std::max(0, Display_SwapInterval)), 0));
    }
    if (present && g_s.presented++ == 0) {
        Window_ShowFirstFrame();
        RunnerBlock_NoteFramePresented(); // a game_change parent may stop waiting
    }
    Display_PresentEnd = Timing_Time();
}

bool Display_GetVsync() { return GR_D3D_Vsync(); }
void Display_SetVsync(bool on) { GR_D3D_SetVsync(on); }
int64_t Display_FrameStatisticsDelta() { return -1; }

void GR_Draw_Clear(uint32_t colour)
{
    VertexBuilder_Flush();
    GR_Clear(colour, 1.0f, 0, 7);
}

void Graphics_Release() { Display_Shutdown(); }
int64_t Display_PresentedFrames() { return g_s.presented; }

float GR_DrawDepth = 0;
GRProjectionState GR_Projection;

void GR_SurfaceStack_ForgetCamera(int32_t cameraId) { SurfaceStack_ForgetCamera(cameraId); }

const DisplayAdapterInfo& Display_AdapterInfo()
{
    static const DisplayAdapterInfo kNoAdapter;
    return kNoAdapter;
}
void* Display_Device() { return GR_D3D_Device(); }
void* Display_DeviceContext() { return nullptr; }
void* Display_SwapChain() { return nullptr; }
