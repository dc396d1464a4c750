// Buses and effect instances through the library interface, the bus graph and the mix clock.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "audio/dval_device.h"
#include "audio/dval_emitters.h"
#include "audio/dval_mixer.h"
#include "audio_test_support.h"

namespace {

class AudioBuses : public ::testing::Test {
protected:
    void SetUp() override
    {
        mixer = AudioMixer_Create();
        for (int32_t& e : emitters) DVAL_EmitterCreate(&e);
        for (int32_t e : emitters) mixer->ForgetEmitter(Audio_FindEmitter(e));
    }
    void TearDown() override
    {
        Audio_ClearEmitters();
        AudioMixer_Free();
    }
    int32_t NewBus()
    {
        int32_t id = -1;
        EXPECT_EQ(DVAL_BusCreate(&id), 0);
        return id;
    }
    int32_t NewEffect(int32_t type, std::vector<double> params)
    {
        int32_t id = -1;
        EXPECT_EQ(DVAL_EffectCreate(type, params.data(), &id), 0);
        return id;
    }
    // Emitters off every bus list until a test routes them.
    AudioEmitter* Emitter(int k) { return Audio_FindEmitter(emitters[k]); }

    ScopedDvalDefaults defaults;
    AudioMixer* mixer = nullptr;
    int32_t emitters[4] = {};
};

TEST(AudioBusesWithoutMixer, CallsAnswerNotInitialisedButTheMainBusIsNeverFreed)
{
    ASSERT_EQ(AudioMixer_Get(), nullptr);
    int32_t id = 0;
    EXPECT_EQ(DVAL_BusFree(0), 4);
    EXPECT_STREQ(DVAL_GetLastError(), "Cannot free main audio bus\n");
    EXPECT_EQ(DVAL_BusFree(3), 0) << "no mixer: nothing to free";
    EXPECT_EQ(DVAL_BusCreate(&id), 2);
    EXPECT_STREQ(DVAL_GetLastError(), "Audio mixer has not been initialised\n");
    EXPECT_EQ(DVAL_BusCreate(nullptr), 3);
    EXPECT_EQ(DVAL_EffectFree(5), 0);
    EXPECT_EQ(DVAL_EffectSetParameter(5, 0, 1), 2);
    double linear = 0;
    EXPECT_EQ(DVAL_DbToLin(-6, &linear), 0);
    EXPECT_DOUBLE_EQ(linear, 0.5011872336272722);
    EXPECT_EQ(DVAL_DbToLin(0, &linear), 0);
    EXPECT_EQ(linear, 1.0);
    EXPECT_EQ(DVAL_DbToLin(0, nullptr), 3);
    int32_t rate = 0;
    EXPECT_EQ(DVAL_DeviceGetSampleRate(&rate), 2);
    EXPECT_STREQ(DVAL_GetLastError(), "Audio output device has not been initialised\n");
}

TEST_F(AudioBuses, BusIdsCountUpFromTheMainBusAndAreNeverReused)
{
    EXPECT_EQ(mixer->MainBus()->Id(), 0);
    const int32_t first = AudioEffect_PeekNextId();
    EXPECT_EQ(NewBus(), 1);
    EXPECT_EQ(AudioEffect_PeekNextId(), first + 1) << "the gain stage takes an effect id";
    EXPECT_EQ(DVAL_BusFree(1), 0);
    EXPECT_EQ(NewBus(), 2);
    EXPECT_EQ(DVAL_BusFree(1), 5);
    EXPECT_STREQ(DVAL_GetLastError(), "Handle did not map to an existing audio bus\n");
}

TEST_F(AudioBuses, SlotCallsAnswerTheirCodes)
{
    const int32_t bus = NewBus();
    const int32_t gain = NewEffect(Gain, {0, 0.5});
    int32_t out = 0;
    double value = 0;
    const struct {
        const char* what;
        std::function<int32_t()> call;
        int32_t code;
        const char* text; // null: not checked
    } rows[] = {
        {"set slot 2", [&] { return DVAL_BusSetEffect(bus, 2, gain); }, 0, nullptr},
        {"set slot 9 is ignored", [&] { return DVAL_BusSetEffect(bus, 9, gain); }, 0, nullptr},
        {"set on no bus", [&] { return DVAL_BusSetEffect(77, 0, gain); }, 5, nullptr},
        {"set no effect", [&] { return DVAL_BusSetEffect(bus, 0, 9999); }, 5,
         "Handle did not map to an existing audio effect\n"},
        {"get slot 9", [&] { return DVAL_BusGetEffect(bus, 9, &out); }, 0, nullptr},
        {"get null out", [&] { return DVAL_BusGetEffect(bus, 0, nullptr); }, 3, nullptr},
        {"clear slot 8", [&] { return DVAL_BusClearEffect(bus, 8); }, 7,
         "Attempted to clear a non-existent effect slot\n"},
        {"clear slot -1", [&] { return DVAL_BusClearEffect(bus, -1); }, 4, "Attempted to clear an empty bus slot\n"},
        {"clear on no bus", [&] { return DVAL_BusClearEffect(77, 0); }, 5, nullptr},
        {"clear emitters of main", [&] { return DVAL_BusClearEmitters(0); }, 4,
         "Cannot clear emitters on the main audio bus\n"},
        {"get parameter 2", [&] { return DVAL_BusGetParameter(bus, 2, &value); }, 4,
         "Attempted to get unknown bus parameter\n"},
        {"set parameter 2", [&] { return DVAL_BusSetParameter(bus, 2, 1); }, 4,
         "Attempted to set unknown bus parameter\n"},
        {"effect type 12", [&] { return DVAL_EffectCreate(12, nullptr, &out); }, 7, nullptr},
        {"parameter of no effect", [&] { return DVAL_EffectSetParameter(9999, 0, 1); }, 5, nullptr},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.call(), row.code) << row.what;
        if (row.text != nullptr) {
            EXPECT_STREQ(DVAL_GetLastError(), row.text) << row.what;
        }
    }
    EXPECT_EQ(DVAL_BusGetEffect(bus, 9, &out), 0);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(DVAL_BusGetEffect(bus, 2, &out), 0);
    EXPECT_EQ(out, gain);
    EXPECT_EQ(DVAL_BusClearEffect(bus, 2), 0);
    EXPECT_EQ(DVAL_BusClearEffect(bus, 2), 4) << "a second clear finds the slot empty";
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(mixer->FindBus(bus)->GetSlot(slot), nullptr);
}

TEST_F(AudioBuses, BusParametersRoundAndClamp)
{
    const int32_t bus = NewBus();
    const struct {
        int32_t index;
        double value, stored;
    } rows[] = {
        {1, -3, 0},    {1, 0.1, double(0.1f)},
        {1, NAN, 0},   {1, 1e300, DBL_MAX}, // rounds to an infinite float
        {1, 2.5, 2.5}, {0, 0.5, 1},
        {0, NAN, 1},   {0, 0, 0},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(DVAL_BusSetParameter(bus, row.index, row.value), 0);
        double read = -1;
        ASSERT_EQ(DVAL_BusGetParameter(bus, row.index, &read), 0);
        EXPECT_EQ(read, row.stored) << row.index << " " << row.value;
    }
}

// An effect freed from the table keeps playing in its slot but can no longer be addressed, and
// format changes no longer reach it.
TEST_F(AudioBuses, AFreedEffectKeepsPlayingInItsSlot)
{
    const int32_t bus = NewBus();
    const int32_t gain = NewEffect(Gain, {0, 0.5});
    const int32_t delay = NewEffect(Delay, {0, 0.1, 0, 1});
    ASSERT_EQ(DVAL_BusSetEffect(bus, 2, gain), 0);
    ASSERT_EQ(DVAL_BusSetEffect(bus, 3, delay), 0);
    auto delayEffect = std::static_pointer_cast<DelayEffect>(mixer->FindEffect(delay));
    EXPECT_EQ(DVAL_EffectFree(gain), 0);
    EXPECT_EQ(DVAL_EffectFree(delay), 0);
    EXPECT_EQ(DVAL_EffectSetParameter(gain, 1, 1.0), 5);
    const AudioDeviceFormat format = DeviceFormat_Make(2, 1000);
    mixer->BroadcastDeviceFormat(&format);
    EXPECT_EQ(delayEffect->Line().Frames(), 1) << "sized for no device; the erased delay hears of no format";

    mixer->RouteEmitter(Emitter(0), mixer->FindBus(bus));
    mixer->PrepareBuffers(2, 2, 4);
    mixer->FindBus(bus)->MixBuffer().SetSample(0, 0, 1.0f);
    std::vector<float> out(8, 0.0f);
    mixer->MixBuses(out.data(), 2, 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "the delay in slot 3 holds the frame back";
    EXPECT_EQ(delayEffect.use_count(), 2) << "the slot and this test hold it";
}

TEST_F(AudioBuses, EQSubEffectsAreWeakAndOnlyForEQs)
{
    const int32_t eq = NewEffect(EQ, {0});
    const int32_t band = NewEffect(LPF2, {0});
    const int32_t gain = NewEffect(Gain, {0, 1});
    EXPECT_EQ(DVAL_EQEffectSetSubEffect(eq, 0, band), 0);
    auto* eqEffect = static_cast<EQEffect*>(mixer->FindEffect(eq).get());
    EXPECT_EQ(eqEffect->GetSubEffect(0)->Id(), band);
    EXPECT_EQ(DVAL_EQEffectSetSubEffect(eq, 8, band), 5);
    EXPECT_EQ(DVAL_EQEffectSetSubEffect(eq, -1, band), 5);
    EXPECT_EQ(DVAL_EQEffectSetSubEffect(gain, 0, band), 7) << "not an EQ";
    EXPECT_EQ(DVAL_EQEffectSetSubEffect(4242, 0, band), 5);
    EXPECT_EQ(DVAL_EQEffectSetSubEffect(eq, 1, 4242), 0) << "a band that names nothing is stored empty";
    EXPECT_EQ(eqEffect->GetSubEffect(1), nullptr);
    DVAL_EffectFree(band);
    EXPECT_EQ(eqEffect->GetSubEffect(0), nullptr) << "the EQ does not keep its bands alive";
}

TEST_F(AudioBuses, TheSampleRateComesFromTheOutputDevice)
{
    ScopedCoreContext core;
    ALCdevice_struct device;
    device.frequency = 44100;
    core.context->SetDevice(&device);
    int32_t rate = 0;
    EXPECT_EQ(DVAL_DeviceGetSampleRate(&rate), 0);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(Audio_GetDeviceFormat(), DeviceFormat_Make(2, 44100));
    const int32_t delay = NewEffect(Delay, {0, 0.2, 0.5, 0.35});
    EXPECT_EQ(std::static_pointer_cast<DelayEffect>(mixer->FindEffect(delay))->Line().Frames(), 1 + 5 * 44100);
    core.context->SetDevice(nullptr);
}

// One pass of the graph over buses whose mix buffers hold 1.0 in every sample.
TEST_F(AudioBuses, TheGraphRunsBusesByTheirBypassAndEmitters)
{
    const int32_t routed = NewBus(), bypassed = NewBus(), empty = NewBus();
    const int32_t halve = NewEffect(Gain, {0, 0.5});
    for (int32_t bus : {routed, bypassed, empty}) DVAL_BusSetEffect(bus, 0, halve);
    DVAL_BusSetParameter(bypassed, 0, 1);
    DVAL_BusSetParameter(bypassed, 1, 0.5);
    mixer->RouteEmitter(Emitter(0), mixer->FindBus(routed));
    mixer->RouteEmitter(Emitter(1), mixer->FindBus(empty));
    mixer->RouteEmitterToMain(Emitter(1)); // its last emitter left
    int32_t count = -1;
    EXPECT_EQ(DVAL_BusGetNumEmitters(empty, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(DVAL_BusGetNumEmitters(0, &count), 0);
    EXPECT_EQ(count, 1);
    DVAL_BusSetParameter(0, 1, 0.25); // the main bus's gain

    mixer->PrepareBuffers(1, 1, 2);
    auto fill = [&](int32_t id, float v) {
        AudioBuffer& b = mixer->FindBus(id)->MixBuffer();
        for (int f = 0; f < 2; ++f) b.SetSample(0, f, v);
    };
    fill(routed, 1.0f);   // halved: 0.5
    fill(bypassed, 2.0f); // passes at unit gain: 2
    fill(empty, 4.0f);    // no emitters: its effects skip, its sum still counts: 4
    fill(0, 8.0f);        // the main bus's own sources: 8
    std::vector<float> out(2, 0.0f);
    mixer->MixBuses(out.data(), 1, 2);
    EXPECT_FLOAT_EQ(out[0], (0.5f + 2.0f + 4.0f + 8.0f) * 0.25f);

    const int32_t late = NewBus();
    EXPECT_EQ(mixer->FindBus(late)->MixBuffer().Frames(), 0);
    mixer->PrepareBuffers(2, 2, 16);
    EXPECT_EQ(mixer->FindBus(late)->MixBuffer().Frames(), 16) << "a new bus is sized by the next pass";
    EXPECT_EQ(mixer->FindBus(late)->MixBuffer().Channels(), 2);
    EXPECT_EQ(mixer->FindBus(routed)->MixBuffer().GetSample(0, 0), 0.0f) << "every pass starts silent";

    // Freeing a bus sends its emitters to the main bus.
    EXPECT_EQ(DVAL_BusFree(routed), 0);
    EXPECT_EQ(DVAL_BusGetNumEmitters(0, &count), 0);
    EXPECT_EQ(count, 2);
    mixer->RouteEmitter(Emitter(2), mixer->FindBus(late));
    EXPECT_EQ(DVAL_BusClearEmitters(late), 0);
    EXPECT_EQ(DVAL_BusGetNumEmitters(0, &count), 0);
    EXPECT_EQ(count, 3);
}

class AudioMixClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        MixClock_Reset();
        static const DVAL_ThreadOps kSleepMovesTheClock{DVAL_GetThreadOps().Create, DVAL_GetThreadOps().Join,
                                                        [](uint32_t ms) {
                                                            ++sleeps;
                                                            ScopedDvalClock::now += int64_t(ms) * 1000000;
                                                        },
                                                        DVAL_GetThreadOps().ShouldStop};
        sleeps = 0;
        DVAL_SetThreadOps(&kSleepMovesTheClock);
    }
    void TearDown() override { MixClock_Reset(); }
    static inline int sleeps = 0;
    ScopedDvalDefaults defaults;
    ScopedDvalClock clock;
};

TEST_F(AudioMixClock, TheStampIsTheEndOfTheLastBlock)
{
    MixClock_Stamp(5000, 1600, 48000);
    EXPECT_EQ(MixClock_GetStamp(), 5000 + 33333333);
}

TEST_F(AudioMixClock, WaitingReturnsTheFramesLostBeyondTheBlock)
{
    MixClock_Stamp(ScopedDvalClock::now, 0, 48000);
    clock.AdvanceMs(20);
    EXPECT_EQ(MixClock_WaitFrames(480, 48000), 480);
    EXPECT_EQ(sleeps, 0) << "enough time had passed";

    MixClock_Stamp(ScopedDvalClock::now, 0, 48000);
    clock.AdvanceMs(5);
    EXPECT_EQ(MixClock_WaitFrames(480, 48000), 0);
    EXPECT_EQ(sleeps, 5) << "1 ms steps until 10 ms had passed";

    // The fraction of a frame is carried into the next wait.
    MixClock_Stamp(ScopedDvalClock::now, 0, 1000);
    ScopedDvalClock::now += 2500000; // 2.5 frames at 1000 Hz
    EXPECT_EQ(MixClock_WaitFrames(1, 1000), 1);
    MixClock_Stamp(ScopedDvalClock::now, 0, 1000);
    ScopedDvalClock::now += 1500000;
    EXPECT_EQ(MixClock_WaitFrames(1, 1000), 1) << "1.5 frames plus the 0.5 carried";
}

} // namespace
