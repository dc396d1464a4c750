// The per-mix gain computation of 128 positioned sources (distance model, cone, Doppler, panning)
// against a plain loop that only computes each source's inverse-distance gain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_source.h"

namespace {

constexpr int kSources = 128;

std::vector<ALsource> PlacedSources()
{
    std::vector<ALsource> sources(kSources);
    for (int i = 0; i < kSources; ++i) {
        ALsource& s = sources[size_t(i)];
        const float angle = float(i) * 0.37f;
        s.position[0] = 40.0f * std::cos(angle);
        s.position[1] = float(i % 5);
        s.position[2] = 40.0f * std::sin(angle);
        s.velocity[0] = float(i % 7) - 3.0f;
        s.direction[2] = 1.0f;
        s.coneInnerAngle = 90.0f;
        s.coneOuterAngle = 180.0f;
        s.coneOuterGain = 0.5f;
    }
    return sources;
}

void BM_CalcMixParams(benchmark::State& state)
{
    ALCcontext* context = dvalcCreateContext(nullptr);
    auto* device = new ALCdevice_struct;
    for (int r = 0; r < 512; ++r) device->panningTable[r][0] = device->panningTable[r][1] = 0.5f;
    const std::vector<ALsource> sources = PlacedSources();
    MixGains out{};
    for (auto _ : state) {
        for (const ALsource& s : sources) {
            s.CalcMixParams(context, device, 0.8f, &out, true);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSources);
    delete device;
    dvalcDestroyContext(context);
}
BENCHMARK(BM_CalcMixParams);

void BM_PlainDistanceLoop(benchmark::State& state)
{
    const std::vector<ALsource> sources = PlacedSources();
    float gains[kSources];
    for (auto _ : state) {
        for (int i = 0; i < kSources; ++i) {
            const float* p = sources[size_t(i)].position;
            const float d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            gains[i] = 0.8f / (1.0f + (std::max(d, 1.0f) - 1.0f));
        }
        benchmark::DoNotOptimize(gains);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSources);
}
BENCHMARK(BM_PlainDistanceLoop);

} // namespace
