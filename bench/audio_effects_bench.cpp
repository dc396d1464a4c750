// The gain, bitcrusher and delay effects on a 1,024-frame stereo block against a plain multiply.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/dval_effects_basic.h"

namespace {

constexpr int32_t kFrames = 1024;
constexpr int32_t kChannels = 2;

std::vector<float> Block()
{
    std::vector<float> block(size_t(kFrames * kChannels));
    for (size_t i = 0; i < block.size(); ++i) block[i] = float(int(i % 200) - 100) / 100.0f;
    return block;
}

void RunEffect(benchmark::State& state, int32_t type, std::vector<double> params)
{
    const AudioDeviceFormat format = DeviceFormat_Make(kChannels, 48000);
    auto effect = AudioEffect::Create(type, params.data(), &format);
    std::vector<float> block = Block();
    for (auto _ : state) {
        effect->Process(block.data(), kChannels, kFrames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_GainEffect(benchmark::State& state) { RunEffect(state, Gain, {0, 0.9}); }
BENCHMARK(BM_GainEffect);
void BM_BitcrusherEffect(benchmark::State& state) { RunEffect(state, Bitcrusher, {0, 1, 20, 8, 0.8}); }
BENCHMARK(BM_BitcrusherEffect);
void BM_DelayEffect(benchmark::State& state) { RunEffect(state, Delay, {0, 0.2, 0.5, 0.35}); }
BENCHMARK(BM_DelayEffect);

// The baseline: every sample times a constant.
void BM_PlainMultiply(benchmark::State& state)
{
    std::vector<float> block = Block();
    for (auto _ : state) {
        for (float& s : block) s *= 0.9f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlainMultiply);

} // namespace
