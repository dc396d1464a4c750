// Output devices: channel layouts and panning rows, the null device in real time on an injected
// clock, and the SDL2 device on SDL's disk driver and on a driver that does not exist.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <thread>
#include <vector>

#include "audio/dval_buffer.h"
#include "audio/dval_device.h"
#include "audio/dval_mix.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"
#include "audio_test_support.h"

namespace {

TEST(AudioOutputLayout, PanningRowsAndChannelOrdersFollowTheFormat)
{
    const float half = std::sqrt(0.5f);
    {
        ALCdevice_struct stereo;
        stereo.format = AL_FORMAT_STEREO16;
        SetupPanning(&stereo);
        EXPECT_EQ(stereo.outputChannels, 2);
        EXPECT_EQ(stereo.channelOrder[0], FrontLeft);
        EXPECT_EQ(stereo.channelOrder[1], FrontRight);
        EXPECT_NEAR(stereo.panningTable[0][FrontLeft], half, 1e-6) << "straight ahead";
        EXPECT_NEAR(stereo.panningTable[0][FrontRight], half, 1e-6);
        EXPECT_NEAR(stereo.panningTable[128][FrontRight], 1.0, 1e-6) << "right";
        EXPECT_NEAR(stereo.panningTable[384][FrontLeft], 1.0, 1e-6) << "left";
        EXPECT_NEAR(stereo.panningTable[256][FrontLeft], half, 1e-6) << "behind, between the last and first";
        EXPECT_NEAR(stereo.panningTable[256][FrontRight], half, 1e-6);
    }
    {
        ALCdevice_struct surround;
        surround.format = 0x1212;
        SetupPanning(&surround);
        EXPECT_EQ(surround.outputChannels, 8);
        const int32_t order[8] = {FrontLeft, FrontRight, FrontCenter, LowFrequency,
                                  BackLeft,  BackRight,  SideLeft,    SideRight};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(surround.channelOrder[i], order[i]) << i;
        EXPECT_NEAR(surround.panningTable[0][FrontCenter], 1.0, 1e-6);
        EXPECT_NEAR(surround.panningTable[128][SideRight], 1.0, 1e-5);
        for (int k = 0; k < 512; ++k) ASSERT_EQ(surround.panningTable[k][LowFrequency], 0.0f) << k;
    }
    {
        ALCdevice_struct mono;
        mono.format = AL_FORMAT_MONO_FLOAT32;
        SetupPanning(&mono);
        EXPECT_EQ(mono.outputChannels, 1);
        EXPECT_EQ(mono.channelOrder[0], FrontCenter);
        for (int k = 0; k < 512; ++k) {
            ASSERT_EQ(mono.panningTable[k][FrontCenter], 1.0f) << k;
            ASSERT_EQ(mono.panningTable[k][FrontLeft], 0.0f) << k;
        }
    }
    {
        ALCdevice_struct quad;
        quad.format = 0x1205;
        SetupPanning(&quad);
        EXPECT_EQ(quad.outputChannels, 4);
        EXPECT_EQ(quad.channelOrder[2], BackLeft);
        EXPECT_EQ(quad.channelOrder[3], BackRight);
    }
}

TEST(AudioOutputLayout, OutputFormatCodesByChannelsAndSampleType)
{
    const struct {
        int32_t channels;
        uint32_t floatCode, int16Code;
    } rows[] = {{1, 0x10010, 0x1101},
                {2, 0x10011, 0x1103},
                {4, 0x1206, 0x1205},
                {6, 0x120C, 0x120B},
                {7, 0x120F, 0x120E},
                {8, 0x1212, 0x1211},
                {3, 0, 0},
                {5, 0, 0},
                {9, 0, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(DVAL_OutputFormatCode(row.channels, true), row.floatCode) << row.channels;
        EXPECT_EQ(DVAL_OutputFormatCode(row.channels, false), row.int16Code) << row.channels;
    }
}

TEST(AudioOutputLayout, DeviceQueries)
{
    RecordingLogger log;
    ALCdevice_struct device;
    EXPECT_STREQ(dvalcGetString(&device, 0x1005), "DVOpenAL Device");
    EXPECT_EQ(dvalcGetString(nullptr, 0x1005), nullptr);
    int32_t samples = -1;
    dvalcGetIntegerv(&device, 0x312, 1, &samples);
    EXPECT_EQ(samples, 0);
    dvalcGetIntegerv(&device, 0x1234, 1, &samples);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], (std::pair<int32_t, std::string>{1, "DVOpenAl dvalcGetIntegerv currently does not "
                                                                "support parameter 4660\n"}));
}

// Clears SDL_AUDIODRIVER (or sets it) while it lives.
struct ScopedAudioDriver {
    explicit ScopedAudioDriver(const char* driver)
    {
        if (driver != nullptr)
            setenv("SDL_AUDIODRIVER", driver, 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    ~ScopedAudioDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

class AudioOutputDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mixer_SetLastMixTime(0);
        MixClock_Reset();
        dvalSetTickTime(0);
        AudioMixer_Create();
        SoundEndQueue_Create();
    }
    void TearDown() override
    {
        SoundEndQueue_Free();
        AudioMixer_Free();
        Mixer_SetLastMixTime(0);
        MixClock_Reset();
    }
    uint32_t PlayMono16(const std::vector<int16_t>& samples, int32_t rate)
    {
        data = samples;
        uint32_t buffer = 0, source = 0;
        dvalGenBuffers(1, &buffer);
        dvalBufferData(buffer, AL_FORMAT_MONO16, data.data(), int32_t(data.size() * 2), rate);
        dvalGenSources(1, &source);
        dvalSourcei(source, AL_BUFFER, int32_t(buffer));
        dvalSourcei(source, AL_SOURCE_PANNING_OFF, 1);
        dvalSourcePlay(source);
        return source;
    }
    int32_t Get(uint32_t id, uint32_t param)
    {
        int32_t v = -1;
        dvalGetSourcei(id, param, &v);
        return v;
    }

    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
    std::vector<int16_t> data;
};

// The null device's clock: each 1 ms sleep moves it on until it reaches the limit; sleeps at the
// limit are counted and really sleep.
std::atomic<int64_t> g_nullNow{0};
std::atomic<int64_t> g_nullLimit{0};
std::atomic<int32_t> g_nullIdle{0};

void NullClockSleep(uint32_t ms)
{
    const int64_t step = int64_t(ms) * 1000000;
    if (g_nullNow.load() + step <= g_nullLimit.load()) {
        g_nullNow.fetch_add(step);
        return;
    }
    g_nullIdle.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Lets the clock run to `limit` and waits until the device thread has idled there twice.
bool RunNullClockTo(int64_t limit)
{
    g_nullIdle.store(0);
    g_nullLimit.store(limit);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_nullIdle.load() < 2 || g_nullNow.load() < limit) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(AudioOutputDevice, TheNullDeviceMixesThirtyBlocksASecondAndEndsSounds)
{
    ScopedAudioDriver noDriver(nullptr);
    const int64_t start = 1000000000;
    g_nullNow.store(start);
    g_nullLimit.store(start);
    DVAL_SetClock([] { return g_nullNow.load(); });
    static DVAL_ThreadOps ops = DVAL_GetThreadOps();
    ops.Sleep = NullClockSleep;
    DVAL_SetThreadOps(&ops);

    RecordingLogger log;
    ALCdevice_struct* device = dvalcOpenDevice(nullptr);
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    EXPECT_TRUE(log.lines.empty()) << "no output was asked for: no warnings";
    EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(device->frequency, 48000);
    core.context->SetDevice(device);

    const uint32_t id = PlayMono16(std::vector<int16_t>(96000, 1000), 48000); // two seconds
    SoundEndQueue_Get()->Started(id, 400001, 3);
    ASSERT_TRUE(RunNullClockTo(start + 1000000000));
    EXPECT_EQ(Get(id, AL_SAMPLE_OFFSET), 30 * 1600) << "30 blocks in the first second";
    EXPECT_EQ(Get(id, AL_SOURCE_STATE), int32_t(AL_PLAYING));

    ASSERT_TRUE(RunNullClockTo(start + 2000000000));
    EXPECT_EQ(Get(id, AL_SOURCE_STATE), int32_t(AL_STOPPED));
    dvalcCloseDevice(device);
    core.context->SetDevice(nullptr);
    DVAL_SetClock(nullptr);
    SoundEndQueue_Get()->Tick();
    SoundEndRecord record{};
    ASSERT_EQ(DVAL_NextEndedSound(&record), DVAL_OK);
    EXPECT_EQ(record.instanceId, 400001);
}

#ifdef KELVRIN_HAVE_SDL2
// SDL's disk driver writes what the device mixes to a file in the device format (float stereo
// at 48000 Hz as asked): the tone appears there sample for sample on both channels.
TEST_F(AudioOutputDevice, TheSdlDeviceWritesATestToneToTheDiskDriver)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kelvrin_disk_audio_" + std::to_string(getpid()) + ".raw");
    std::filesystem::remove(file);
    ScopedAudioDriver disk("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);

    RecordingLogger log;
    ALCdevice_struct* device = dvalcOpenDevice(nullptr);
    ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr) << (log.lines.empty() ? "" : log.lines[0].second);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(device->frequency, 48000);
    EXPECT_EQ(device->outputChannels, 2);
    core.context->SetDevice(device);

    std::vector<int16_t> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(12000.0 * std::cos(i * 2 * M_PI / 100)));
    PlayMono16(tone, 48000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           (!std::filesystem::exists(file) || std::filesystem::file_size(file) < 12000 * 8))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dvalcCloseDevice(device);
    core.context->SetDevice(nullptr);
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<float> samples;
    {
        std::ifstream raw(file, std::ios::binary);
        raw.seekg(0, std::ios::end);
        samples.resize(size_t(raw.tellg()) / sizeof(float));
        raw.seekg(0);
        raw.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    }
    std::filesystem::remove(file);
    size_t first = 0;
    while (first + 1 < samples.size() && samples[first] == 0.0f) first += 2;
    ASSERT_GE(samples.size(), first + 2 * 4000) << "the tone reached the file";
    for (size_t f = 0; f < 4000; ++f) {
        ASSERT_EQ(samples[first + 2 * f], float(tone[f]) / 32768.0f) << f;
        ASSERT_EQ(samples[first + 2 * f + 1], float(tone[f]) / 32768.0f) << f;
    }
}

TEST_F(AudioOutputDevice, AnUnknownDriverFallsBackToTheNullDeviceWithBothWarnings)
{
    ScopedAudioDriver unknown("no-such-driver");
    RecordingLogger log;
    ALCdevice_struct* device = dvalcOpenDevice(nullptr);
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
    dvalcCloseDevice(device);
    std::vector<std::string> warnings;
    for (const auto& [level, text] : log.lines)
        if (level == 3) warnings.push_back(text);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Warning: Could not initialize audio output device. Falling back to dummy device.\n",
                            "Note: No audio will be heard.\n"}));
    EXPECT_EQ(dvalGetError(), uint32_t(AL_NO_ERROR));
}
#endif

} // namespace
