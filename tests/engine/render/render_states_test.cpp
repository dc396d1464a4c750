// The render-state manager: the dirty rule, sending, the GPU state stack and
// its messages, and the blend modes.
#include <cstring>

#include "render_fixture.h"

namespace {

using RenderStatesTest = RenderTest;

GRTexture* FakeTexture(uintptr_t n) { return reinterpret_cast<GRTexture*>(n * 16); }

TEST_F(RenderStatesTest, DefaultsAreAllDirtyAndTheFirstSendCleansEverything)
{
    EXPECT_EQ(RenderStateManager::RenderDirtyWord(), (uint64_t(1) << 38) - 1);
    EXPECT_EQ(RenderStateManager::SamplerDirtyWord(0), ~uint64_t(0));
    EXPECT_EQ(RenderStateManager::SamplerDirtyWord(1), (uint64_t(1) << 16) - 1);
    EXPECT_EQ(RenderStateManager::GetRenderState(6), 5u);
    EXPECT_EQ(RenderStateManager::GetRenderState(31), 0xFFFFFFFFu);
    float maxMip;
    const uint32_t bits = RenderStateManager::GetSamplerState(7, 6);
    std::memcpy(&maxMip, &bits, 4);
    EXPECT_EQ(maxMip, 16.0f);
    RenderStateManager::SetSamplerState(7, 8, 4);
    RenderStateManager::ApplyDirty();
    EXPECT_EQ(RenderStateManager::AnyDirty(), 0u);
    EXPECT_EQ(RenderStateManager::SamplerDirtyWord(0) | RenderStateManager::SamplerDirtyWord(1), 0u);
    EXPECT_EQ(RenderStateManager::GetAppliedSamplerState(7, 8), 4u);
    EXPECT_EQ(RenderStateManager::GetRenderState(38), 0u);
    EXPECT_EQ(RenderStateManager::GetSamplerState(8, 0), 0u);
}

TEST_F(RenderStatesTest, SettingAStateAndBackBeforeTheFlushLeavesItClean)
{
    RenderStateManager::ApplyDirty();
    RenderStateManager::SetRenderState(12, 0);
    EXPECT_EQ(RenderStateManager::AnyDirty(), uint64_t(1) << 12);
    RenderStateManager::SetRenderState(12, 1);
    EXPECT_EQ(RenderStateManager::AnyDirty(), 0u);
    RenderStateManager::SetSamplerState(7, 9, 0);
    EXPECT_EQ(RenderStateManager::AnyDirty(), 1u);
    EXPECT_EQ(RenderStateManager::SamplerDirtyWord(1), uint64_t(1) << (79 - 64));
    RenderStateManager::SetSamplerState(8, 0, 5); // ignored
    RenderStateManager::SetSamplerState(0, 10, 5);
    RenderStateManager::ApplyDirty();
    EXPECT_EQ(RenderStateManager::GetAppliedSamplerState(7, 9), 0u);
    EXPECT_EQ(RenderStateManager::AnyDirty(), 0u);
}

TEST_F(RenderStatesTest, StackOverflowKeepsTheTopAndUnderflowRestoresEntryZero)
{
    for (uint32_t i = 0; i < 31; ++i) {
        RenderStateManager::SetRenderState(10, i);
        RenderStateManager::PushState();
    }
    EXPECT_EQ(RenderStateManager::StackDepth(), 31);
    EXPECT_TRUE(RenderCapture::Console().empty());
    RenderStateManager::SetRenderState(10, 100);
    RenderStateManager::PushState(); // the 32nd push overwrites the top entry
    EXPECT_EQ(RenderCapture::Console(), "GPU state stack has run out of space\n");
    EXPECT_EQ(RenderStateManager::StackDepth(), 31);
    RenderStateManager::SetRenderState(10, 200);
    RenderStateManager::PopState(false);
    EXPECT_EQ(RenderStateManager::GetRenderState(10), 30u); // the 31st push
    while (RenderStateManager::StackDepth() > 0) RenderStateManager::PopState(false);
    EXPECT_EQ(RenderStateManager::GetRenderState(10), 0u);
    RenderCapture::Console().clear();
    RenderStateManager::SetRenderState(10, 7);
    RenderStateManager::PopState(false);
    EXPECT_EQ(RenderCapture::Console(), "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(RenderStateManager::GetRenderState(10), 0u);
    EXPECT_EQ(RenderStateManager::StackDepth(), 0);
}

TEST_F(RenderStatesTest, PeekReadsThePushedValue)
{
    EXPECT_EQ(RenderStateManager::PeekPrevState(24), 0u);
    EXPECT_EQ(RenderCapture::Console(),
              "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    RenderStateManager::SetRenderState(24, 3);
    RenderStateManager::PushState();
    RenderStateManager::SetRenderState(24, 9);
    EXPECT_EQ(RenderStateManager::PeekPrevState(24), 3u);
    EXPECT_EQ(RenderStateManager::PeekPrevState(40), 0u);
    RenderStateManager::PopState(false);
}

TEST_F(RenderStatesTest, ForgottenTextureIsNotBoundAgainByAPop)
{
    RenderStateManager::SetStageTexture(2, FakeTexture(1));
    RenderStateManager::SetStageTexture(3, FakeTexture(2));
    RenderStateManager::PushState();
    RenderStateManager::ForgetTexture(FakeTexture(1));
    EXPECT_EQ(RenderStateManager::GetStageTexture(2), nullptr);
    RenderStateManager::SetStageTexture(3, nullptr);
    RenderStateManager::PopState(true);
    EXPECT_EQ(RenderStateManager::GetStageTexture(2), nullptr);
    EXPECT_EQ(RenderStateManager::GetStageTexture(3), FakeTexture(2));
}

TEST_F(RenderStatesTest, BlendModesSetColourAndAlphaFactors)
{
    struct Case {
        int32_t mode;
        uint32_t source, destination;
    };
    const Case cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {9, 5, 6}};
    for (const Case& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(RenderStateManager::GetRenderState(6), c.source) << c.mode;
        EXPECT_EQ(RenderStateManager::GetRenderState(34), c.source) << c.mode;
        EXPECT_EQ(RenderStateManager::GetRenderState(7), c.destination) << c.mode;
        EXPECT_EQ(RenderStateManager::GetRenderState(35), c.destination) << c.mode;
    }
    GR_SetTextureInterpolation(false);
    EXPECT_FALSE(GR_GetTextureInterpolation());
    EXPECT_EQ(RenderStateManager::GetSamplerState(7, 1), 0u);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(RenderStateManager::WriteRenderStates(bytes), 37);
    ASSERT_EQ(bytes.size(), 37u * 4u);
    EXPECT_EQ(bytes[5 * 4], 5); // state 6, the first written being state 1
}

} // namespace
