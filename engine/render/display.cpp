// Graphics start-up, the display reset, frame begin and end with presentation, and the display queries (see display.h).
#include "render/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_timing.h"
#include "platform/runner_block.h"
#include "platform/window.h"
#include "render/builtin_shaders.h"
#include "render/frame_pacing.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/matrix.h"
#include "render/pixel_values.h"
#include "render/render_states.h"
#include "render/render_targets.h"
#include "render/shaders.h"
#include "render/state_objects.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/value.h"

int32_t DisplayAA = 0;
int32_t Display_SwapInterval = 0;
double Display_RefreshRate = 60.0;
// The headless display has no vertical blank to pace by: the frame sleeps instead.
bool Display_SwapIntervalOverride = true;
bool Display_FixedRateCopy = false;
int32_t Display_SpeedCopy = 60;
int32_t Display_TimingMethodCopy = 1;
double Display_CompositionRate = 0.0;
int64_t Display_PresentEnd = 0;
bool Display_PresentRestart = true;
bool Display_PresentDoNotWait = true;
int64_t Display_PresentWait = 0;
int64_t Display_PresentDuration = 0;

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
    bool inFrame = false;
    uint32_t presents = 0;
    uint32_t monitor = 0; // the monitor the window was last seen on
};

DisplayData g_s;

// Hooks the host installs; they outlive a display shut-down.
struct DisplayHooks {
    bool (*resetPending)() = nullptr;
    void (*requestReset)() = nullptr;
    float (*frequency)() = nullptr;
    DisplayTargets (*targets)() = nullptr;
};
DisplayHooks g_hooks;

FrameTarget g_frameTarget;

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
    DisplayAA = int32_t(g_s.multisampleSupport);
    GraphicsResetM();
    return true;
}

static void RebindAfterResize(GpuDevice& device);

// Fullscreen without an exclusive swap chain is a window covering the monitor
// it is on; the display size follows that monitor.
static void CoverMonitor()
{
    WindowBackend& backend = Window_Backend();
    if (backend.Handle() == nullptr || !Display_WindowState().fullscreen || GR_D3D_ExclusiveActive()) return;
    const DisplayRect monitor = Display_GetMonitorRect();
    int32_t x = 0, y = 0, width = 0, height = 0;
    backend.ClientOrigin(&x, &y);
    backend.ClientSize(&width, &height);
    if (x != monitor.x || y != monitor.y) backend.Move(monitor.x, monitor.y);
    if (width != monitor.width || height != monitor.height) backend.Resize(monitor.width, monitor.height);
    g_ActualDisplayWidth = monitor.width;
    g_ActualDisplayHeight = monitor.height;
}

void GraphicsResetM()
{
    Display_ResetWindowSize();
    CoverMonitor();
    int32_t width = 0, height = 0;
    ClientSize(&width, &height);
    CreateSwapChain(g_s.window, width, height, g_s.screenFlags);
    GR_SetScreenSize(width, height);
    if (GpuDevice* device = GR_D3D_Device()) {
        RebindAfterResize(*device);
        GR_SetViewport(0, 0, width, height);
    }
    FramePacing_RestoreVsyncTiming();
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

// Sets the cache for a clear by drawing: no culling, alpha test or blending;
// colour, depth and stencil written only as the flags ask.
static void SetClearDrawStates(uint32_t flags, uint32_t stencil)
{
    StateManager_SetRenderState(8, 0);
    StateManager_SetRenderState(5, 0);
    StateManager_SetRenderState(12, 0);
    StateManager_SetRenderState(24, (flags & 1) != 0 ? 15 : 0);
    const bool depth = (flags & 2) != 0;
    StateManager_SetRenderState(1, depth ? 1 : 0);
    if (depth) {
        StateManager_SetRenderState(9, 8); // always
        StateManager_SetRenderState(4, 1);
    }
    const bool stencilOn = (flags & 4) != 0;
    StateManager_SetRenderState(25, stencilOn ? 1 : 0);
    if (stencilOn) {
        StateManager_SetRenderState(29, 8); // always
        StateManager_SetRenderState(31, 0xFFFFFFFF);
        StateManager_SetRenderState(32, 0xFFFFFFFF);
        StateManager_SetRenderState(28, 3); // replace
        StateManager_SetRenderState(30, stencil);
    }
}

// A clip-space quad over the viewport: only the pixels inside it change.
static void ClearByDrawing(const DisplayTargets& targets, uint32_t colour, float depth, uint32_t stencil,
                           uint32_t flags)
{
    VertexBuilder_Flush();
    const Mat4 world = GR_Matrix_Get(MatrixKind::World), view = GR_Matrix_Get(MatrixKind::View),
               projection = GR_Matrix_Get(MatrixKind::Projection);
    const Mat4 identity;
    GR_Matrix_SetAll(&identity, &identity, &identity);
    StateManager_SaveState();
    SetClearDrawStates(flags, stencil);
    GpuDevice* device = GR_D3D_Device();
    // Several targets are drawn one at a time, each bound alone in a level of its own.
    const bool several = targets.count > 1;
    const bool pushed = several && GR_TargetStack_Push();
    const int32_t count = std::max(1, targets.count);
    for (int32_t i = 0; i < count; ++i) {
        if (several) device->SetRenderTargets(targets.colour[i], targets.depth);
        auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleStrip, nullptr, kFormatColour, 4));
        v[0] = BatchVertex16{-1, -1, depth, colour};
        v[1] = BatchVertex16{-1, 1, depth, colour};
        v[2] = BatchVertex16{1, -1, depth, colour};
        v[3] = BatchVertex16{1, 1, depth, colour};
        VertexBuilder_Flush();
    }
    if (pushed)
        GR_TargetStack_Pop();
    else if (several)
        GR_TargetStack_Bind();
    GR_Matrix_SetAll(&world, &view, &projection);
    StateManager_RestoreState();
}

void GR_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags)
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || flags == 0) return;
    const DisplayTargets targets = Display_CurrentTargets();
    int32_t x = 0, y = 0, width = 0, height = 0;
    GR_GetViewport(&x, &y, &width, &height);
    if (x != 0 || y != 0 || width != targets.width || height != targets.height)
        return ClearByDrawing(targets, colour, depth, stencil, flags);
    StateManager_SaveState();
    StateManager_SetRenderState(24, 15);
    if ((flags & 1) != 0) {
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        for (int32_t i = 0; i < targets.count; ++i) device->ClearRenderTarget(targets.colour[i], rgba);
    }
    if ((flags & 6) != 0 && targets.depth != 0) {
        const uint32_t which = ((flags & 2) != 0 ? kGpuClearDepth : 0) | ((flags & 4) != 0 ? kGpuClearStencil : 0);
        device->ClearDepthStencil(targets.depth, which, depth, uint8_t(stencil));
    }
    StateManager_RestoreState();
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

DisplayRect Display_GetMonitorRect()
{
    WindowBackend& backend = Window_Backend();
    int32_t x = 0, y = 0, width = 0, height = 0;
    backend.ClientOrigin(&x, &y);
    backend.ClientSize(&width, &height);
    const int64_t left = x, top = y, right = left + width, bottom = top + height;
    const DisplayRect* best = nullptr;
    int64_t bestOverlap = 0, bestGap = 0;
    const std::vector<DisplayRect> displays = backend.Displays();
    for (const DisplayRect& d : displays) {
        const int64_t dl = d.x, dt = d.y, dr = dl + d.width, db = dt + d.height;
        const int64_t overlap = std::max<int64_t>(0, std::min(right, dr) - std::max(left, dl)) *
                                std::max<int64_t>(0, std::min(bottom, db) - std::max(top, dt));
        const int64_t gx = std::max<int64_t>({0, dl - right, left - dr});
        const int64_t gy = std::max<int64_t>({0, dt - bottom, top - db});
        const int64_t gap = gx * gx + gy * gy;
        if (best == nullptr || overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && gap < bestGap)) {
            best = &d;
            bestOverlap = overlap;
            bestGap = gap;
        }
    }
    if (best != nullptr) return *best;
    DisplayRect screen;
    backend.ScreenSize(&screen.width, &screen.height);
    return screen;
}

// The backends report the cursor in client pixels; the screen point adds the client's origin.
static bool ScreenCursor(int32_t* x, int32_t* y)
{
    WindowBackend& backend = Window_Backend();
    int32_t cx = 0, cy = 0, ox = 0, oy = 0;
    if (!backend.CursorPos(&cx, &cy)) return false;
    backend.ClientOrigin(&ox, &oy);
    *x = ox + cx;
    *y = oy + cy;
    return true;
}

int32_t Display_GetMouseX()
{
    int32_t x = 0, y = 0;
    return ScreenCursor(&x, &y) ? x : 0;
}

int32_t Display_GetMouseY()
{
    int32_t x = 0, y = 0;
    return ScreenCursor(&x, &y) ? y : 0;
}

void Display_SetMouse(int32_t x, int32_t y)
{
    WindowBackend& backend = Window_Backend();
    if (backend.Handle() == nullptr || !Display_WindowState().focus) return;
    int32_t ox = 0, oy = 0;
    backend.ClientOrigin(&ox, &oy);
    backend.SetCursorPos(x - ox, y - oy);
}

void GR_Display_ApplyPendingSize()
{
    const DisplayWindowState state = Display_WindowState();
    if (state.fullscreen || GR_D3D_ExclusiveActive() || state.pendingWidth <= 0 || state.pendingHeight <= 0) return;
    WindowBackend& backend = Window_Backend();
    if (backend.Handle() == nullptr) return;
    int32_t x = 0, y = 0;
    backend.ClientOrigin(&x, &y);
    backend.Resize(state.pendingWidth, state.pendingHeight);
    int32_t nx = 0, ny = 0;
    backend.ClientOrigin(&nx, &ny);
    if (nx != x || ny != y) backend.Move(x, y);
    GR_SetScreenSize(state.pendingWidth, state.pendingHeight);
}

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
    // Surfaces are the device's: none outlives it (nor the application
    // surface's id, which the next start would otherwise take for its own).
    GR_Surface_FreeAll();
    GR_End();
    GR_TargetStack_Reset();
    FramePacing_Reset();
    const DisplayWindowSizeHook hook = g_s.windowSizeHook;
    const int64_t presented = g_s.presented;
    g_s = DisplayData();
    DisplayAA = 0;
    g_s.windowSizeHook = hook;
    g_s.presented = presented;
}

// ---- The frame target and the base level ----

const FrameTarget& Display_FrameTarget() { return g_frameTarget; }

bool GR_ReadScreenPixel(int32_t x, int32_t y, RValue* out)
{
    RValue_InitReal(out, 0.0);
    if (GR_D3D_Device() == nullptr || g_frameTarget.texture == 0) return false;
    if (x < 0 || y < 0 || x >= g_frameTarget.width || y >= g_frameTarget.height) return false;
    uint32_t format = 0;
    const std::vector<uint8_t> texel = GR_FrameTarget_ReadPixels(x, y, 1, 1, &format);
    if (texel.empty()) return false;
    return PixelToValue(out, texel.data(), int32_t(format)) == 0;
}

void GR_FrameTarget_Release() { g_frameTarget = FrameTarget(); }

// The texture table's frame target at the swap chain's size, made (again) when
// that changed; its device views are what the frame binds.
static bool EnsureFrameTarget(GpuDevice&)
{
    const int32_t width = GR_D3D_SwapChainWidth(), height = GR_D3D_SwapChainHeight();
    if (width <= 0 || height <= 0) {
        g_frameTarget = FrameTarget();
        return false;
    }
    GRTexture* colour = GR_FrameTarget();
    if (colour == nullptr || colour->width != width || colour->height != height || GR_FrameDepth() == nullptr)
        GR_FrameTarget_Recreate();
    colour = GR_FrameTarget();
    GRTexture* depth = GR_FrameDepth();
    if (colour != nullptr) GR_Texture_Ensure(colour, false, -1);
    if (depth != nullptr) GR_Texture_Ensure(depth, false, -1);
    if (colour == nullptr || colour->d3d == nullptr || colour->d3d->rtv == 0) {
        g_frameTarget = FrameTarget();
        return false;
    }
    FrameTarget t;
    t.texture = colour->d3d->texture;
    t.rtv = colour->d3d->rtv;
    if (depth != nullptr && depth->d3d != nullptr) t.depth = depth->d3d->texture, t.dsv = depth->d3d->dsv;
    t.width = width;
    t.height = height;
    g_frameTarget = t;
    return true;
}

// After the swap chain changed: a frame target in the base level follows the
// new size, and the stack's top level is bound again in place of the back
// buffer the swap chain bound.
static void RebindAfterResize(GpuDevice& device)
{
    GRTexture* frame = GR_FrameTarget();
    if (frame != nullptr && GR_TargetStack_Slot(0, 0) == frame) {
        if (EnsureFrameTarget(device))
            RenderTargetStack_SetBase(GR_FrameTarget(), GR_FrameDepth());
        else
            RenderTargetStack_SetBase(nullptr, nullptr);
    }
    GR_TargetStack_Bind();
}

void Display_SetTargetsQuery(DisplayTargets (*query)()) { g_hooks.targets = query; }

DisplayTargets Display_CurrentTargets()
{
    return g_hooks.targets != nullptr ? g_hooks.targets() : GR_TargetStack_CurrentTargets();
}

// ---- Frame begin and end ----

bool GR_Display_BeginFrame()
{
    GpuDevice* device = GR_D3D_Device();
    if (g_s.inFrame || device == nullptr) return false;
    GR_ResetTextureStages();
    // Without a frame target the frame is drawn into the back buffer directly.
    if (EnsureFrameTarget(*device))
        RenderTargetStack_SetBase(GR_FrameTarget(), GR_FrameDepth());
    else
        RenderTargetStack_SetBase(nullptr, nullptr);
    g_s.inFrame = true;
    return true;
}

void GR_Display_EndFrame()
{
    if (!g_s.inFrame) return;
    if (GR_D3D_Device() != nullptr) {
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    g_s.inFrame = false;
}

bool GR_InFrame() { return g_s.inFrame; }

bool GR_StartFrame()
{
    // The frame's timing sections run without a device too: they give `fps_real`.
    DebugTiming_ResetFrame();
    if (GR_D3D_Device() == nullptr) {
        DebugOverlay_BeginFrame();
        return false;
    }
    GR_Display_BeginFrame();
    DebugOverlay_BeginFrame();
    return true;
}

bool GR_EndFrame(bool present)
{
    DebugOverlay_Draw();
    if (GR_D3D_Device() == nullptr) {
        Display_PresentEnd = Timing_Time();
        return false;
    }
    GR_Display_EndFrame();
    if (present) {
        const int64_t start = Timing_Time();
        Flip();
        Display_PresentDuration = Timing_Time() - start - Display_PresentWait;
    } else {
        FramePacing_SleepWait();
        Display_PresentDuration = 0;
    }
    Display_PresentEnd = Timing_Time();
    return true;
}

// A level of the render-target stack with no colour target: the back buffer.
static bool PushBackBufferLevel(GpuDevice& device)
{
    if (!GR_TargetStack_Push()) {
        // Nine levels of surfaces left set: the back buffer is bound without a level.
        VertexBuilder_Flush();
        device.SetRenderTargets(GR_D3D_BackBufferView(), 0);
        return false;
    }
    GR_TargetStack_SetSlot(0, nullptr, nullptr); // slot 0 empties the depth slot too
    for (int32_t slot = 1; slot < kRenderTargetColourSlots; ++slot)
        if (GR_TargetStack_Slot(GR_TargetStack_Top(), slot) != nullptr) GR_TargetStack_SetSlot(slot, nullptr, nullptr);
    return true;
}

bool GR_CopyInPlaceOfPlainDraw(GRTexture* source, float x, float y, float width, float height, float z)
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || source == nullptr || source->d3d == nullptr || source->d3d->texture == 0 ||
        source->d3d->multisampled != 0 || Shader_GetCurrent() >= 0)
        return false;
    GRTexture* target = GR_TargetStack_Slot(GR_TargetStack_Top(), 0);
    GpuId destination = 0;
    int32_t tw = 0, th = 0;
    if (target != nullptr) {
        if (target->d3d == nullptr || target->d3d->multisampled != 0) return false;
        destination = target->d3d->texture, tw = target->width, th = target->height;
    } else if (device->HasSwapChain()) {
        destination = device->BackBuffer();
        tw = int32_t(device->SwapChain().width), th = int32_t(device->SwapChain().height);
    }
    if (destination == 0 || source->width != tw || source->height != th) return false;
    int32_t vx, vy, vw, vh, sx, sy, sw, sh;
    GR_GetViewport(&vx, &vy, &vw, &vh);
    GR_GetScissor(&sx, &sy, &sw, &sh);
    if (vx != 0 || vy != 0 || vw != tw || vh != th || sx > 0 || sy > 0 || sx + sw < tw || sy + sh < th) return false;
    // Every corner of the rectangle on the matching corner of the clip square.
    const Mat4& wvp = GR_Matrix_Get(MatrixKind::WorldViewProjection);
    const float corners[4][4] = {
        {x, y, -1, 1}, {x + width, y, 1, 1}, {x, y + height, -1, -1}, {x + width, y + height, 1, -1}};
    for (const auto& c : corners) {
        const float in[4] = {c[0], c[1], z, 1};
        float out[4];
        Mat4_TransformPoint(wvp, in, out);
        if (out[3] == 0 || std::fabs(out[0] / out[3] - c[2]) > 1e-5f || std::fabs(out[1] / out[3] - c[3]) > 1e-5f)
            return false;
    }
    RenderStateManager::ApplyDirty();
    if (!StateManager_WritesTexelsUnchanged()) return false;
    return device->CopyInPlaceOfPlainDraw(destination, source->d3d->texture);
}

void GR_BlitFrameTarget()
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || !device->HasSwapChain()) return;
    const int32_t width = GR_D3D_SwapChainWidth(), height = GR_D3D_SwapChainHeight();
    const bool pushed = PushBackBufferLevel(*device);
    const Mat4 world = GR_Matrix_Get(MatrixKind::World), view = GR_Matrix_Get(MatrixKind::View),
               projection = GR_Matrix_Get(MatrixKind::Projection);
    const Mat4 identity;
    GR_Matrix_SetAll(&identity, &identity, &identity);
    StateManager_SetRenderState(12, 0);
    StateManager_SaveState();
    StateManager_SetRenderState(24, 15);
    StateManager_SetRenderState(5, 0);
    StateManager_SetRenderState(8, 0);
    StateManager_SetRenderState(1, 0);
    GR_SetViewportAndScissor(0, 0, width, height);
    if (GRTexture* frame = GR_FrameTarget();
        frame != nullptr && g_frameTarget.texture != 0 && !GR_CopyInPlaceOfPlainDraw(frame, -1, 1, 2, -2, 0)) {
        // The batch binds the frame target to stage 0 when it draws the strip.
        auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleStrip, frame, kFormatTextured, 4));
        constexpr uint32_t kWhite = 0xFFFFFFFF;
        v[0] = BatchVertex24{0, 1, kWhite, -1, -1, 0};
        v[1] = BatchVertex24{0, 0, kWhite, -1, 1, 0};
        v[2] = BatchVertex24{1, 1, kWhite, 1, -1, 0};
        v[3] = BatchVertex24{1, 0, kWhite, 1, 1, 0};
        VertexBuilder_Flush();
    }
    GR_Matrix_SetAll(&world, &view, &projection);
    StateManager_RestoreState();
    StateManager_SetRenderState(12, 1);
    int32_t clientWidth = 0, clientHeight = 0;
    ClientSize(&clientWidth, &clientHeight);
    GR_SetViewportAndScissor(0, 0, clientWidth, clientHeight);
    if (pushed)
        GR_TargetStack_Pop();
    else
        GR_TargetStack_Bind();
}

// Tearing: no sync interval, the switch on, supported, and not exclusive fullscreen.
static uint32_t TearingFlag(uint32_t syncInterval)
{
    return syncInterval == 0 && GR_D3D_TearingSwitch() && GR_D3D_TearingSupported() && !GR_D3D_ExclusiveActive()
               ? kGpuPresentAllowTearing
               : 0;
}

void GR_Present()
{
    Display_PresentWait = 0;
    GpuDevice* device = GR_D3D_Device();
    if (Display_ResetRequested() || device == nullptr || !device->HasSwapChain()) return;
    const bool vsync = GR_D3D_Vsync();
    uint32_t flags =
        (Display_PresentRestart ? kGpuPresentRestart : 0) | (Display_PresentDoNotWait ? kGpuPresentDoNotWait : 0);
    uint32_t interval = vsync ? 1 : 0;
    const int32_t method = Display_TimingMethodCopy;
    GpuResult hr = kGpuOk;
    if (method == 2) {
        static bool reported = false;
        if (vsync && FramePacing_WaitOneVBlank()) {
            hr = device->Present(0, 0);
        } else {
            // Said once: without a vblank source it would be every frame.
            if (vsync && !reported) Render_Log("Failed to get containing output\n");
            reported = reported || vsync;
            hr = device->Present(0, TearingFlag(0));
        }
    } else if ((method != 1 && method != 3) || !FramePacing_VsyncTiming()) {
        hr = device->Present(interval, flags | TearingFlag(interval));
    } else {
        const int64_t start = Timing_Time();
        const bool notEarly = method == 3 ? FramePacing_VBlankWait() : FramePacing_SleepWait();
        Display_PresentWait = Timing_Time() - start;
        if (notEarly && Display_SwapInterval == 0) {
            interval = 0;
            static uint32_t overridden = 0;
            if (vsync && (++overridden & 4095) == 0)
                Render_Log("Sync overridden g_SyncInterval %d overflow %d g_AllowSoftVSync %d g_Sync %d\n",
                           Display_SwapInterval, notEarly ? 1 : 0, 1, vsync ? 1 : 0);
        }
        hr = device->Present(interval, flags | TearingFlag(interval));
    }
    ++g_s.presents;
    HandleDeviceLost(hr);
}

uint32_t GR_PresentCount() { return g_s.presents; }

bool Flip()
{
    GR_BlitFrameTarget();
    GR_Present();
    if (g_s.presented++ == 0) {
        Window_ShowFirstFrame();
        RunnerBlock_NoteFramePresented(); // a game_change parent may stop waiting
    }
    const uint32_t monitor = Gpu_WindowMonitor();
    if (g_s.monitor == 0) {
        g_s.monitor = monitor;
    } else if (monitor != g_s.monitor) {
        g_s.monitor = monitor;
        FramePacing_RestoreVsyncTiming();
        Display_RequestReset();
        Render_DebugLog("Flip() calling to reset in response to monitor change detection\n");
    }
    if (g_hooks.frequency != nullptr) {
        const float hz = g_hooks.frequency();
        if (hz > 0) Display_RefreshRate = hz;
    }
    return true;
}

void Display_SetResetRequestHooks(bool (*pending)(), void (*request)())
{
    g_hooks.resetPending = pending;
    g_hooks.requestReset = request;
}
bool Display_ResetRequested() { return g_hooks.resetPending != nullptr && g_hooks.resetPending(); }
void Display_RequestReset()
{
    if (g_hooks.requestReset != nullptr) g_hooks.requestReset();
}
void Display_SetFrequencyQuery(float (*query)()) { g_hooks.frequency = query; }
float Display_QueryFrequency() { return g_hooks.frequency != nullptr ? g_hooks.frequency() : 0.0f; }

bool Display_GetVsync() { return GR_D3D_Vsync(); }
void Display_SetVsync(bool on) { GR_D3D_SetVsync(on); }
int64_t Display_FrameStatisticsDelta() { return GR_GetMeasuredFrameTime(); }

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
