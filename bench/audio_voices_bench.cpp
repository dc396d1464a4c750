// Starting a sound on a full voice pool (the steal search over 128 voices, the stolen voice's stop)
// against starting it on a free voice and stopping it again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/audio_play_params.h"
#include "audio/dval_assets.h"
#include "audio/dval_groups.h"
#include "audio/dval_voices.h"
#include "gamedata_writer_audio.h"

namespace {

// The library started over one 10-second sound of group 0.
struct StartedLibrary {
    std::vector<uint8_t> entry;
    StartedLibrary()
    {
        const std::vector<uint8_t> wav = MakeWavImage(22050, 1, 22050 * 10);
        entry.resize(4 + wav.size());
        const uint32_t length = uint32_t(wav.size());
        std::memcpy(entry.data(), &length, 4);
        std::memcpy(entry.data() + 4, wav.data(), wav.size());
        int32_t id = 0;
        DVAL_GroupCreate("audiogroup_default", "", &id);
        AudioAssetInfo info;
        info.name = "snd_long";
        info.duration = 10.0f;
        DVAL_AddAsset(&info, &id);
        DVAL_SetAssetData(0, 0, entry.data());
        DVAL_Init();
    }
    ~StartedLibrary() { DVAL_Quit(); }
    static int32_t Play(double priority)
    {
        AudioPlayParams params;
        params.sound = 0;
        params.priority = priority;
        int32_t id = -1;
        DVAL_AudioPlay(&params, &id);
        return id;
    }
};

void BM_PlayOnAFreeVoice(benchmark::State& state)
{
    StartedLibrary library;
    for (int i = 0; i < 128; ++i) StartedLibrary::Play(5.0);
    DVAL_AudioStopAll(true);
    for (auto _ : state) {
        const int32_t id = StartedLibrary::Play(5.0);
        Audio_StopSoundNoise(Audio_FindNoise(id), true);
    }
}
BENCHMARK(BM_PlayOnAFreeVoice);

void BM_PlayOnAFullPoolStealsAVoice(benchmark::State& state)
{
    StartedLibrary library;
    for (int i = 0; i < 128; ++i) StartedLibrary::Play(5.0);
    double priority = 6.0;
    for (auto _ : state) {
        if (StartedLibrary::Play(priority) < 0) state.SkipWithError("no voice");
        priority += 1.0;
    }
}
BENCHMARK(BM_PlayOnAFullPoolStealsAVoice);

} // namespace
