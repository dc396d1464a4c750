// Per-mix gains: distance models, cone, listener gain, Doppler and panning.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "audio/dval_device.h"
#include "audio/dval_source.h"
#include "audio_test_support.h"

namespace {

// A stereo device whose panning row r gives speaker 0 the value r and speaker 1 the value 1000 + r,
// so a gain shows which row was used.
struct RowDevice : ALCdevice_struct {
    explicit RowDevice(int32_t channels = 2)
    {
        outputChannels = channels;
        for (int r = 0; r < 512; ++r)
            for (int s = 0; s < 9; ++s) panningTable[r][s] = float(s * 1000 + r);
    }
};

class AudioSourceGain : public ::testing::Test {
protected:
    MixGains Mix(const ALsource& s, float g = 1.0f, bool spatialise = true)
    {
        MixGains out{};
        s.CalcMixParams(core.context, &device, g, &out, spatialise);
        return out;
    }
    // The P of a source: what panning-off spreads over every channel.
    float Plain(ALsource s, float g = 1.0f)
    {
        s.panningOff = true;
        return Mix(s, g).gains[0];
    }

    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
    RowDevice device;
};

TEST_F(AudioSourceGain, DistanceModelsAttenuateAsTheirCurves)
{
    const struct {
        const char* what;
        uint32_t model;
        float ref, max, rf, distance;
        double expected;
    } rows[] = {
        {"inverse clamped at 4", AL_INVERSE_DISTANCE_CLAMPED, 1, FLT_MAX, 1, 4, 0.25},
        {"inverse clamped inside ref", AL_INVERSE_DISTANCE_CLAMPED, 1, FLT_MAX, 1, 0.5, 1.0},
        {"inverse unclamped inside ref", AL_INVERSE_DISTANCE, 1, FLT_MAX, 1, 0.5, 2.0},
        {"inverse with ref 0", AL_INVERSE_DISTANCE, 0, FLT_MAX, 1, 5, 1.0},
        {"inverse clamped, max below ref", AL_INVERSE_DISTANCE_CLAMPED, 10, 5, 1, 40, 1.0},
        {"linear clamped half way", AL_LINEAR_DISTANCE_CLAMPED, 100, 200, 1, 150, 0.5},
        {"linear clamped past max", AL_LINEAR_DISTANCE_CLAMPED, 100, 200, 1, 300, 0.0},
        {"linear clamped inside ref", AL_LINEAR_DISTANCE_CLAMPED, 100, 200, 1, 50, 1.0},
        {"linear, max = ref", AL_LINEAR_DISTANCE, 100, 100, 1, 150, 1.0},
        {"exponent", AL_EXPONENT_DISTANCE, 1, FLT_MAX, 2, 4, 1.0 / 16},
        {"exponent with ref 0", AL_EXPONENT_DISTANCE, 0, FLT_MAX, 1, 30, 1.0},
        {"exponent clamped inside ref", AL_EXPONENT_DISTANCE_CLAMPED, 2, 10, 1, 1, 1.0},
        {"inverse faded at max", DVAL_INVERSE_DISTANCE_FADED, 1, 100, 1, 100, 0.0},
        {"inverse faded at ref", DVAL_INVERSE_DISTANCE_FADED, 1, 100, 1, 1, 1.0},
        {"inverse faded half way", DVAL_INVERSE_DISTANCE_FADED, 1, 101, 1, 51, std::pow(0.5, 51.0 / 101) / 51},
        {"exponent faded at max", DVAL_EXPONENT_DISTANCE_FADED, 1, 100, 1, 100, 0.0},
        {"none", AL_NONE, 1, 10, 1, 1000, 1.0},
        {"unknown model", 0x7777, 1, 10, 1, 1000, 1.0},
    };
    for (const auto& row : rows) {
        ALsource s;
        s.distanceModel = row.model;
        s.referenceDistance = row.ref;
        s.maxDistance = row.max;
        s.rolloffFactor = row.rf;
        s.position[0] = row.distance; // the listener is at the origin
        EXPECT_NEAR(Plain(s), row.expected, 1e-6) << row.what;
    }
}

// A linear model below 0 ends at the minimum gain; the listener gain scales everything, the
// minimum too, and the target gain multiplies in before the floor.
TEST_F(AudioSourceGain, MinimumGainFloorAndListenerGain)
{
    ALsource s;
    s.distanceModel = AL_LINEAR_DISTANCE;
    s.referenceDistance = 100;
    s.maxDistance = 200;
    s.rolloffFactor = 2;
    s.position[0] = 190; // attenuation -0.8
    EXPECT_EQ(Plain(s), 0.0f);
    s.minGain = 0.3f;
    EXPECT_FLOAT_EQ(Plain(s), 0.3f);
    s.position[0] = 100;
    EXPECT_FLOAT_EQ(Plain(s, 0.5f), 0.5f);
    core.context->listenerGain = 0.0f;
    EXPECT_EQ(Plain(s), 0.0f) << "listener gain 0 silences whatever the minimum";
    const MixGains spread = Mix(s);
    EXPECT_EQ(spread.gains[0], 0.0f);
    EXPECT_EQ(spread.gains[1], 0.0f);
}

TEST_F(AudioSourceGain, TheConeFadesBetweenItsAngles)
{
    ALsource s;
    s.distanceModel = AL_NONE;
    s.position[2] = -10; // ahead of the listener
    s.coneInnerAngle = 60;
    s.coneOuterAngle = 120;
    s.coneOuterGain = 0.2f;
    const struct {
        float dx, dz; // the source's direction
        double expected;
    } rows[] = {
        {0, 1, 1.0},                                  // faces the listener: angle 0
        {1, 0, 1.0 + (0.2 - 1.0) * (90 - 60) / 60.0}, // side on: 90 degrees
        {0, -1, 0.2},                                 // faces away: 180
        {0, 0, 1.0 + (0.2 - 1.0) * (90 - 60) / 60.0}, // no direction counts as 90
    };
    for (const auto& row : rows) {
        s.direction[0] = row.dx;
        s.direction[2] = row.dz;
        EXPECT_NEAR(Plain(s), row.expected, 1e-5) << row.dx << "," << row.dz;
    }
    s.coneInnerAngle = s.coneOuterAngle = 360;
    s.direction[2] = -1;
    EXPECT_FLOAT_EQ(Plain(s), 1.0f) << "the default cone leaves every direction alone";
}

TEST_F(AudioSourceGain, PanningRowsFollowTheDirection)
{
    const struct {
        const char* what;
        float x, z;
        int32_t row;
    } rows[] = {
        {"ahead", 0, -10, 0},  {"right", 10, 0, 128},        {"behind", 0, 10, 256},
        {"left", -10, 0, 384}, {"ahead right", 10, -10, 64},
    };
    for (const auto& row : rows) {
        ALsource s;
        s.distanceModel = AL_NONE;
        s.position[0] = row.x;
        s.position[2] = row.z;
        const MixGains m = Mix(s); // outside the reference distance: all of it panned
        EXPECT_NEAR(m.gains[0], float(row.row), 1e-3) << row.what;
        EXPECT_NEAR(m.gains[1], float(1000 + row.row), 1e-2) << row.what;
    }
    // Inside the reference distance the source blends towards the even spread.
    ALsource near;
    near.distanceModel = AL_NONE;
    near.referenceDistance = 4;
    near.position[0] = 1; // k = 1 / 4, row 128
    EXPECT_NEAR(Mix(near).gains[0], 0.25 * 128 + 0.75 / std::sqrt(2.0), 1e-4);
    EXPECT_EQ(PanIndexFromDirection(1, 0), 0);
    EXPECT_EQ(PanIndexFromDirection(0, 1), 128);
    EXPECT_EQ(PanIndexFromDirection(-1, 0), 256);
    EXPECT_EQ(PanIndexFromDirection(0, -1), 384);
    EXPECT_EQ(PanIndexFromDirection(0, 0), 0);
    EXPECT_EQ(PanIndexFromDirection(1, -1), 448);
}

// With the library's start orientation (look-at +z, up +y) the listener's right is -x.
TEST_F(AudioSourceGain, TheStartOrientationHasItsRightAlongMinusX)
{
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    dvalListenerfv(AL_ORIENTATION, orientation);
    ALsource s;
    s.distanceModel = AL_NONE;
    s.position[0] = 10;
    EXPECT_NEAR(Mix(s).gains[0], 384.0f, 1e-3f);
}

// A plain sound (relative, at the origin) spreads evenly: 0.7071 per stereo side, no pitch change;
// the low-frequency output always gets the plain gain.
TEST_F(AudioSourceGain, APlainSoundSpreadsEvenlyAndLowFrequencyIsUnpanned)
{
    ALsource s;
    s.relative = true;
    const MixGains stereo = Mix(s, 0.5f);
    EXPECT_NEAR(stereo.gains[0], 0.5 * 0.70710678, 1e-6);
    EXPECT_NEAR(stereo.gains[1], 0.5 * 0.70710678, 1e-6);
    EXPECT_EQ(stereo.gains[2], 0.0f);
    EXPECT_EQ(stereo.pitchFactor, 1.0f);

    RowDevice surround(6);
    s.relative = false;
    s.distanceModel = AL_NONE;
    s.position[0] = 10;
    MixGains out{};
    s.CalcMixParams(core.context, &surround, 0.8f, &out, true);
    EXPECT_FLOAT_EQ(out.gains[3], 0.8f) << "speaker 3 is the low-frequency channel";
    EXPECT_NEAR(out.gains[0], 0.8f * 128, 1e-3);
    s.CalcMixParams(core.context, &surround, 0.8f, &out, false);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out.gains[i], 0.8f) << "not spatialised";
    EXPECT_EQ(out.gains[6], 0.0f);
}

TEST_F(AudioSourceGain, DopplerShiftsThePitchOfMovingSources)
{
    ALsource s;
    s.distanceModel = AL_NONE;
    s.position[0] = 50;
    s.velocity[0] = -100; // straight towards the listener
    EXPECT_NEAR(Mix(s).pitchFactor, 343.3 / 243.3, 1e-5);
    s.velocity[0] = 0;
    core.context->listenerVelocity[0] = 100; // the listener moves towards the source
    EXPECT_NEAR(Mix(s).pitchFactor, (343.3 + 100) / 343.3, 1e-5);
    s.relative = true;
    EXPECT_EQ(Mix(s).pitchFactor, 1.0f) << "a relative source takes nothing from listener motion";
    s.relative = false;
    s.dopplerFactor = 0;
    EXPECT_EQ(Mix(s).pitchFactor, 1.0f);
    s.dopplerFactor = 1;
    core.context->listenerVelocity[0] = 0;
    s.velocity[0] = -1000; // faster than sound: limited to vmax - 1
    EXPECT_NEAR(Mix(s).pitchFactor, 343.3, 1e-2);
    s.panningOff = true;
    EXPECT_EQ(Mix(s).pitchFactor, 1.0f);
}

TEST(AudioVectors, NormalizeReturnsTheInverseLength)
{
    float v[3] = {3, 0, 4};
    EXPECT_FLOAT_EQ(Vector3_Normalize(v), 0.2f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float zero[3] = {0, 0, 0};
    EXPECT_EQ(Vector3_Normalize(zero), 0.0f);
    EXPECT_EQ(zero[0], 0.0f);
}

} // namespace
