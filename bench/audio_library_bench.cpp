// The audio library's base: a 10-second WAVE image into a core buffer against copying its bytes,
// and 1,000 running gain ramps advanced against a plain interpolation loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/dval_buffer.h"
#include "audio/dval_buffer_chunk.h"
#include "audio/dval_context.h"
#include "audio/dval_gain_ramp.h"

namespace {

std::vector<uint8_t> TenSecondWave()
{
    const uint32_t rate = 44100, channels = 2, bits = 16;
    const uint32_t dataSize = rate * 10 * channels * bits / 8;
    std::vector<uint8_t> image;
    auto u16 = [&](uint32_t v) {
        image.push_back(uint8_t(v));
        image.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto tag = [&](const char* t) { image.insert(image.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * bits / 8);
    u16(channels * bits / 8);
    u16(bits);
    tag("data");
    u32(dataSize);
    image.resize(image.size() + dataSize, 0x11);
    return image;
}

void BM_LoadWavIntoCoreBuffer(benchmark::State& state)
{
    const std::vector<uint8_t> image = TenSecondWave();
    ALCcontext* context = dvalcCreateContext(nullptr);
    dvalcMakeContextCurrent(context);
    for (auto _ : state) {
        uint32_t id = LoadWavFromMemory(image.data(), image.size());
        benchmark::DoNotOptimize(id);
        dvalDeleteBuffers(1, &id);
    }
    dvalcMakeContextCurrent(nullptr);
    dvalcDestroyContext(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_LoadWavIntoCoreBuffer);

// The baseline: a loader that copied the samples out of the image.
void BM_CopyWavBytes(benchmark::State& state)
{
    const std::vector<uint8_t> image = TenSecondWave();
    std::vector<uint8_t> copy(image.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.data(), image.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_CopyWavBytes);

constexpr int kRamps = 1000;

void BM_AdvanceRunningRamps(benchmark::State& state)
{
    std::vector<GainRamp> ramps(kRamps, GainRamp(1.0f));
    // Fades far longer than the run, so every ramp stays on the list.
    for (GainRamp& ramp : ramps) ramp.Set(0.0f, int64_t(1000) * 60 * 60 * 1000);
    for (auto _ : state) {
        GainRamp_AdvanceAll();
        benchmark::DoNotOptimize(ramps[kRamps - 1].Get());
    }
    for (GainRamp& ramp : ramps) GainRamp_Forget(&ramp);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRamps);
}
BENCHMARK(BM_AdvanceRunningRamps);

// The baseline: the same interpolation over a plain array with one clock reading per pass.
void BM_PlainRampLoop(benchmark::State& state)
{
    struct Plain {
        float current, start, change;
        int64_t startTime;
        float inverse;
    };
    std::vector<Plain> ramps(kRamps, Plain{1.0f, 1.0f, -1.0f, 0, 1.0f / 3.6e12f});
    int64_t now = 0;
    for (auto _ : state) {
        now += 16000000;
        for (Plain& r : ramps) {
            float t = float(now - r.startTime) * r.inverse;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            r.current = r.start + t * r.change;
        }
        benchmark::DoNotOptimize(ramps[kRamps - 1].current);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRamps);
}
BENCHMARK(BM_PlainRampLoop);

} // namespace
