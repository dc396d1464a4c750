// 10,000 sprite-sized quads a frame through the vertex batch (on the recording
// device, logging off) against a plain loop writing the same vertex bytes; and
// sprites drawn one flush each on the gl backend under EGL (each texture change
// ends a batch, as a room of different sprites does), in thousands of sprites
// per second of CPU time (sprites per millisecond).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gpu.h"
#include "render/builtin_shaders.h"
#include "render/gpu_device.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

namespace {

constexpr int kQuads = 10000;

void WriteQuad(BatchVertex24* v, float x, float y, uint32_t colour)
{
    const float xs[6] = {x, x + 32, x, x + 32, x + 32, x}, ys[6] = {y, y, y + 32, y, y + 32, y + 32};
    const float us[6] = {0, 1, 0, 1, 1, 0}, vs[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) v[i] = BatchVertex24{us[i], vs[i], colour, xs[i], ys[i], 0};
}

void BM_QuadsThroughTheBatch(benchmark::State& state)
{
    Gpu_Recording().Reset();
    Gpu_Recording().SetLogging(false);
    Gpu_SetBackend(&Gpu_Recording());
    GR_D3D_CreateDevice();
    VertexBuilder_CreateDeviceObjects();
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            auto* v =
                static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatTextured, 6));
            WriteQuad(v, float(i % 640), float(i / 640), 0xFFFFFFFFu);
        }
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    state.counters["draws/frame"] = double(VertexBuilder_BatchCount()) / double(state.iterations());
    GR_D3D_Shutdown();
    Gpu_SetBackend(nullptr);
}
BENCHMARK(BM_QuadsThroughTheBatch)->Unit(benchmark::kMicrosecond);

void BM_SpriteFlushesOnGL(benchmark::State& state)
{
    std::string why;
    if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) {
        state.SkipWithError(("EGL cannot start here: " + why).c_str());
        return;
    }
    Gpu_SetBackend(Gpu_GL());
    if (!GR_D3D_CreateDevice()) {
        state.SkipWithError("no gl device");
        Gpu_SetBackend(nullptr);
        return;
    }
    VertexBuilder_CreateDeviceObjects();
    // Two textures taken in turn: every sprite is a batch of its own.
    GRTexture* textures[2] = {GR_Texture_Create(32, 32, 0, kTexCreateTarget, kTexRGBA8),
                              GR_Texture_Create(32, 32, 0, kTexCreateTarget, kTexRGBA8)};
    const int sprites = int(state.range(0));
    int64_t drawn = 0;
    for (auto _ : state) {
        for (int i = 0; i < sprites; ++i) {
            auto* v = static_cast<BatchVertex24*>(
                VertexBuilder_Begin(kPrimitiveTriangleList, textures[i & 1], kFormatTextured, 6));
            WriteQuad(v, float(i % 640), float(i / 640), 0xFFFFFFFFu);
        }
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
        drawn += sprites;
    }
    GR_D3D_Device()->Flush();
    state.counters["ksprites"] = benchmark::Counter(double(drawn) / 1000.0, benchmark::Counter::kIsRate);
    for (GRTexture* t : textures) GR_Texture_Free(t);
    GR_D3D_Shutdown();
    Gpu_SetBackend(nullptr);
}
BENCHMARK(BM_SpriteFlushesOnGL)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_QuadsPlainLoop(benchmark::State& state)
{
    std::vector<BatchVertex24> staging(size_t(kQuads) * 6), buffer(size_t(kQuads) * 6);
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i)
            WriteQuad(&staging[size_t(i) * 6], float(i % 640), float(i / 640), 0xFFFFFFFFu);
        std::copy(staging.begin(), staging.end(), buffer.begin());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuadsPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
