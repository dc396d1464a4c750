// Effects on test blocks: the shared rules, then gain, bitcrusher and delay.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/dval_effects_basic.h"
#include "audio_test_support.h"

namespace {

std::shared_ptr<AudioEffect> Make(int32_t type, std::vector<double> params, AudioDeviceFormat format = 0)
{
    return AudioEffect::Create(type, params.data(), &format);
}

TEST(AudioEffectRules, BypassClampsThenTestsForNonZero)
{
    const struct {
        double value;
        bool bypassed;
    } rows[] = {{0.5, true}, {7, true}, {1, true}, {0.3, true}, {0, false}, {-3, false}, {NAN, false}};
    GainEffect effect;
    for (const auto& row : rows) {
        effect.SetBypass(row.value);
        EXPECT_EQ(effect.Bypassed(), row.bypassed) << row.value;
    }
}

TEST(AudioEffectRules, ParametersClampWithNaNAtTheMinimumAndIntegralRowsTruncated)
{
    const AudioParamDesc factor = BitcrusherEffect::kParams[2];
    const AudioParamDesc mix = BitcrusherEffect::kParams[4];
    const struct {
        const AudioParamDesc* row;
        double value, expected;
    } rows[] = {
        {&factor, 2.9, 2},  {&factor, 1000, 100}, {&factor, NAN, 1}, {&factor, -5, 1},
        {&mix, 0.25, 0.25}, {&mix, 2, 1},         {&mix, NAN, 0},    {&GainEffect::kParams[1], 1e300, 1e300},
    };
    for (const auto& row : rows) EXPECT_EQ(AudioParam_Clamp(*row.row, row.value), row.expected) << row.value;
}

// One counter for every effect, including a bus's gain stage; types outside 0-11 make nothing.
TEST(AudioEffectRules, IdsRiseByOnePerEffectAndUnknownTypesMakeNothing)
{
    const int32_t first = AudioEffect_PeekNextId();
    auto a = Make(Gain, {0, 1});
    GainEffect stage;
    auto b = Make(Tremolo, {0});
    EXPECT_EQ(a->Id(), first);
    EXPECT_EQ(stage.Id(), first + 1);
    EXPECT_EQ(b->Id(), first + 2);
    EXPECT_EQ(Make(12, {0}), nullptr);
    EXPECT_EQ(Make(-1, {0}), nullptr);
    EXPECT_EQ(AudioEffect_PeekNextId(), first + 3);
    EXPECT_EQ(b->Type(), Tremolo);
}

TEST(AudioEffectRules, BuffersClearOnEveryResizeAndGrowOnlyPastTheirCapacity)
{
    ScopedDvalDefaults defaults;
    AudioBuffer buffer;
    buffer.Resize(0, 0);
    EXPECT_EQ(buffer.Channels(), 1);
    EXPECT_EQ(buffer.Frames(), 1);
    EXPECT_EQ(buffer.GetSample(0, 0), 0.0f);
    buffer.Resize(2, 1000);
    buffer.SetSample(1, 999, 0.5f);
    buffer.SetSample(2, 0, 9.0f); // outside: nothing
    buffer.SetSample(0, 1000, 9.0f);
    EXPECT_EQ(buffer.GetSample(1, 999), 0.5f);
    EXPECT_EQ(buffer.GetSample(2, 0), 0.0f);
    EXPECT_EQ(buffer.GetSample(-1, 0), 0.0f);
    buffer.Resize(2, 1000);
    EXPECT_EQ(buffer.GetSample(1, 999), 0.0f) << "a resize to the same size clears";
    const float* storage = buffer.Data();
    buffer.Resize(4, 10);
    EXPECT_EQ(buffer.CapacityChannels(), 4) << "more channels than the capacity: new storage";
    EXPECT_EQ(buffer.CapacityFrames(), 10);
    buffer.Resize(4, 1000);
    storage = buffer.Data();
    buffer.Resize(2, 10);
    EXPECT_EQ(buffer.Data(), storage) << "smaller in both: the storage stays";
    EXPECT_EQ(buffer.Channels(), 2);

    DelayLine line;
    line.Resize(2, 100);
    line.positions[1] = 7;
    line.Resize(2, 50);
    EXPECT_EQ(line.positions[1], 7) << "positions stay while the channels fit";
    line.Resize(4, 50);
    EXPECT_EQ(line.positions[1], 0) << "more channels restart every position";
}

TEST(AudioGainEffect, ScalesEveryChannelAndTakesANewGainAtOnce)
{
    auto effect = Make(Gain, {0, 0.5});
    std::vector<float> block(2 * 10, 0.8f); // two frames of ten channels
    effect->Process(block.data(), 10, 2);
    for (float s : block) EXPECT_FLOAT_EQ(s, 0.4f);
    effect->SetParams(1, 2.0);
    std::vector<float> next(10, 0.25f);
    effect->Process(next.data(), 10, 1);
    for (float s : next) EXPECT_FLOAT_EQ(s, 0.5f) << "no glide";
    effect->SetParams(0, 1.0);
    effect->Process(next.data(), 10, 1);
    EXPECT_FLOAT_EQ(next[0], 0.5f) << "bypassed";
}

TEST(AudioBitcrusherEffect, QuantisesPositiveAndNegativeStepsApart)
{
    auto effect = Make(Bitcrusher, {0, 1, 1, 2, 1}); // gain 1, factor 1, resolution 2, mix 1
    std::vector<float> frame{0.3f, 0.6f, -0.3f, 3.0f, -3.0f};
    effect->Process(frame.data(), 5, 1);
    const float expected[] = {0.0f, 1.0f, -0.5f, 1.0f, -1.0f};
    for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(frame[size_t(c)], expected[c]) << c;
}

TEST(AudioBitcrusherEffect, HoldsEachCapturedValueForFactorFrames)
{
    auto effect = Make(Bitcrusher, {0, 1, 4, 16, 1});
    std::vector<float> mono;
    for (int f = 0; f < 9; ++f) mono.push_back(0.01f * float(f + 1));
    effect->Process(mono.data(), 1, 9);
    for (int f = 0; f < 9; ++f) {
        const float captured = 0.01f * float(f / 4 * 4 + 1);
        EXPECT_NEAR(mono[size_t(f)], captured, 1.0 / 16384) << f;
    }
}

// A mix change ramps over 720 frames in equal steps; with gain 0 the wet path is silent, so the
// output of an input of 1 is 1 - mix.
TEST(AudioBitcrusherEffect, AMixChangeRampsOver720Frames)
{
    auto effect = Make(Bitcrusher, {0, 0, 1, 8, 0.8});
    std::vector<float> block(800, 1.0f);
    effect->SetParams(4, 0.0);
    effect->Process(block.data(), 1, 800);
    const double step = 0.8 / 720;
    for (int k : {1, 2, 360, 719}) EXPECT_NEAR(block[size_t(k - 1)], 1.0 - (0.8 - k * step), 1e-5) << k;
    EXPECT_NEAR(block[719], 1.0f, 1e-5);
    EXPECT_EQ(block[720], 1.0f) << "the target exactly once the ramp is over";
    EXPECT_EQ(block[799], 1.0f);
}

TEST(AudioDelayEffect, EchoesArriveRateTimesTimePlusOneFramesLate)
{
    const AudioDeviceFormat mono48k = DeviceFormat_Make(1, 48000);
    {
        auto effect = Make(Delay, {0, 0.0, 0.0, 1.0}, mono48k);
        std::vector<float> block{0.5f, -0.25f, 1.0f, 0.0f};
        effect->Process(block.data(), 1, 4);
        EXPECT_EQ(block, (std::vector<float>{0.0f, 0.5f, -0.25f, 1.0f})) << "time 0: the previous frame";
    }
    auto effect = Make(Delay, {0, 0.5, 0.0, 1.0}, mono48k);
    EXPECT_EQ(static_cast<DelayEffect*>(effect.get())->Line().Frames(), 240001);
    std::vector<float> block(24100, 0.0f);
    block[0] = 1.0f;
    effect->Process(block.data(), 1, 24100);
    EXPECT_EQ(block[24001], 1.0f);
    EXPECT_EQ(block[24000], 0.0f);
    EXPECT_EQ(block[24002], 0.0f);
}

TEST(AudioDelayEffect, ABypassedDelayPassesInputButKeepsRecording)
{
    const AudioDeviceFormat stereo = DeviceFormat_Make(2, 1000);
    auto effect = Make(Delay, {1, 0.0, 0.0, 1.0}, stereo);
    std::vector<float> frame{0.7f, -0.7f};
    effect->Process(frame.data(), 2, 1);
    EXPECT_EQ(frame, (std::vector<float>{0.7f, -0.7f}));
    effect->SetParams(0, 0.0);
    std::vector<float> next{0.0f, 0.0f};
    effect->Process(next.data(), 2, 1);
    EXPECT_EQ(next, (std::vector<float>{0.7f, -0.7f})) << "the line recorded while bypassed";
    effect->OnDeviceFormat(&stereo);
    std::vector<float> cleared{0.0f, 0.0f};
    effect->Process(cleared.data(), 2, 1);
    EXPECT_EQ(cleared, (std::vector<float>{0.0f, 0.0f})) << "a new format clears the line";
}

// Parameters written on one thread while another processes blocks (run under the thread sanitizer).
TEST(AudioEffectThreads, ParametersChangeWhileBlocksAreProcessed)
{
    const AudioDeviceFormat stereo = DeviceFormat_Make(2, 8000);
    std::vector<std::shared_ptr<AudioEffect>> effects{Make(Gain, {0, 1}), Make(Bitcrusher, {0, 1, 2, 8, 0.5}),
                                                      Make(Delay, {0, 0.01, 0.3, 0.5}, stereo)};
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        std::vector<float> block(2 * 256);
        while (!done.load()) {
            for (auto& effect : effects) {
                std::fill(block.begin(), block.end(), 0.25f);
                effect->Process(block.data(), 2, 256);
                for (float s : block) ASSERT_TRUE(std::isfinite(s));
            }
        }
    });
    for (int i = 0; i < 2000; ++i)
        for (auto& effect : effects)
            for (int index = 0; index < 5; ++index) effect->SetParams(index, double(i % 7) / 7.0);
    done = true;
    mixer.join();
}

} // namespace
