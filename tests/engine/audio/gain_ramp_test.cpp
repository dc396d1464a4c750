// Gain ramps on a hand-driven clock, and the sound-start record.
#include <gtest/gtest.h>

#include <cfloat>

#include "audio/audio_play_params.h"
#include "audio/dval_gain_ramp.h"
#include "audio_test_support.h"

namespace {

class AudioGainRamp : public ::testing::Test {
protected:
    ScopedDvalDefaults defaults;
    ScopedDvalClock clock;
};

// A 1000 ms fade from 1 to 0: half way it reads 0.5; the first advance after the end gives exactly
// the target and false, and the tick drops it from the running list.
TEST_F(AudioGainRamp, AFadeIsLinearAndEndsExactlyOnItsTarget)
{
    GainRamp ramp(1.0f);
    ramp.Set(0.0f, 1000);
    EXPECT_EQ(GainRamp_RunningCount(&ramp), 1);
    EXPECT_FLOAT_EQ(ramp.Get(), 1.0f) << "setting a fade does not move the value";
    clock.AdvanceMs(250);
    EXPECT_TRUE(ramp.Advance());
    EXPECT_NEAR(ramp.Get(), 0.75f, 1e-6f);
    clock.AdvanceMs(250);
    GainRamp_AdvanceAll();
    EXPECT_NEAR(ramp.Get(), 0.5f, 1e-6f);
    EXPECT_EQ(GainRamp_RunningCount(&ramp), 1);
    clock.AdvanceMs(500);
    EXPECT_FALSE(ramp.Advance());
    EXPECT_EQ(ramp.Get(), 0.0f);
    GainRamp_AdvanceAll();
    EXPECT_EQ(GainRamp_RunningCount(&ramp), 0);
}

// Setting a fading ramp again starts the new fade from where it is, and it stays listed once.
TEST_F(AudioGainRamp, SettingAgainRestartsFromTheCurrentValue)
{
    GainRamp ramp(1.0f);
    ramp.Set(0.0f, 1000);
    clock.AdvanceMs(500);
    GainRamp_AdvanceAll();
    ramp.Set(1.0f, 1000);
    EXPECT_EQ(GainRamp_RunningCount(&ramp), 1);
    clock.AdvanceMs(500);
    GainRamp_AdvanceAll();
    EXPECT_NEAR(ramp.Get(), 0.75f, 1e-6f) << "from 0.5 to 1.0, half way";
    GainRamp_Forget(&ramp);
}

// Time 0 (or less) sets at once and takes a fading ramp off the list; Forget drops it too.
TEST_F(AudioGainRamp, ZeroTimeSetsAtOnceAndLeavesTheList)
{
    struct Row {
        int64_t ms;
        float expected;
    };
    for (const Row& row : {Row{0, 0.25f}, Row{-20, 0.25f}}) {
        GainRamp ramp(1.0f);
        ramp.Set(0.0f, 1000);
        clock.AdvanceMs(100);
        ramp.Set(0.25f, row.ms);
        EXPECT_EQ(ramp.Get(), row.expected);
        EXPECT_EQ(GainRamp_RunningCount(&ramp), 0);
        EXPECT_FALSE(ramp.Advance());
        EXPECT_EQ(ramp.Get(), row.expected);
    }
    GainRamp a(0.0f), b(0.0f);
    a.Set(1.0f, 10);
    b.Set(1.0f, 10);
    GainRamp_Forget(&a);
    EXPECT_EQ(GainRamp_RunningCount(&a), 0);
    EXPECT_EQ(GainRamp_RunningCount(&b), 1);
    GainRamp_Forget(&b);
    EXPECT_EQ(GainRamp_RunningTotal(), 0);
}

TEST(AudioPlayParamsRecord, DefaultsDescribeAPlainSoundOfNoAsset)
{
    const AudioPlayParams p;
    EXPECT_EQ(p.kind, PlayPlain);
    EXPECT_EQ(p.sound, -1);
    EXPECT_EQ(p.priority, 0.0);
    EXPECT_FALSE(p.loop);
    EXPECT_EQ(p.gain, 1.0);
    EXPECT_EQ(p.offset, -1.0);
    EXPECT_EQ(p.pitch, 1.0);
    EXPECT_EQ(p.listenerMask, 1u);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.falloffRef, 0.0f);
    EXPECT_EQ(p.falloffMax, 0.0f);
    EXPECT_EQ(p.falloffFactor, 1.0f);
    EXPECT_EQ(p.emitter, -1);
    // The library reads the record in this field order.
    EXPECT_LT(offsetof(AudioPlayParams, sound), offsetof(AudioPlayParams, priority));
    EXPECT_LT(offsetof(AudioPlayParams, loop), offsetof(AudioPlayParams, gain));
    EXPECT_LT(offsetof(AudioPlayParams, pitch), offsetof(AudioPlayParams, listenerMask));
    EXPECT_LT(offsetof(AudioPlayParams, falloffFactor), offsetof(AudioPlayParams, emitter));
}

} // namespace
