// 10,000 filled circles a frame (precision 24: 72 vertices each) through
// GR_Draw_Circle and the vertex batch on the recording device, against a plain
// loop writing the same vertex bytes from the same tables and copying them.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gpu.h"
#include "render/draw_builtins.h"
#include "render/draw_shapes.h"
#include "render/gpu_device.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

namespace {

constexpr int kCircles = 10000;

void BM_FilledCirclesThroughTheBatch(benchmark::State& state)
{
    Gpu_Recording().Reset();
    Gpu_Recording().SetLogging(false);
    Gpu_SetBackend(&Gpu_Recording());
    GR_D3D_CreateDevice();
    VertexBuilder_CreateDeviceObjects();
    Draw_ResetState();
    for (auto _ : state) {
        for (int i = 0; i < kCircles; ++i) GR_Draw_Circle(float(i % 640), float(i / 640), 8.0f, false);
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    GR_D3D_Shutdown();
    Gpu_SetBackend(nullptr);
}
BENCHMARK(BM_FilledCirclesThroughTheBatch)->Unit(benchmark::kMicrosecond);

void BM_FilledCirclesPlainLoop(benchmark::State& state)
{
    Draw_ResetState();
    const int32_t p = GR_Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    std::vector<BatchVertex16> staging(size_t(kCircles) * size_t(3 * p)), buffer(staging.size());
    for (auto _ : state) {
        BatchVertex16* v = staging.data();
        for (int c = 0; c < kCircles; ++c) {
            const float cx = float(c % 640) + 1, cy = float(c / 640) + 1;
            for (int32_t i = 0; i < p; ++i) {
                *v++ = {cx, cy, 0, 0xFFFFFFFFu};
                *v++ = {cx + 8 * cs[i], cy + 8 * sn[i], 0, 0xFFFFFFFFu};
                *v++ = {cx + 8 * cs[i + 1], cy + 8 * sn[i + 1], 0, 0xFFFFFFFFu};
            }
        }
        std::copy(staging.begin(), staging.end(), buffer.begin());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FilledCirclesPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
