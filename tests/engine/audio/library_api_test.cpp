// The library's C interface for sound assets and instances, on a started library (the null
// device mixes in real time): tables and names, the edge rows of each call, voices and stealing,
// pitch and loop clipping, buffer sounds and sounds played to their end.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/audio_play_params.h"
#include "audio/dval_al.h"
#include "audio/dval_assets.h"
#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_emitters.h"
#include "audio/dval_groups.h"
#include "audio/dval_library_context.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"
#include "audio/dval_voices.h"
#include "audio_test_support.h"
#include "gamedata_writer_audio.h"

namespace {

// Lines the library logs from any of its threads.
struct LibraryLog {
    static inline std::mutex lock;
    static inline std::vector<std::pair<int32_t, std::string>> lines;
    LibraryLog()
    {
        std::lock_guard<std::mutex> hold(lock);
        lines.clear();
        static const DVAL_Logger kLogger{[](int32_t level, const char* text) {
            std::lock_guard<std::mutex> hold(lock);
            lines.emplace_back(level, text);
        }};
        DVAL_SetLogger(&kLogger);
    }
    ~LibraryLog() { DVAL_SetLogger(nullptr); }
    static std::vector<std::pair<int32_t, std::string>> Take()
    {
        std::lock_guard<std::mutex> hold(lock);
        auto out = lines;
        lines.clear();
        return out;
    }
    static bool Has(int32_t level, const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (auto& [l, t] : lines)
            if (l == level && t == text) return true;
        return false;
    }
};

bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An entry of group data as the data chunk holds it: a length, then the bytes.
std::vector<uint8_t> DataEntry(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(4 + bytes.size());
    const uint32_t length = uint32_t(bytes.size());
    std::memcpy(out.data(), &length, 4);
    if (!bytes.empty()) std::memcpy(out.data() + 4, bytes.data(), bytes.size());
    return out;
}

struct LibrarySound {
    const char* name;
    int32_t kind;
    std::vector<uint8_t> bytes; // empty: no data
    float duration;
};

// The library started over sounds of group 0, declared and attached the way the game data does.
class AudioLibraryApi : public ::testing::Test {
protected:
    void Start(const std::vector<LibrarySound>& sounds)
    {
        int32_t group = -1;
        ASSERT_EQ(DVAL_GroupCreate("audiogroup_default", "", &group), 0);
        entries.reserve(sounds.size());
        for (size_t i = 0; i < sounds.size(); ++i) {
            AudioAssetInfo info;
            info.name = sounds[i].name;
            info.storageKind = sounds[i].kind;
            info.indexInGroup = int32_t(i);
            info.duration = sounds[i].duration;
            int32_t slot = -1;
            ASSERT_EQ(DVAL_AddAsset(&info, &slot), 0);
            ASSERT_EQ(slot, int32_t(i));
            entries.push_back(DataEntry(sounds[i].bytes));
            if (!sounds[i].bytes.empty()) {
                ASSERT_EQ(DVAL_SetAssetData(0, int32_t(i), entries.back().data()), 0);
            }
        }
        ASSERT_EQ(DVAL_Init(), 0);
        started = true;
    }
    void TearDown() override
    {
        if (started) DVAL_Quit();
        Audio_GroupTable().Clear();
        Audio_ClearAssetTables();
    }
    static int32_t Play(int32_t sound, double priority = 0.0, double pitch = 1.0)
    {
        AudioPlayParams params;
        params.sound = sound;
        params.priority = priority;
        params.pitch = pitch;
        int32_t id = -2;
        EXPECT_EQ(DVAL_AudioPlay(&params, &id), 0);
        return id;
    }
    // Ticks until `count` sounds have ended; answers their records in order.
    static std::vector<SoundEndRecord> Ended(size_t count)
    {
        std::vector<SoundEndRecord> out;
        WaitFor([&] {
            DVAL_Tick();
            SoundEndRecord r{};
            while (DVAL_NextEndedSound(&r) == 0) out.push_back(r);
            return out.size() >= count;
        });
        return out;
    }
    static uint32_t SourceOfVoice(size_t voice) { return Audio_VoicePool().at(voice)->Source(); }

    ScopedDvalDefaults defaults;
    LibraryLog log;
    std::vector<std::vector<uint8_t>> entries;
    bool started = false;
};

std::vector<uint8_t> LongWav() { return MakeWavImage(22050, 1, 22050 * 10); }

TEST_F(AudioLibraryApi, NamesCountsAndIdsComeFromTheTables)
{
    Start({{"snd_a", 101, LongWav(), 10.0f},
           {"snd_a", 101, {}, -1.0f},
           {"unused", 104, {}, -1.0f},
           {"snd_b", 101, {}, -1.0f}});
    int32_t slot = -1;
    EXPECT_EQ(DVAL_AudioGetIdFromName("snd_a", &slot), 0);
    EXPECT_EQ(slot, 0) << "the first asset of a name keeps it";
    EXPECT_EQ(DVAL_AudioGetIdFromName("snd_b", &slot), 0);
    EXPECT_EQ(slot, 3);
    slot = 77;
    EXPECT_EQ(DVAL_AudioGetIdFromName("snd_none", &slot), 7);
    EXPECT_STREQ(DVAL_GetLastError(), "Name did not map to an existing audio asset\n");
    EXPECT_EQ(slot, 77) << "out values only on success";

    std::vector<uint8_t> pcm(1000);
    int32_t buffer = -1;
    ASSERT_EQ(DVAL_BufferSoundCreate(pcm.data(), 9, 2, 22050, 0, 1000, 1, &buffer), 0);
    int32_t count = 0;
    ASSERT_EQ(DVAL_AudioGetAssetCount(&count), 0);
    ASSERT_EQ(count, 4) << "the placeholder is left out";
    std::vector<int32_t> ids(static_cast<size_t>(count));
    ASSERT_EQ(DVAL_AudioGetIds(ids.data()), 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 3, 100000}));

    const char* name = "x";
    EXPECT_EQ(DVAL_AudioGetName(100000, &name), 0);
    EXPECT_EQ(name, nullptr) << "buffer sounds have no regular name";
    EXPECT_EQ(DVAL_AudioGetName(3, &name), 0);
    EXPECT_STREQ(name, "snd_b");
    EXPECT_EQ(DVAL_AudioGetName(3, nullptr), 3);
    EXPECT_STREQ(DVAL_GetLastError(), "A given parameter was nullptr\n");
}

TEST_F(AudioLibraryApi, EdgeRowsOfAssetAndInstanceCalls)
{
    Start({{"snd_two", 101, MakeWavImage(22050, 1, 44100), 2.0f}});
    uint32_t mask = 1234;
    EXPECT_EQ(DVAL_AudioGetListenerMask(0, &mask), 0);
    EXPECT_EQ(mask, 1234u) << "an asset id leaves the mask unwritten";

    float value = 9.0f;
    EXPECT_EQ(DVAL_AudioSetGain(0, -1.0f, 0), 0);
    DVAL_AudioGetGain(0, &value);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(DVAL_AudioSetGain(0, 0.5f, -5), 0);
    DVAL_AudioGetGain(0, &value);
    EXPECT_EQ(value, 0.5f) << "a negative time sets the value at once";

    EXPECT_EQ(DVAL_AudioSetPitch(0, 0.0f), 0);
    DVAL_AudioGetPitch(0, &value);
    EXPECT_EQ(value, 1.1754944e-38f);

    const struct {
        float seconds;
        int32_t code;
        float stored;
    } positions[] = {{1.5f, 0, 1.5f}, {2.0f, 7, 1.5f}, {3.0f, 7, 1.5f}, {-1.0f, 0, 0.0f}};
    for (const auto& row : positions) {
        EXPECT_EQ(DVAL_AudioSetPlaybackPosition(0, row.seconds), row.code) << row.seconds;
        DVAL_AudioGetPlaybackPosition(0, &value);
        EXPECT_EQ(value, row.stored) << row.seconds;
    }
    EXPECT_STREQ(DVAL_GetLastError(), "Audio playback position cannot be greater than its duration\n");

    EXPECT_EQ(DVAL_AudioStop(499999), 0) << "a missing instance is ignored by stop";
    EXPECT_EQ(DVAL_AudioPause(499999), 6);
    EXPECT_STREQ(DVAL_GetLastError(), "Index did not map to an existing sound instance\n");
    EXPECT_EQ(DVAL_AudioGetDuration(5, &value), 5);
    EXPECT_EQ(DVAL_AudioGetDuration(0, nullptr), 3);

    const int32_t first = Play(0);
    EXPECT_EQ(first, 400001);
    EXPECT_EQ(Play(0), 400002);
    mask = 0;
    EXPECT_EQ(DVAL_AudioGetListenerMask(first, &mask), 0);
    EXPECT_EQ(mask, 1u);
    int32_t asset = -1;
    EXPECT_EQ(DVAL_AudioGetAssetFromInstance(first, &asset), 0);
    EXPECT_EQ(asset, 0);
    EXPECT_EQ(DVAL_AudioGetAssetFromInstance(0, &asset), 6);
}

TEST_F(AudioLibraryApi, BufferSoundsCountWholeFramesAndReuseTheirSlot)
{
    Start({});
    std::vector<uint8_t> pcm(1001);
    int32_t id = -1;
    ASSERT_EQ(DVAL_BufferSoundCreate(pcm.data(), 4, 2, 22050, 0, 1000, 1, &id), 0);
    EXPECT_EQ(id, 100000);
    float duration = 0.0f;
    ASSERT_EQ(DVAL_AudioGetDuration(id, &duration), 0);
    EXPECT_EQ(duration, 250.0f / 22050.0f);
    int32_t script = -1;
    ASSERT_EQ(DVAL_BufferSoundFree(id, &script), 0);
    EXPECT_EQ(script, 4);
    EXPECT_EQ(DVAL_BufferSoundFree(id, &script), 5);
    EXPECT_STREQ(DVAL_GetLastError(), "Index did not map to an existing buffer sound\n");

    id = -1;
    EXPECT_EQ(DVAL_BufferSoundCreate(pcm.data(), 5, 2, 22050, 0, 1001, 1, &id), 1);
    EXPECT_STREQ(DVAL_GetLastError(), "Failed to buffer the given data\n");
    EXPECT_EQ(id, -1);
    ASSERT_EQ(DVAL_BufferSoundCreate(pcm.data(), 6, 2, 22050, 0, 1000, 1, &id), 0);
    EXPECT_EQ(id, 100000) << "the refused sound's slot is free again";
}

TEST_F(AudioLibraryApi, StealingTakesTheFirstLowestPriorityStrictlyBelowTheRequest)
{
    Start({{"snd_long", 101, LongWav(), 10.0f}});
    DVAL_EngineSetNumVoices(3);
    const int32_t a = Play(0, 5.0), b = Play(0, 3.0), c = Play(0, 3.0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    EXPECT_EQ(Play(0, 3.0), -1) << "nothing strictly below 3";
    const int32_t d = Play(0, 4.0);
    ASSERT_GT(d, 0);
    EXPECT_EQ(Audio_VoicePool().at(1)->instanceId, uint32_t(d)) << "the first voice of priority 3";
    bool exists = true;
    DVAL_AudioExists(b, &exists);
    EXPECT_FALSE(exists);
    DVAL_AudioExists(c, &exists);
    EXPECT_TRUE(exists);
    const std::vector<SoundEndRecord> ended = Ended(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].instanceId, b);
    EXPECT_EQ(ended[0].assetId, 0);
    EXPECT_EQ(ended[0].stopped, 1) << "a stolen voice's sound ends as stopped";
}

TEST_F(AudioLibraryApi, AStreamedVoiceIsTakenOnlyForAStreamedSound)
{
    Start({{"snd_pcm", 101, LongWav(), 10.0f}, {"snd_ogg", 102, OggToneImage(22050 * 5), 5.0f}});
    DVAL_EngineSetNumVoices(2);
    const int32_t streamed = Play(1, 1.0);
    const int32_t pcm = Play(0, 5.0);
    ASSERT_GT(streamed, 0);
    ASSERT_GT(pcm, 0);
    EXPECT_EQ(Audio_VoicePool().at(0)->streamed, 1);
    const int32_t louder = Play(0, 10.0);
    ASSERT_GT(louder, 0);
    EXPECT_EQ(Audio_VoicePool().at(1)->instanceId, uint32_t(louder)) << "the streamed voice of priority 1 stays";
    const int32_t another = Play(1, 10.0);
    ASSERT_GT(another, 0);
    EXPECT_EQ(Audio_VoicePool().at(0)->instanceId, uint32_t(another));
}

TEST_F(AudioLibraryApi, AFadingVoiceIsStolenFirstAndStopsOnlyOnce)
{
    Start({{"snd_long", 101, LongWav(), 10.0f}});
    DVAL_EngineSetNumVoices(2);
    const int32_t first = Play(0, 5.0);
    Play(0, 5.0);
    ASSERT_TRUE(WaitFor([&] {
        int32_t state = 0;
        dvalGetSourcei(SourceOfVoice(0), AL_SOURCE_STATE, &state);
        return uint32_t(state) == AL_PLAYING;
    }));
    ASSERT_EQ(DVAL_AudioStop(first), 0);
    AudioNoise* fading = Audio_VoicePool().at(0);
    EXPECT_EQ(fading->stopping, 1);
    EXPECT_EQ(fading->priority, -FLT_MAX);
    bool playing = true;
    DVAL_AudioIsPlaying(first, &playing);
    EXPECT_FALSE(playing) << "a fading sound is not found";
    Audio_StopSoundNoise(fading, false);
    EXPECT_EQ(fading->active, 1) << "a second fade does nothing";

    const int32_t next = Play(0, 0.0);
    ASSERT_GT(next, 0) << "priority 0 steals the fading voice only";
    EXPECT_EQ(fading->instanceId, uint32_t(next));
}

TEST_F(AudioLibraryApi, PitchIsClippedToTheLimitsOfItsKind)
{
    Start({{"snd_pcm", 101, LongWav(), 10.0f}, {"snd_ogg", 102, OggToneImage(22050 * 5), 5.0f}});
    DVAL_EngineSetNumVoices(1);
    const struct {
        int32_t sound;
        double pitch;
        float expected;
        bool warned;
        bool noted;
    } rows[] = {{0, 0.001, 0.00390625f, true, false},
                {0, 300.0, 256.0f, true, false},
                {1, 5.0, 4.0f, true, true},
                {1, 4.0, 4.0f, false, false}};
    for (const auto& row : rows) {
        LibraryLog::Take();
        ASSERT_GT(Play(row.sound, 1.0, row.pitch), 0);
        float pitch = 0.0f;
        dvalGetSourcef(SourceOfVoice(0), AL_PITCH, &pitch);
        EXPECT_EQ(pitch, row.expected) << row.pitch;
        char warning[96];
        std::snprintf(warning, sizeof warning, "Warning: Source pitch was clipped to %f\n", double(row.expected));
        EXPECT_EQ(LibraryLog::Has(3, warning), row.warned) << row.pitch;
        EXPECT_EQ(LibraryLog::Has(4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n"),
                  row.noted)
            << row.pitch;
        DVAL_AudioStopAll(true);
    }
}

TEST_F(AudioLibraryApi, LoopPointsOfAnAssetAreClippedWithTheirWarnings)
{
    Start({{"snd_ten", 101, {}, 10.0f}, {"snd_unknown", 101, {}, -1.0f}});
    const struct {
        bool end;
        double seconds;
        double stored;
        const char* warning;
    } rows[] = {
        {true, -2.0, 0.0,
         "Warning: Loop end (-2.000000) was clipped to 0.000000 as it cannot be less than the loop start (0.000000)\n"},
        {true, 12.0, 10.0,
         "Warning: Loop end (12.000000) was clipped to 10.000000 as it cannot be greater than the duration\n"},
        {true, 3.0, 3.0, nullptr},
        {false, 4.0, 3.0,
         "Warning: Loop start (4.000000) was clipped to 3.000000 as it cannot be greater than the loop end "
         "(3.000000)\n"},
        {false, -1.0, 0.0, "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n"},
    };
    for (const auto& row : rows) {
        LibraryLog::Take();
        ASSERT_EQ(row.end ? DVAL_LoopSetEnd(0, row.seconds) : DVAL_LoopSetStart(0, row.seconds), 0);
        double stored = -9.0;
        row.end ? DVAL_LoopGetEnd(0, &stored) : DVAL_LoopGetStart(0, &stored);
        EXPECT_EQ(stored, row.stored) << row.seconds;
        const auto lines = LibraryLog::Take();
        if (row.warning == nullptr) {
            EXPECT_TRUE(lines.empty()) << row.seconds;
        } else {
            ASSERT_EQ(lines.size(), 1u) << row.seconds;
            EXPECT_EQ(lines[0], std::make_pair(3, std::string(row.warning)));
        }
    }
    EXPECT_EQ(DVAL_LoopSetEnd(1, 2.0), 1);
    EXPECT_STREQ(DVAL_GetLastError(), "Audio asset did not have a valid duration\n");
    EXPECT_EQ(DVAL_LoopSetState(0, true), 6) << "loop state takes instance ids only";
}

TEST_F(AudioLibraryApi, StorageKindsPrepareTheirData)
{
    Start({{"snd_wav", 101, MakeWavImage(22050, 1, 100), 0.1f},
           {"snd_decoded", 103, OggToneImage(2205), 0.1f},
           {"snd_streamed", 102, OggToneImage(2205), 0.1f},
           {"snd_bad", 101, {1, 2, 3, 4}, 0.1f}});
    auto& assets = Audio_RegularAssets();
    EXPECT_GT(assets[0]->buffer, 0);
    EXPECT_GT(assets[1]->buffer, 0);
    EXPECT_TRUE(LibraryLog::Has(4, "Decoding snd_decoded...\n"));
    EXPECT_EQ(assets[2]->buffer, 0) << "decoded while playing: no buffer";
    EXPECT_NE(assets[2]->compressedData, nullptr);
    EXPECT_EQ(assets[3]->buffer, 0);
    EXPECT_TRUE(LibraryLog::Has(2, "Error: Failed to create AL buffer from file image\n"));
    EXPECT_EQ(Play(3), -1) << "no buffer, no start";
}

TEST_F(AudioLibraryApi, APcmAndAStreamedSoundPlayToTheirEndOnTheNullDevice)
{
    Start({{"snd_click", 101, MakeWavImage(22050, 1, 2205), 0.1f}, {"snd_tone", 102, OggToneImage(2205 * 3), 0.3f}});
    const int32_t click = Play(0);
    const int32_t tone = Play(1);
    ASSERT_GT(click, 0);
    ASSERT_GT(tone, 0);
    const std::vector<SoundEndRecord> ended = Ended(2);
    ASSERT_EQ(ended.size(), 2u);
    for (const SoundEndRecord& r : ended) {
        EXPECT_TRUE(r.instanceId == click || r.instanceId == tone) << r.instanceId;
        EXPECT_EQ(r.assetId, r.instanceId == click ? 0 : 1);
        EXPECT_EQ(r.stopped, 0) << "played to the end";
    }
    bool playing = true;
    DVAL_AudioIsPlaying(tone, &playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(Audio_VoicePool().at(0)->active, 0) << "the tick released the voice";
}

} // namespace

namespace {

TEST_F(AudioLibraryApi, AStreamThatFailsToDecodeStopsItsSoundAsStopped)
{
    Start({{"snd_broken", 102, std::vector<uint8_t>(64, 0x5A), 1.0f}});
    const int32_t id = Play(0);
    ASSERT_GT(id, 0) << "the stream is opened by its decoder";
    const std::vector<SoundEndRecord> ended = Ended(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].instanceId, id);
    EXPECT_EQ(ended[0].stopped, 1);
    bool logged = false;
    for (auto& [level, text] : LibraryLog::Take()) logged = logged || (level == 2 && text.rfind("Error: ", 0) == 0);
    EXPECT_TRUE(logged);
    EXPECT_EQ(Audio_VoicePool().at(0)->active, 0);
}

TEST_F(AudioLibraryApi, AnOutputChangeReopensTheDeviceAtTheNextTick)
{
    Start({{"snd_click", 101, MakeWavImage(22050, 1, 2205), 0.1f}});
    dvalcMarkOutputChanged();
    DVAL_Tick();
    EXPECT_EQ(dvalcExchangeOutputValid(), 1) << "the tick took the change";
    ASSERT_NE(dvalcGetCurrentContext()->GetDevice(), nullptr);
    const int32_t id = Play(0);
    const std::vector<SoundEndRecord> ended = Ended(1);
    ASSERT_EQ(ended.size(), 1u) << "the new device mixes";
    EXPECT_EQ(ended[0].instanceId, id);
    EXPECT_EQ(ended[0].stopped, 0);
    dvalcResetOutputFlags();
}

TEST_F(AudioLibraryApi, PlacedSoundsTakeTheDistanceModelOfTheFalloffModel)
{
    Start({{"snd_long", 101, LongWav(), 10.0f}});
    DVAL_EngineSetNumVoices(1);
    EXPECT_TRUE(LibraryLog::Has(4, "Setting audio channel count to 1\n"));
    const struct {
        int32_t model;
        int32_t code;
        int32_t distanceModel;
    } rows[] = {{3, 0, int32_t(AL_LINEAR_DISTANCE)}, {9, 7, int32_t(AL_LINEAR_DISTANCE)}, {0, 0, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(DVAL_EngineSetFalloffModel(row.model), row.code) << row.model;
        AudioPlayParams params;
        params.kind = PlayAt;
        params.sound = 0;
        params.falloffMax = 100.0f;
        int32_t id = -1;
        DVAL_AudioPlay(&params, &id);
        ASSERT_GT(id, 0);
        int32_t model = -5;
        dvalGetSourcei(SourceOfVoice(0), AL_DISTANCE_MODEL, &model);
        EXPECT_EQ(model, row.distanceModel) << row.model;
        DVAL_AudioStopAll(true);
    }
    EXPECT_STREQ(DVAL_GetLastError(), "Value does not map to an audio falloff model\n");
}

TEST_F(AudioLibraryApi, EmitterSlotsAreReusedWithTheirDefaults)
{
    Start({});
    int32_t a = -1, b = -1, c = -1;
    DVAL_EmitterCreate(&a);
    DVAL_EmitterCreate(&b);
    DVAL_EmitterCreate(&c);
    EXPECT_EQ(std::vector<int32_t>({a, b, c}), std::vector<int32_t>({0, 1, 2}));
    DVAL_EmitterSetFalloff(1, 5, 6, 7);
    DVAL_EmitterSetPitch(1, 3.0);
    ASSERT_EQ(DVAL_EmitterFree(1), 0);
    const struct {
        int32_t index;
        bool exists;
    } rows[] = {{-1, false}, {99, false}, {1, false}, {2, true}};
    for (const auto& row : rows) {
        bool exists = !row.exists;
        EXPECT_EQ(DVAL_EmitterExists(row.index, &exists), 0);
        EXPECT_EQ(exists, row.exists) << row.index;
    }
    float gain = 0.0f;
    EXPECT_EQ(DVAL_EmitterGetGain(1, &gain), 5);
    EXPECT_STREQ(DVAL_GetLastError(), "Index did not map to an existing audio emitter\n");
    int32_t again = -1;
    DVAL_EmitterCreate(&again);
    EXPECT_EQ(again, 1);
    AudioEmitter* e = Audio_FindEmitter(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->referenceDistance, 100.0f);
    EXPECT_EQ(e->maxDistance, 100000.0f);
    EXPECT_EQ(e->falloffFactor, 1.0f);
    EXPECT_EQ(e->pitch, 1.0f);
    EXPECT_EQ(e->listenerMask, 1u);
    int32_t bus = -1;
    EXPECT_EQ(DVAL_EmitterGetBus(1, &bus), 0);
    EXPECT_EQ(bus, 0) << "the main bus";
    EXPECT_EQ(DVAL_EmitterSetBus(7, 42), 5);
    EXPECT_STREQ(DVAL_GetLastError(), "Handle did not map to an existing audio bus\n") << "the bus is tested first";
    int32_t last = 0, slots = 0, live = 0;
    DVAL_EngineGetNumEmitters(&last, &slots, &live);
    EXPECT_EQ(std::vector<int32_t>({last, slots, live}), std::vector<int32_t>({2, 3, 3}));
}

TEST_F(AudioLibraryApi, SoundsOnAnEmitterFollowItAndStopWithIt)
{
    Start({{"snd_long", 101, LongWav(), 10.0f}});
    DVAL_EngineSetNumVoices(1);
    int32_t emitter = -1;
    DVAL_EmitterCreate(&emitter);
    DVAL_EmitterSetPosition(emitter, 10, 20, 30);
    AudioPlayParams params;
    params.kind = PlayOn;
    params.sound = 0;
    params.emitter = emitter;
    int32_t id = -1;
    DVAL_AudioPlay(&params, &id);
    ASSERT_GT(id, 0);
    AudioNoise* voice = Audio_VoicePool().at(0);
    EXPECT_EQ(voice->emitter, Audio_FindEmitter(emitter));

    DVAL_EmitterSetPosition(emitter, 1, 2, 3);
    DVAL_Tick();
    ALCcontext* context = dvalcGetCurrentContext();
    {
        DVAL_MutexLock lock(context->lock);
        const ALsource* s = context->FindSource(voice->Source());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<float>(s->position, s->position + 3), std::vector<float>({1, 2, 3}));
    }
    DVAL_EmitterSetGain(emitter, 0.5, 0);
    EXPECT_FLOAT_EQ(voice->GetEffectiveGain(), 0.5f) << "the emitter's gain is a factor of its sounds'";
    DVAL_EmitterSetGain(emitter, -2.0, -100);
    float gain = -1.0f;
    DVAL_EmitterGetGain(emitter, &gain);
    EXPECT_EQ(gain, 0.0f) << "a negative gain is 0, a negative time sets it at once";

    LibraryLog::Take();
    DVAL_EmitterSetPitch(emitter, 0.0);
    float pitch = -1.0f;
    DVAL_EmitterGetPitch(emitter, &pitch);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_TRUE(LibraryLog::Has(3, "Warning: Source pitch was clipped to 0.003906\n"));

    ASSERT_EQ(DVAL_EmitterFree(emitter), 0);
    EXPECT_EQ(voice->active, 0);
    EXPECT_EQ(voice->emitter, nullptr);
    const std::vector<SoundEndRecord> ended = Ended(1);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].stopped, 1);

    LibraryLog::Take();
    id = 0;
    DVAL_AudioPlay(&params, &id);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(LibraryLog::Has(2, "Error: No emitter found for index 0\n"));
}

TEST_F(AudioLibraryApi, AnEmittersVoicesMixIntoItsBusUntilTheBusGoes)
{
    Start({{"snd_long", 101, LongWav(), 10.0f}});
    int32_t emitter = -1, bus = -1;
    DVAL_EmitterCreate(&emitter);
    ASSERT_EQ(DVAL_BusCreate(&bus), 0);
    AudioPlayParams params;
    params.kind = PlayOn;
    params.sound = 0;
    params.emitter = emitter;
    int32_t id = -1;
    DVAL_AudioPlay(&params, &id);
    ASSERT_GT(id, 0);
    auto sourceBus = [] {
        ALCcontext* context = dvalcGetCurrentContext();
        DVAL_MutexLock lock(context->lock);
        return context->FindSource(SourceOfVoice(0))->bus;
    };
    EXPECT_EQ(sourceBus(), AudioMixer_Get()->MainBus());
    ASSERT_EQ(DVAL_EmitterSetBus(emitter, bus), 0);
    EXPECT_EQ(sourceBus(), AudioMixer_Get()->FindBus(bus));
    ASSERT_EQ(DVAL_BusFree(bus), 0);
    EXPECT_EQ(sourceBus(), AudioMixer_Get()->MainBus()) << "no source keeps a freed bus";
    int32_t busId = -1;
    DVAL_EmitterGetBus(emitter, &busId);
    EXPECT_EQ(busId, 0);
}

TEST_F(AudioLibraryApi, LoopPointsOfAnInstanceAreClippedOnItsVoice)
{
    Start({{"snd_ten", 101, LongWav(), 10.0f}});
    const int32_t id = Play(0);
    ASSERT_GT(id, 0);
    const struct {
        bool end;
        double seconds;
        double stored;
        const char* warning;
    } rows[] = {
        {false, -1.0, 0.0, "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n"},
        {true, 0.0, 0.0, nullptr},
        {true, -2.0, 0.0,
         "Warning: Loop end (-2.000000) was clipped to 0.000000 as it cannot be less than the loop start (0.000000)\n"},
        {true, 12.0, 10.0,
         "Warning: Loop end (12.000000) was clipped to 10.000000 as it cannot be greater than the duration\n"},
        {false, 11.0, 10.0,
         "Warning: Loop start (11.000000) was clipped to 10.000000 as it cannot be greater than the loop end "
         "(10.000000)\n"},
    };
    for (const auto& row : rows) {
        LibraryLog::Take();
        ASSERT_EQ(row.end ? DVAL_LoopSetEnd(id, row.seconds) : DVAL_LoopSetStart(id, row.seconds), 0);
        double stored = -9.0;
        row.end ? DVAL_LoopGetEnd(id, &stored) : DVAL_LoopGetStart(id, &stored);
        EXPECT_EQ(stored, row.stored) << row.seconds;
        const auto lines = LibraryLog::Take();
        if (row.warning == nullptr) {
            EXPECT_TRUE(lines.empty()) << row.seconds;
        } else {
            ASSERT_EQ(lines.size(), 1u) << row.seconds;
            EXPECT_EQ(lines[0], std::make_pair(3, std::string(row.warning)));
        }
    }
    double assetEnd = -1.0;
    DVAL_LoopGetEnd(0, &assetEnd);
    EXPECT_EQ(assetEnd, 0.0) << "the asset keeps its own loop end";
    bool looping = true;
    ASSERT_EQ(DVAL_LoopGetState(id, &looping), 0);
    EXPECT_FALSE(looping);
    ASSERT_EQ(DVAL_LoopSetState(id, true), 0);
    DVAL_LoopGetState(id, &looping);
    EXPECT_TRUE(looping);
    int32_t sourceLooping = 0;
    dvalGetSourcei(SourceOfVoice(0), AL_LOOPING, &sourceLooping);
    EXPECT_EQ(sourceLooping, 1);
}

// Slot 100000 would read as the first buffer sound's id: the table refuses to grow into it.
TEST(AudioLibraryTables, TheRegularTableStopsBeforeTheNextIdRange)
{
    ScopedDvalDefaults defaults;
    AudioAssetInfo info;
    info.name = "snd_many";
    int32_t slot = -1;
    for (int32_t i = 0; i < 100000; ++i) ASSERT_EQ(DVAL_AddAsset(&info, &slot), 0);
    EXPECT_EQ(slot, 99999);
    slot = -1;
    EXPECT_EQ(DVAL_AddAsset(&info, &slot), 1);
    EXPECT_STREQ(DVAL_GetLastError(), "Audio asset table is full\n");
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(Audio_GetAsset(100000), nullptr);
    Audio_ClearAssetTables();
}

} // namespace
