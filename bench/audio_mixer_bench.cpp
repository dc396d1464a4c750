// One mixing pass (MixDevice + AdvanceSources) of 1,024 frames with 1 to 128 looping voices of
// 16-bit stereo at 44100 Hz on a 48000 Hz float stereo device, against a plain loop that only
// resamples each voice linearly and adds it with one gain per channel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audio/dval_buffer.h"
#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_mix.h"
#include "audio/dval_mixer.h"
#include "audio/dval_source.h"

namespace {

constexpr int32_t kBlock = 1024;
constexpr int32_t kVoiceFrames = 44100 * 2;

std::vector<int16_t> NoiseStereo16()
{
    std::vector<int16_t> samples(size_t(kVoiceFrames) * 2);
    uint32_t x = 12345;
    for (int16_t& s : samples) {
        x = x * 1664525u + 1013904223u;
        s = int16_t(x >> 16);
    }
    return samples;
}

void BM_MixDevice(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    const std::vector<int16_t> samples = NoiseStereo16();
    auto* device = new ALCdevice_struct;
    device->format = AL_FORMAT_STEREO_FLOAT32;
    device->frequency = 48000;
    SetupPanning(device);
    ALCcontext* context = dvalcCreateContext(device);
    dvalcMakeContextCurrent(context);
    AudioMixer_Create();
    for (int32_t v = 0; v < voices; ++v) {
        uint32_t buffer = 0, source = 0;
        dvalGenBuffers(1, &buffer);
        dvalBufferData(buffer, AL_FORMAT_STEREO16, samples.data(), int32_t(samples.size() * 2), 44100);
        dvalGenSources(1, &source);
        dvalSourcei(source, AL_BUFFER, int32_t(buffer));
        dvalSourcei(source, AL_LOOPING, 1);
        dvalSource3f(source, AL_POSITION, float(v % 9) - 4.0f, 0.0f, -2.0f);
        dvalSourcePlay(source);
    }
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state) {
        MixDevice(device, out.data(), kBlock, true);
        AdvanceSources(device, kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * voices);
    AudioMixer_Free();
    dvalcMakeContextCurrent(nullptr);
    dvalcDestroyContext(context);
    delete device;
}
BENCHMARK(BM_MixDevice)->Arg(1)->Arg(16)->Arg(64)->Arg(128);

void BM_PlainResampleAdd(benchmark::State& state)
{
    const int32_t voices = int32_t(state.range(0));
    const std::vector<int16_t> samples = NoiseStereo16();
    std::vector<double> positions(size_t(voices), 0.0);
    std::vector<float> out(size_t(kBlock) * 2);
    const double step = 44100.0 / 48000.0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int32_t v = 0; v < voices; ++v) {
            double p = positions[size_t(v)];
            const float gl = 0.6f, gr = 0.4f;
            for (int32_t f = 0; f < kBlock; ++f) {
                const int32_t i = int32_t(p);
                const float t = float(p - i);
                const int32_t j = (i + 1) % kVoiceFrames;
                const float l = samples[size_t(i) * 2] * (1 - t) + samples[size_t(j) * 2] * t;
                const float r = samples[size_t(i) * 2 + 1] * (1 - t) + samples[size_t(j) * 2 + 1] * t;
                out[size_t(f) * 2] += gl * l / 32768.0f;
                out[size_t(f) * 2 + 1] += gr * r / 32768.0f;
                p += step;
                if (p >= kVoiceFrames) p -= kVoiceFrames;
            }
            positions[size_t(v)] = p;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * voices);
}
BENCHMARK(BM_PlainResampleAdd)->Arg(1)->Arg(16)->Arg(64)->Arg(128);

} // namespace
