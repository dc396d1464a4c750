// Mixing passes on a device driven by hand (no thread): resampling steps, loops, ends, streaming
// underruns, gains and routing, the output conversion and late starts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/dval_buffer.h"
#include "audio/dval_buffer_chunk.h"
#include "audio/dval_buffer_queue.h"
#include "audio/dval_device.h"
#include "audio/dval_mix.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"
#include "audio_test_support.h"

namespace {

class AudioMixPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mixer_SetLastMixTime(0);
        MixClock_Reset();
        dvalSetTickTime(0);
        AudioMixer_Create();
        SoundEndQueue_Create();
        UseDevice(AL_FORMAT_STEREO_FLOAT32, 48000);
    }
    void TearDown() override
    {
        SoundEndQueue_Free();
        AudioMixer_Free();
        Mixer_SetLastMixTime(0);
        MixClock_Reset();
        dvalSetTickTime(0);
    }
    void UseDevice(uint32_t format, int32_t rate)
    {
        device.format = format;
        device.frequency = rate;
        SetupPanning(&device);
        core.context->SetDevice(&device);
    }
    // A source playing `data` (kept alive by the fixture) with panning off, so every output
    // position gets the plain gain.
    template <typename T> uint32_t Play(std::vector<T> data, uint32_t format, int32_t rate, bool looping = false)
    {
        store.emplace_back(data.size() * sizeof(T));
        std::memcpy(store.back().data(), data.data(), store.back().size());
        uint32_t buffer = 0, source = 0;
        dvalGenBuffers(1, &buffer);
        dvalBufferData(buffer, format, store.back().data(), int32_t(store.back().size()), rate);
        dvalGenSources(1, &source);
        dvalSourcei(source, AL_BUFFER, int32_t(buffer));
        dvalSourcei(source, AL_SOURCE_PANNING_OFF, 1);
        dvalSourcei(source, AL_LOOPING, looping ? 1 : 0);
        dvalSourcePlay(source);
        return source;
    }
    // One pass into a float output of the device's channels; then the sources move.
    std::vector<float> Pass(int32_t frames, bool advance = true)
    {
        std::vector<float> out(size_t(frames) * size_t(device.outputChannels), -99.0f);
        MixDevice(&device, out.data(), frames, true);
        if (advance) AdvanceSources(&device, frames);
        return out;
    }
    ALsource* Source(uint32_t id) { return core.context->FindSource(id); }
    uint32_t State(uint32_t id)
    {
        int32_t v = 0;
        dvalGetSourcei(id, AL_SOURCE_STATE, &v);
        return uint32_t(v);
    }

    ScopedDvalDefaults defaults;
    ScopedDvalClock clock;
    ScopedCoreContext core;
    ALCdevice_struct device;
    std::vector<std::vector<uint8_t>> store;
};

TEST_F(AudioMixPass, StepIsPitchTimesRateRatioInQ14)
{
    const struct {
        float pitch;
        int32_t bufferRate, deviceRate;
        uint32_t step;
    } rows[] = {
        {1.0f, 48000, 48000, 16384}, {1.0f, 22050, 48000, 7526},  {2.0f, 48000, 48000, 32768},
        {0.5f, 44100, 44100, 8192},  {1.0f, 44100, 48000, 15052},
    };
    for (const auto& row : rows) {
        ALsource s;
        s.pitch = row.pitch;
        s.pitchFactor = 1.0f;
        ALbuffer b;
        b.frequency = row.bufferRate;
        device.frequency = row.deviceRate;
        EXPECT_EQ(MixStep(&s, &b, &device), row.step) << row.bufferRate << " on " << row.deviceRate;
    }
}

TEST_F(AudioMixPass, EqualRatesCopyFramesExactly)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 64; ++i) samples.push_back(int16_t(i * 300 - 9000));
    const uint32_t id = Play(samples, AL_FORMAT_MONO16, 48000);
    const std::vector<float> out = Pass(32);
    for (int f = 0; f < 32; ++f) {
        EXPECT_EQ(out[size_t(f) * 2], float(samples[size_t(f)]) / 32768.0f) << f;
        EXPECT_EQ(out[size_t(f) * 2 + 1], float(samples[size_t(f)]) / 32768.0f) << f;
    }
    EXPECT_EQ(Source(id)->positionInData, 32u);
    EXPECT_EQ(Source(id)->positionFraction, 0u);
    EXPECT_EQ(Pass(32)[0], float(samples[32]) / 32768.0f) << "the next pass goes on where this one stopped";
}

// Frames 0-7 hold 1..8; the loop runs from frame 2 to frame 6 (8 Hz buffer and device).
TEST_F(AudioMixPass, LoopEndWrapsAndInterpolatesWithTheLoopStart)
{
    UseDevice(AL_FORMAT_MONO_FLOAT32, 8);
    const uint32_t id = Play(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}, AL_FORMAT_MONO_FLOAT32, 8, true);
    dvalSourced(id, AL_LOOP_START_SECONDS, 0.25);
    dvalSourced(id, AL_LOOP_END_SECONDS, 0.75);
    const std::vector<float> out = Pass(12);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 3, 4, 5, 6, 3, 4}));
    EXPECT_EQ(Source(id)->positionInData, 4u) << "12 frames: (12 - 6) mod 4 + 2";

    // At half speed the frame between the last looped frame (6) and the loop start (3) is 4.5.
    dvalSourceForceStop(id);
    const uint32_t slow = Play(std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}, AL_FORMAT_MONO_FLOAT32, 8, true);
    dvalSourced(slow, AL_LOOP_START_SECONDS, 0.25);
    dvalSourced(slow, AL_LOOP_END_SECONDS, 0.75);
    dvalSourcef(slow, AL_PITCH, 0.5f);
    const std::vector<float> halfSpeed = Pass(12);
    EXPECT_EQ(halfSpeed, (std::vector<float>{1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 4.5f}));
}

// A static sound that runs out inside a pass is heard up to the frame before the one that ran
// off, stopped by the same pass's advance and reported to the sound-end queue.
TEST_F(AudioMixPass, AStaticSourceEndsInTheSamePass)
{
    const uint32_t id = Play(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, AL_FORMAT_STEREO_FLOAT32, 48000);
    SoundEndQueue_Get()->Started(id, 400001, 7);
    const std::vector<float> out = Pass(8);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[3], 0.5f);
    EXPECT_EQ(out[4], 0.0f) << "frame 2 ran off the end and is not mixed";
    EXPECT_EQ(out[15], 0.0f);
    EXPECT_EQ(State(id), AL_STOPPED);
    EXPECT_TRUE(core.context->stopped.empty()) << "handed to the sound-end queue";
    SoundEndQueue_Get()->Tick();
    SoundEndRecord record{};
    ASSERT_EQ(DVAL_NextEndedSound(&record), DVAL_OK);
    EXPECT_EQ(record.instanceId, 400001);
    EXPECT_EQ(record.stopped, 0);
}

// Two 100-frame chunks play across their boundary; when the queue runs dry while the decoder
// still works the source waits, and it stops once the stream has ended.
TEST_F(AudioMixPass, AStreamingSourceWaitsOnUnderrunAndStopsAtTheStreamEnd)
{
    BufferQueuePool pool(1);
    BufferQueue* q = pool.Acquire();
    uint32_t id = 0;
    dvalGenSources(1, &id);
    dvalSourcei(id, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
    dvalSourcei(id, AL_SOURCE_PANNING_OFF, 1);
    dvalSourcePointer(id, AL_SOURCE_STREAM_QUEUE, q);
    dvalSourcePlay(id);
    int16_t value = 0;
    for (int c = 0; c < 2; ++c) {
        BufferChunk* chunk = q->TakeEmpty();
        chunk->SetFormat(48000, 1, 2);
        for (int f = 0; f < 100; ++f, ++value) std::memcpy(chunk->WritePointer() + f * 2, &value, 2);
        chunk->Commit(200);
        q->Submit(chunk);
    }
    std::vector<float> out = Pass(160);
    for (int f = 0; f < 160; ++f) ASSERT_EQ(out[size_t(f) * 2], float(f) / 32768.0f) << f;
    EXPECT_EQ(Source(id)->positionInData, 60u);
    EXPECT_EQ(Source(id)->queued, 1) << "the first chunk was played and went back";

    out = Pass(160);
    EXPECT_EQ(out[0], 160.0f / 32768.0f);
    EXPECT_EQ(State(id), AL_WAITING) << "dry while the decoder still works";
    EXPECT_EQ(Source(id)->currentBuffer, nullptr);

    q->Release(StreamEnded);
    Pass(160);
    EXPECT_EQ(State(id), AL_STOPPED);
}

// Stereo on a mono device is 0.707 a channel; a gain change ramps both channels over the pass
// and ends at the routed target.
TEST_F(AudioMixPass, StereoOnMonoRampsBothChannels)
{
    UseDevice(AL_FORMAT_MONO_FLOAT32, 48000);
    const uint32_t id = Play(std::vector<float>(2 * 300, 0.5f), AL_FORMAT_STEREO_FLOAT32, 48000);
    dvalSourcef(id, AL_GAIN, 0.5f);
    std::vector<float> out = Pass(100);
    EXPECT_FLOAT_EQ(out[0], 2 * 0.707f * 0.5f * 0.5f) << "the first pass takes the target at once";
    EXPECT_FLOAT_EQ(out[99], 2 * 0.707f * 0.5f * 0.5f);

    dvalSourcef(id, AL_GAIN, 1.0f);
    out = Pass(100);
    EXPECT_FLOAT_EQ(out[0], 2 * 0.707f * 0.5f * 0.5f) << "both channels start from the last pass";
    EXPECT_NEAR(out[50], 2 * 0.707f * 0.5f * 0.75f, 1e-6);
    EXPECT_LT(out[99], 0.707f * 0.5f * 2);
    out = Pass(100);
    EXPECT_FLOAT_EQ(out[0], 2 * 0.707f * 0.5f);
    EXPECT_EQ(std::bit_cast<uint32_t>(ChannelRouteGain(&device, 2, 1, 1, 0)), 0x3F34FDF4u);
}

TEST_F(AudioMixPass, ARampEndsAtTheRoutedTarget)
{
    device.outputChannels = 1;
    const std::vector<float> source(2 * 8, 1.0f);
    std::vector<float> destination(8, 0.0f);
    float applied[9] = {0.5f};
    const float target[9] = {1.0f};
    MixChannels(&device, 2, source.data(), 1, destination.data(), applied, target, 4, 0, 8);
    for (int f = 4; f < 8; ++f) EXPECT_FLOAT_EQ(destination[size_t(f)], 2 * 0.707f) << f;
    EXPECT_EQ(applied[0], 1.0f);
}

TEST_F(AudioMixPass, StereoOn71GoesToLeftOrRightSpeakersAndTheCentre)
{
    UseDevice(0x1212, 48000);
    Play(std::vector<float>{1, 0, 1, 0, 1, 0}, AL_FORMAT_STEREO_FLOAT32, 48000);
    const std::vector<float> out = Pass(1);
    // FrontLeft, FrontRight, FrontCenter, LowFrequency, BackLeft, BackRight, SideLeft, SideRight
    EXPECT_EQ(out, (std::vector<float>{1, 0, 0.707f, 0, 1, 0, 0.5f, 0}));
}

// The core loads only mono and stereo buffers, so the 4-channel buffer is made by relabelling a
// loaded stereo one (same bytes, half the frames).
TEST_F(AudioMixPass, AFormatWithoutReaderIsReportedEveryPassAndStillAdvances)
{
    RecordingLogger log;
    const uint32_t id = Play(std::vector<int16_t>(4 * 100, 3000), AL_FORMAT_STEREO16, 48000);
    ALbuffer* quad = Source(id)->currentBuffer;
    quad->format = 0x1205;
    quad->length = quad->loopEnd = 100;
    const std::vector<float> first = Pass(10);
    Pass(10);
    const std::pair<int32_t, std::string> line{2, "no mixing function for 4 source channels 2 source bytes\n"};
    EXPECT_EQ(log.lines, (std::vector<std::pair<int32_t, std::string>>{line, line}));
    EXPECT_EQ(first[0], 0.0f) << "nothing of it is heard";
    EXPECT_EQ(Source(id)->positionInData, 20u);
}

TEST_F(AudioMixPass, SixteenBitOutputClampsAndTruncates)
{
    UseDevice(AL_FORMAT_MONO16, 48000);
    Play(std::vector<float>{1.5f, -1.5f, 0.99999f, 0.5f, -0.00002f, 0.0f}, AL_FORMAT_MONO_FLOAT32, 48000);
    std::vector<int16_t> out(5, 7);
    MixDevice(&device, out.data(), 5, true);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, 16384, 0}));
}

TEST_F(AudioMixPass, ASoundPlayedBetweenPassesStartsLateInTheNextBlock)
{
    const struct {
        int64_t playedMs;
        size_t silentFrames;
        uint32_t position;
    } rows[] = {{10, 480, 1120}, {40, 0, 1600}};
    for (const auto& row : rows) {
        const int64_t lastMix = 5000000000;
        Mixer_SetLastMixTime(lastMix);
        dvalSetTickTime(lastMix + row.playedMs * 1000000);
        const uint32_t id = Play(std::vector<int16_t>(4000, 16384), AL_FORMAT_MONO16, 48000);
        const std::vector<float> out = Pass(1600);
        size_t silent = 0;
        while (silent < 1600 && out[silent * 2] == 0.0f) ++silent;
        EXPECT_EQ(silent, row.silentFrames) << row.playedMs << " ms";
        EXPECT_EQ(out[3199], 0.5f);
        EXPECT_EQ(Source(id)->positionInData, row.position) << row.playedMs << " ms";
        dvalSourceForceStop(id);
    }
}

} // namespace
