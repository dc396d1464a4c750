#include "render/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/runner_block.h"
#include "platform/window.h"
#include "render/matrix.h"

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
    if (present && g_presented++ == 0) {
        Window_ShowFirstFrame();
        RunnerBlock_NoteFramePresented(); // a game_change parent may stop waiting
    }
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

// ---- Matrices ----

int32_t GR_YDirection = 1;
float GR_DrawDepth = 0;
GRProjectionState GR_Projection;
GRViewArea GR_ViewArea;

namespace {

Mat4 g_matrices[3] = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
                      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
                      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
MatrixObserver g_matrixObserver = nullptr;

void Store(int32_t kind, const Mat4& matrix)
{
    g_matrices[kind] = matrix;
    if (g_matrixObserver != nullptr) g_matrixObserver(kind, matrix);
}

} // namespace

void GR_SetMatrixObserver(MatrixObserver observer) { g_matrixObserver = observer; }

void GR_Matrix_SetAll(const Mat4* world, const Mat4* view, const Mat4* projection)
{
    VertexBuilder_Flush();
    if (view != nullptr) Store(0, *view);
    if (projection != nullptr) Store(1, *projection);
    if (world != nullptr) Store(2, *world);
}

void GR_Matrix_Set(int32_t kind, const Mat4& matrix)
{
    if (kind < 0 || kind > 2) return;
    VertexBuilder_Flush();
    Store(kind, matrix);
}

void GR_Matrix_Get(int32_t kind, Mat4* out)
{
    if (kind >= 0 && kind <= 2) *out = g_matrices[kind];
}

void GR_SetViewArea(const Mat4&, const Mat4& projection, const Mat4&, const Mat4& inverseViewProjection)
{
    // Clip-space corners taken back into the room give the area; a perspective camera sees the room.
    if (projection.m[11] != 0.0f) {
        GR_ViewArea = GRViewArea{};
        return;
    }
    const float* m = inverseViewProjection.m;
    float xs[4], ys[4];
    const float cx[4] = {-1, 1, 1, -1}, cy[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        xs[i] = cx[i] * m[0] + cy[i] * m[4] + m[12];
        ys[i] = cx[i] * m[1] + cy[i] * m[5] + m[13];
    }
    GR_ViewArea.left = *std::min_element(xs, xs + 4);
    GR_ViewArea.right = *std::max_element(xs, xs + 4);
    GR_ViewArea.top = *std::min_element(ys, ys + 4);
    GR_ViewArea.bottom = *std::max_element(ys, ys + 4);
    GR_ViewArea.angle = float(std::atan2(double(m[1]), double(m[0])) * 180.0 / 3.1415927);
}

// Surfaces do not keep a stack of cameras yet.
void GR_SurfaceStack_ForgetCamera(int32_t) {}

const DisplayAdapterInfo& Display_AdapterInfo()
{
    static const DisplayAdapterInfo kNoAdapter;
    return kNoAdapter;
}
void* Display_Device() { return nullptr; }
void* Display_DeviceContext() { return nullptr; }
void* Display_SwapChain() { return nullptr; }

const float* GR_MatrixTable(int32_t index) { return g_matrices[index >= 0 && index < 3 ? index : 0].m; }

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
