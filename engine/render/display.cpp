#include "render/display.h"

#include <vector>

#include "platform/clock.h"
#include "platform/window.h"

int32_t DisplayAA = 0;
int32_t Display_SwapInterval = 0;
double Display_RefreshRate = 60.0;
// The headless display has no vertical blank to pace by: the frame sleeps instead.
bool Display_SwapIntervalOverride = true;
bool Display_FixedRateCopy = false;
int32_t Display_SpeedCopy = 60;
int64_t Display_PresentEnd = 0;

namespace {
bool g_vsync = false;
int64_t g_presented = 0;
DisplayWindowSizeHook g_windowSizeHook = nullptr;
} // namespace

bool GR_StartFrame() { return true; }

void GR_EndFrame(bool present)
{
    VertexBuilder_Flush();
    if (present && g_presented++ == 0) Window_ShowFirstFrame();
    Display_PresentEnd = Timing_Time();
}

bool GR_Reset()
{
    Display_ResetWindowSize();
    return true;
}

void Display_ResetWindowSize()
{
    int32_t width = 0, height = 0;
    Window_Backend().ClientSize(&width, &height);
    if (g_windowSizeHook != nullptr) g_windowSizeHook(width, height);
}

void Display_SetWindowSizeHook(DisplayWindowSizeHook hook) { g_windowSizeHook = hook; }
bool Display_GetVsync() { return g_vsync; }
void Display_SetVsync(bool on) { g_vsync = on; }
int64_t Display_FrameStatisticsDelta() { return -1; }
void GR_Draw_Clear(uint32_t) {}
void Graphics_Release() {}
void* GR_D3D_Device() { return nullptr; }
int64_t Display_PresentedFrames() { return g_presented; }

const DisplayAdapterInfo& Display_AdapterInfo()
{
    static const DisplayAdapterInfo kNoAdapter;
    return kNoAdapter;
}
void* Display_Device() { return nullptr; }
void* Display_DeviceContext() { return nullptr; }
void* Display_SwapChain() { return nullptr; }

const float* GR_MatrixTable(int32_t index)
{
    static const float kMatrices[3][16] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    return kMatrices[index >= 0 && index < 3 ? index : 0];
}

namespace {

struct VertexBatch {
    int32_t kind = -1, texture = -1, vertexSize = 0, count = 0;
    std::vector<uint8_t> bytes;
};
VertexBatch g_batch;
VertexBatchSink g_sink = nullptr;

} // namespace

void* VertexBuilder_Begin(int32_t kind, int32_t texture, int32_t vertexSize, int32_t count)
{
    if (vertexSize <= 0 || count <= 0) return nullptr;
    if (g_batch.count > 0 && (kind != g_batch.kind || texture != g_batch.texture || vertexSize != g_batch.vertexSize))
        VertexBuilder_Flush();
    g_batch.kind = kind;
    g_batch.texture = texture;
    g_batch.vertexSize = vertexSize;
    const size_t start = g_batch.bytes.size();
    g_batch.bytes.resize(start + size_t(vertexSize) * size_t(count));
    g_batch.count += count;
    return g_batch.bytes.data() + start;
}

void VertexBuilder_Flush()
{
    if (g_batch.count > 0 && g_sink != nullptr)
        g_sink(g_batch.kind, g_batch.texture, g_batch.vertexSize, g_batch.bytes.data(), g_batch.count);
    g_batch.bytes.clear();
    g_batch.count = 0;
}

void VertexBuilder_SetSink(VertexBatchSink sink) { g_sink = sink; }
