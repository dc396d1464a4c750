// The renderer's GPU device and swap chain (see gpu_device.h).
#include "render/gpu_device.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/window.h"
#include "render/builtin_shaders.h"
#include "render/display.h"
#include "render/shaders.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffers.h"
#include "render/state_objects.h"

int32_t g_ActualDisplayWidth = 0;
int32_t g_ActualDisplayHeight = 0;

namespace {

struct DeviceState {
    std::unique_ptr<GpuDevice> device;
    uint32_t featureLevel = 0;
    uint32_t generation = 0;
    GpuId backBuffer = 0, backBufferView = 0;
    int32_t swapWidth = 0, swapHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    HWND window = nullptr;
    uint32_t swapFlags = 0;  // screen flags of the last creation
    bool swapVsync = false;  // vsync of the last creation
    bool swapLegacy = false; // made through the legacy call
    uint32_t swapMonitor = 0;
    uint32_t requestedFlags = 0;
    bool forceRecreate = false;
    bool lostReported = false;
    bool tearingSupported = false;
    bool ready = false;
    bool exclusiveActive = false;
    bool tearingSwitch = true;
    bool vsync = false;
    GpuAdapterDesc adapter;
    int32_t viewport[4] = {};
};

DeviceState g_d;
RenderConsole g_console = nullptr;
RenderConsole g_messageBox = nullptr;
bool g_debugActivation = false;
DisplayWindowStateQuery g_windowQuery = nullptr;

constexpr uint32_t kSingleBufferDiscard = 0x40000;

void VLog(const char* format, va_list args)
{
    if (g_console == nullptr) return;
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    g_console(text);
}

bool ExclusiveWanted()
{
    const DisplayWindowState w = Display_WindowState();
    return w.fullscreen && !w.borderlessFullscreen;
}

void UnbindTargets()
{
    if (g_d.device) g_d.device->SetRenderTargets(0, 0);
}

void ReleaseBackBuffer()
{
    if (!g_d.device) return;
    g_d.device->Release(g_d.backBufferView);
    g_d.backBufferView = 0;
    g_d.backBuffer = 0;
}

// Unbinds the targets, drops the back buffer, flushes and releases the swap chain.
void ForgetSwapChain()
{
    if (g_d.device) {
        UnbindTargets();
        ReleaseBackBuffer();
        g_d.device->Flush();
        g_d.device->ReleaseSwapChain();
    }
    g_d.swapMonitor = 0;
    g_d.swapLegacy = false;
    g_d.swapVsync = false;
    g_d.swapFlags = 0;
}

uint32_t SwapFlagsFor(bool windowedSwapChain)
{
    uint32_t flags = kGpuSwapAllowModeSwitch;
    if (windowedSwapChain && (g_d.requestedFlags & kSingleBufferDiscard) == 0 && g_d.tearingSwitch &&
        g_d.tearingSupported && !g_d.vsync)
        flags |= kGpuSwapAllowTearing;
    return flags;
}

// The display the window is on: its output's size, else the largest overlap
// among the desktop's displays, else the primary screen.
uint32_t FindWindowOutput()
{
    WindowBackend& window = Window_Backend();
    const uint32_t monitor = Gpu_WindowMonitor();
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
    window.ClientOrigin(&cx, &cy);
    window.ClientSize(&cw, &ch);
    Render_DebugLog("Window center at (%ld, %ld), MonitorFromPoint returned HMONITOR: 0x%p\n", long(cx + cw / 2),
                    long(cy + ch / 2), reinterpret_cast<void*>(uintptr_t(monitor)));
    const std::vector<GpuOutputDesc> outputs = g_d.device->Outputs();
    if (outputs.empty()) Render_DebugLog("EnumOutputs returned no outputs - will use EnumDisplayDevices fallback\n");
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].monitor == monitor) {
            const GpuOutputDesc& o = outputs[i];
            Render_DebugLog("Found matching DXGI output %u (%s) for HMONITOR 0x%p\n", unsigned(i), o.name.c_str(),
                            reinterpret_cast<void*>(uintptr_t(monitor)));
            g_ActualDisplayWidth = o.right - o.left;
            g_ActualDisplayHeight = o.bottom - o.top;
            Render_DebugLog("Restricting swap chain to output: %s (HMONITOR: 0x%p)\n", o.name.c_str(),
                            reinterpret_cast<void*>(uintptr_t(monitor)));
            return monitor;
        }
    Render_DebugLog("Using EnumDisplayDevices fallback to enumerate displays\n");
    int64_t best = 0;
    bool chosen = false;
    for (const DisplayRect& d : window.Displays()) {
        const int64_t w = std::max(0, std::min(d.x + d.width, cx + cw) - std::max(d.x, cx));
        const int64_t h = std::max(0, std::min(d.y + d.height, cy + ch) - std::max(d.y, cy));
        if (w * h > best) {
            best = w * h;
            chosen = true;
            g_ActualDisplayWidth = d.width;
            g_ActualDisplayHeight = d.height;
        }
    }
    if (!chosen) {
        Render_DebugLog("EnumDisplayDevices fallback failed - using GetSystemMetrics\n");
        window.ScreenSize(&g_ActualDisplayWidth, &g_ActualDisplayHeight);
    }
    if (outputs.empty()) {
        Render_DebugLog("No DXGI outputs available - g_ActualDisplayWidth/Height set via fallback methods\n");
        return 0;
    }
    Render_DebugLog("Could not determine window output, trying first available DXGI output\n");
    return outputs[0].monitor;
}

void ResizeSwapChain(int32_t width, int32_t height, uint32_t flags)
{
    GpuDevice& device = *g_d.device;
    UnbindTargets();
    ReleaseBackBuffer();
    Render_DebugLog("Resizing swap chain to %d by %d...\n", width, height);
    const uint32_t buffers = (flags & kSingleBufferDiscard) ? 1 : 2;
    const uint32_t bufferFlags = SwapFlagsFor(!device.FullscreenState());
    GpuResult hr = device.ResizeBuffers(buffers, uint32_t(width), uint32_t(height), bufferFlags);
    if (ExclusiveWanted()) {
        const GpuResult fs = device.SetFullscreenState(true);
        if (Gpu_Failed(fs) || fs == kGpuStatusOccluded) {
            Render_Log("Couldn't set app to fullscreen (HRESULT: 0x%08X). Will try again later...\n", unsigned(fs));
            g_d.exclusiveActive = false;
        } else {
            Render_Log("Successfully set fullscreen state during resize\n");
            g_d.exclusiveActive = true;
        }
    } else {
        device.SetFullscreenState(false);
        g_d.exclusiveActive = false;
    }
    if (!Gpu_Failed(hr)) hr = device.ResizeBuffers(buffers, uint32_t(width), uint32_t(height), bufferFlags);
    if (hr == kGpuErrDeviceRemoved) {
        GR_D3D_RecoverDevice();
        return;
    }
    D3D_REPORT(hr, "g_SwapChain->ResizeBuffers");
}

bool MakeSwapChain(HWND window, int32_t width, int32_t height, uint32_t flags)
{
    GpuDevice& device = *g_d.device;
    UnbindTargets();
    ReleaseBackBuffer();
    device.Flush();
    g_d.adapter = device.Adapter();
    if (flags & kSingleBufferDiscard) {
        g_d.tearingSupported = false;
        Render_Log("DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported when using DXGI_SWAP_EFFECT_DISCARD - frame "
                   "rate may be capped to monitor refresh rate\n");
    } else {
        g_d.tearingSupported = device.TearingSupported();
        Render_DebugLog(g_d.tearingSupported
                            ? "DXGI_FEATURE_PRESENT_ALLOW_TEARING is supported - variable refresh rate "
                              "displays will work correctly\n"
                            : "DXGI_FEATURE_PRESENT_ALLOW_TEARING is not supported - frame rate may "
                              "be capped to monitor refresh rate\n");
    }
    const uint32_t monitor = FindWindowOutput();
    Render_DebugLog("Creating swap chain at %d by %d\n", width, height);
    GpuSwapChainDesc desc;
    desc.window = window;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.format = GpuFormat::B8G8R8A8;
    const bool exclusive = ExclusiveWanted();
    GpuResult hr;
    if (exclusive || (flags & kSingleBufferDiscard)) {
        if (exclusive) Render_DebugLog("Using legacy CreateSwapChain API for exclusive fullscreen mode\n");
        const bool discard = (flags & kSingleBufferDiscard) != 0;
        desc.buffers = discard ? 1 : 2;
        desc.effect = discard ? GpuSwapEffect::Discard : GpuSwapEffect::FlipSequential;
        desc.windowed = !exclusive;
        desc.legacy = true;
        desc.flags = kGpuSwapAllowModeSwitch;
        hr = device.CreateSwapChain(desc);
        D3D_REPORT(hr, "pDXGIFactory->CreateSwapChain (legacy fallback)");
        g_d.swapLegacy = true;
        if (exclusive) {
            g_d.exclusiveActive = true;
            if (hr == kGpuStatusOccluded) {
                Render_DebugLog("CreateSwapChain returned DXGI_STATUS_OCCLUDED. Attempting SetFullscreenState as "
                                "fallback...\n");
                const GpuResult fs = device.SetFullscreenState(true);
                if (!Gpu_Failed(fs) && fs != kGpuStatusOccluded) {
                    Render_DebugLog("Successfully entered fullscreen via SetFullscreenState\n");
                } else {
                    Render_DebugLog("SetFullscreenState also failed (0x%08X). Minimizing window to force user "
                                    "activation...\n",
                                    unsigned(fs));
                    g_d.exclusiveActive = false;
                    Window_Backend().Minimise();
                }
            } else if (Gpu_Failed(hr)) {
                Render_DebugLog("Failed to obtain swap chain interface. Minimizing window...\n");
                g_d.exclusiveActive = false;
                Window_Backend().Minimise();
            }
        } else {
            g_d.exclusiveActive = false;
        }
    } else {
        Render_DebugLog("Using IDXGIFactory2::CreateSwapChainForHwnd (modern API for windowed mode)\n");
        desc.buffers = 2;
        desc.effect = GpuSwapEffect::FlipSequential;
        desc.flags = SwapFlagsFor(true);
        if (desc.flags & kGpuSwapAllowTearing)
            Render_DebugLog("Adding DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING to swap chain flags\n");
        desc.restrictTo = monitor;
        hr = device.CreateSwapChain(desc);
        g_d.swapLegacy = false;
        if (Gpu_Failed(hr)) {
            Render_DebugLog("CreateSwapChainForHwnd failed with HRESULT 0x%08X, falling back to legacy CreateSwapChain "
                            "API\n",
                            unsigned(hr));
            desc.flags = kGpuSwapAllowModeSwitch;
            desc.restrictTo = 0;
            desc.legacy = true;
            hr = device.CreateSwapChain(desc);
            D3D_REPORT(hr, "pDXGIFactory1->CreateSwapChain (fallback after CreateSwapChainForHwnd failure)");
            if (!Gpu_Failed(hr)) Render_DebugLog("Successfully created swap chain using legacy API fallback\n");
            g_d.swapLegacy = true;
        }
        g_d.exclusiveActive = false;
    }
    g_d.swapMonitor = monitor;
    g_d.swapVsync = g_d.vsync;
    g_d.swapFlags = flags;
    return device.HasSwapChain();
}

void BindBackBuffer()
{
    GpuDevice& device = *g_d.device;
    g_d.backBuffer = device.BackBuffer();
    if (g_d.backBuffer == 0) {
        D3D_REPORT(kGpuErrInvalidCall, "g_SwapChain->GetBuffer");
        return;
    }
    const GpuResult hr = device.CreateRenderTargetView(g_d.backBuffer, &g_d.backBufferView);
    D3D_REPORT(hr, "GR_D3D_Device->CreateRenderTargetView");
    if (Gpu_Failed(hr)) return;
    const GpuSwapChainDesc& swap = device.SwapChain();
    Render_DebugLog("Setting viewport to %d by %d\n\n", int(swap.width), int(swap.height));
    GpuViewport viewport;
    viewport.width = float(swap.width);
    viewport.height = float(swap.height);
    device.SetViewport(viewport);
    device.SetRenderTargets(g_d.backBufferView, 0);
    const float black[4] = {0, 0, 0, 1};
    device.ClearRenderTarget(g_d.backBufferView, black);
}

} // namespace

void Render_SetConsole(RenderConsole console) { g_console = console; }
void Render_SetMessageBox(RenderConsole box) { g_messageBox = box; }

void Render_ShowMessageBox(const char* text)
{
    if (g_messageBox != nullptr)
        g_messageBox(text);
    else
        Render_Log("%s\n", text);
}

void Render_Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLog(format, args);
    va_end(args);
}

void Render_DebugLog(const char* format, ...)
{
    if (!g_debugActivation) return;
    va_list args;
    va_start(args, format);
    VLog(format, args);
    va_end(args);
}

void Render_SetDebugActivation(bool on) { g_debugActivation = on; }
bool Render_DebugActivation() { return g_debugActivation; }

void Display_SetWindowStateQuery(DisplayWindowStateQuery query) { g_windowQuery = query; }

DisplayWindowState Display_WindowState()
{
    if (g_windowQuery != nullptr) return g_windowQuery();
    DisplayWindowState s;
    s.fullscreen = Window_Backend().IsFullscreen();
    s.focus = Window_Backend().IsActive();
    return s;
}

GpuDevice* GR_D3D_Device() { return g_d.device.get(); }
uint32_t GR_D3D_FeatureLevel() { return g_d.featureLevel; }
uint32_t GR_D3D_DeviceGeneration() { return g_d.generation; }
bool GR_D3D_DeviceReady() { return g_d.ready; }
void GR_D3D_SetDeviceReady(bool ready) { g_d.ready = ready; }
const GpuAdapterDesc& GR_D3D_AdapterDesc() { return g_d.adapter; }
bool GR_D3D_TearingSupported() { return g_d.tearingSupported; }
bool GR_D3D_ExclusiveActive() { return g_d.exclusiveActive; }
void GR_D3D_SetExclusiveActive(bool on) { g_d.exclusiveActive = on; }
int32_t GR_D3D_SwapChainWidth() { return g_d.swapWidth; }
int32_t GR_D3D_SwapChainHeight() { return g_d.swapHeight; }
uint32_t GR_D3D_ScreenFlags() { return g_d.requestedFlags; }
GpuId GR_D3D_BackBufferView() { return g_d.backBufferView; }
GpuId GR_D3D_BackBuffer() { return g_d.backBuffer; }
bool GR_D3D_TearingSwitch() { return g_d.tearingSwitch; }
bool GR_D3D_Vsync() { return g_d.vsync; }
void GR_D3D_SetVsync(bool on) { g_d.vsync = on; }

void GR_D3D_SetTearingSwitch(bool on)
{
    g_d.tearingSwitch = on;
    g_d.forceRecreate = true;
}

bool GR_D3D_CreateDevice()
{
    static const uint32_t kLevels[] = {kGpuLevel11_1, kGpuLevel11_0, kGpuLevel10_1, kGpuLevel10_0,
                                       kGpuLevel9_3,  kGpuLevel9_2,  kGpuLevel9_1};
    g_d.lostReported = false;
    GpuBackend& backend = Gpu_Backend();
    GpuResult hr = kGpuErrFail;
    GpuDriver used = GpuDriver::Hardware;
    for (GpuDriver driver : {GpuDriver::Hardware, GpuDriver::Software}) {
        hr = backend.CreateDevice(driver, kLevels, 7, &g_d.device);
        if (hr == kGpuErrInvalidArg) hr = backend.CreateDevice(driver, kLevels + 1, 6, &g_d.device);
        used = driver;
        if (!Gpu_Failed(hr) && g_d.device) break;
    }
    if (Gpu_Failed(hr) || !g_d.device) {
        g_d.device.reset();
        D3D_ReportFailure(Gpu_Failed(hr) ? hr : kGpuErrFail, "", __FILE__, __LINE__);
        return false;
    }
    g_d.featureLevel = g_d.device->FeatureLevel();
    ++g_d.generation;
    GR_UpdateMaxTextureSize();
    Render_Log(used == GpuDriver::Hardware ? "DirectX11: Using hardware device\n" : "DirectX11: Using warp device\n");
    return true;
}

bool SwapChain_NeedsRecreate(uint32_t flags)
{
    GpuDevice& device = *g_d.device;
    if (g_d.swapVsync != g_d.vsync) {
        Render_Log("VSync setting changed (was: %d, want: %d) - need to recreate swap chain\n", g_d.swapVsync,
                   g_d.vsync);
        return true;
    }
    if (g_d.swapFlags != flags) {
        Render_Log("Screen flags changed (was: 0x%08X, want: 0x%08X) - need to recreate swap chain\n", g_d.swapFlags,
                   flags);
        return true;
    }
    const bool exclusive = ExclusiveWanted();
    if (device.FullscreenState() != exclusive) {
        Render_Log("Fullscreen state changed (was: %d, want: %d) - need to recreate swap chain\n",
                   device.FullscreenState(), exclusive);
        return true;
    }
    const bool needLegacy = exclusive || (flags & kSingleBufferDiscard) != 0;
    if (needLegacy != g_d.swapLegacy) {
        Render_Log("Swapchain API type changed (was legacy: %d, need legacy: %d) - need to recreate swap chain\n",
                   g_d.swapLegacy, needLegacy);
        return true;
    }
    uint32_t output = 0;
    const GpuResult hr = device.ContainingOutput(&output);
    if (hr == kGpuErrNotCurrentlyAvailable) {
        Render_Log("Swap chain output not currently available (window spanning monitors?) - will recreate\n");
        return true;
    }
    if (Gpu_Failed(hr)) {
        Render_Log("Warning: GetContainingOutput failed with HRESULT 0x%08X\n", unsigned(hr));
        return false;
    }
    return g_d.swapMonitor != 0 && Gpu_WindowMonitor() != g_d.swapMonitor;
}

void CreateSwapChain(HWND window, int32_t width, int32_t height, uint32_t flags)
{
    if (!g_d.device) return;
    g_d.window = window;
    g_d.requestedFlags = flags;
    g_d.clientWidth = g_d.swapWidth = width;
    g_d.clientHeight = g_d.swapHeight = height;
    if (Window_Backend().IsMinimised()) {
        Render_DebugLog("Not recreating swapchain as current window is minimised\n");
        return;
    }
    if (width < 1 || height < 1) {
        Render_Log("Not recreating swapchain as requested dimensions (%d) by (%d) are invalid\n", width, height);
        return;
    }
    GpuDevice& device = *g_d.device;
    if (device.HasSwapChain()) {
        const bool recreate = SwapChain_NeedsRecreate(flags) || g_d.forceRecreate;
        g_d.forceRecreate = false;
        if (!recreate) {
            ResizeSwapChain(width, height, flags);
            if (!g_d.device || !g_d.device->HasSwapChain()) return;
            BindBackBuffer();
            Display_AfterSwapChain();
            return;
        }
        Render_DebugLog("Destroying swap chain for recreation\n");
        if (device.FullscreenState()) {
            Render_Log("Exiting fullscreen before destroying swap chain\n");
            device.SetFullscreenState(false);
        }
        ForgetSwapChain();
    }
    g_d.forceRecreate = false;
    if (!MakeSwapChain(window, width, height, flags)) return;
    BindBackBuffer();
    Display_AfterSwapChain();
}

void HandleDeviceLost(GpuResult hr)
{
    if (hr == kGpuErrDeviceRemoved || hr == kGpuErrDeviceReset) {
        GR_D3D_RecoverDevice();
    } else if (hr == kGpuErrInvalidCall) {
        Render_DebugLog("HandleDeviceLost calling to CreateSwapChain at size %d %d focus %d\n", g_d.swapWidth,
                        g_d.swapHeight, Display_WindowState().focus);
        CreateSwapChain(g_d.window, g_d.swapWidth, g_d.swapHeight, g_d.requestedFlags);
    } else if (hr != kGpuErrWasStillDrawing && Gpu_Failed(hr)) {
        D3D_ReportFailure(hr, "", __FILE__, __LINE__);
    }
}

// Everything made on the device goes before the device does.
static void ReleaseDeviceObjects()
{
    GR_FrameTarget_Release();
    VertexBuilder_ReleaseDeviceObjects();
    Shaders_ReleaseAll();
    StateManager_Release();
}

void GR_D3D_RecoverDevice()
{
    if (g_d.device) {
        ForgetSwapChain();
    }
    ReleaseDeviceObjects();
    g_d.device.reset();
    g_d.ready = false;
    if (!GR_D3D_CreateDevice()) return;
    CreateSwapChain(g_d.window, g_d.swapWidth, g_d.swapHeight, g_d.requestedFlags);
    VertexBuilder_CreateDeviceObjects();
    Shaders_RecreateAll();
    StateManager_SetAllDirty();
    // Surfaces lose their content with the device; other textures remake
    // themselves on their next use (their device generation is stale).
    GR_Surface_FreeAll();
    GR_Textures_RecreateDefaults();
    g_d.ready = true;
}

void GR_D3D_Shutdown()
{
    ReleaseDeviceObjects();
    if (g_d.device) {
        ForgetSwapChain();
    }
    g_d.device.reset();
    g_d.ready = false;
}

void GR_End()
{
    VertexBuffer_ReleaseAllGPUBuffers();
    GR_D3D_Shutdown();
}

void D3D_ReportFailure(GpuResult hr, const char* call, const char* path, int line)
{
    if (!Gpu_Failed(hr) || g_d.lostReported) return;
    const char* file = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') file = p + 1;
    char text[1024];
    const char* system = Gpu_ResultText(hr);
    if (system != nullptr)
        std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x - %s\n\nCall: %s at line %d in file %s",
                      unsigned(hr), system, call, line, file);
    else
        std::snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                      unsigned(hr), call, line, file);
    if (hr == kGpuErrDeviceRemoved) {
        g_d.lostReported = true;
        const GpuResult reason = g_d.device ? g_d.device->RemovedReason() : kGpuErrDeviceRemoved;
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, "\nDevice lost - reason: 0x%x\n", unsigned(reason));
        if (reason == kGpuErrDeviceRemoved) {
            Render_Log("%s", text);
            return;
        }
    }
    if (g_messageBox != nullptr)
        g_messageBox(text);
    else
        Render_Log("%s\n", text);
}

void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_d.device) return;
    VertexBuilder_Flush();
    g_d.viewport[0] = x;
    g_d.viewport[1] = y;
    g_d.viewport[2] = width;
    g_d.viewport[3] = height;
    GpuViewport viewport{float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    g_d.device->SetViewport(viewport);
    g_d.device->SetScissor(GpuRect{x, y, x + width, y + height});
}

void GR_GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    *x = g_d.viewport[0];
    *y = g_d.viewport[1];
    *width = g_d.viewport[2];
    *height = g_d.viewport[3];
}
