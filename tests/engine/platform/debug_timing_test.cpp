#include <gtest/gtest.h>

#include <string>

#include "platform/debug_timing.h"
#include "support/fake_clock.h"

namespace {

// A graphics frame as the display drives it: reset, the overlay's begin, the
// stages, the overlay's draw.
void TimedFrameStart()
{
    DebugTiming_ResetFrame();
    DebugOverlay_BeginFrame();
}

TEST(DebugTiming, TotalGivesTheRealRateAndStagesNestInsideIt)
{
    ScopedFakeClock fake;
    TimedFrameStart();
    DebugTiming_Begin(0xff0000ff, "Update");
    fake.clock.Advance(4000);
    DebugTiming_End();
    DebugTiming_Begin(0xff00ffff, "Draw");
    fake.clock.Advance(6000);
    DebugTiming_End();
    DebugOverlay_Draw();

    ASSERT_EQ(DebugTiming_SectionCount(), 3);
    const DebugTimingSection* s = DebugTiming_Sections();
    EXPECT_STREQ(s[0].name, "Total");
    EXPECT_EQ(s[0].colour, 0xff000080u);
    EXPECT_EQ(s[0].end - s[0].start, 10000);
    EXPECT_EQ(s[2].end - s[2].start, 6000);
    EXPECT_EQ(s[0].start, DebugTiming_FrameStart());
    EXPECT_FLOAT_EQ(DebugTiming_RealRate(), 100.0f);
    EXPECT_FLOAT_EQ(DebugTiming_FrameScale(), 66666.664f);
    EXPECT_FALSE(DebugTiming_FrameBegun());
}

TEST(DebugTiming, ASectionBeforeTheGraphicsFrameStartsAnOverlayFrameOfItsOwn)
{
    ScopedFakeClock fake;
    TimedFrameStart();
    DebugOverlay_Draw();
    // The pacing wait of the next frame comes before the graphics frame's reset.
    DebugTiming_Begin(0xff804040, "TimingWait");
    EXPECT_TRUE(DebugTiming_FrameBegun());
    ASSERT_EQ(DebugTiming_SectionCount(), 2);
    EXPECT_STREQ(DebugTiming_Sections()[1].name, "TimingWait");
    fake.clock.Advance(16000);
    DebugTiming_End();
    TimedFrameStart();
    fake.clock.Advance(500);
    DebugOverlay_Draw();
    // The wait is not part of the frame's work: it is left out of the rate.
    EXPECT_EQ(DebugTiming_SectionCount(), 1);
    EXPECT_FLOAT_EQ(DebugTiming_RealRate(), 2000.0f);
}

TEST(DebugTiming, PastTheSectionLimitEndsCloseTheInnermostRecordedOne)
{
    ScopedFakeClock fake;
    TimedFrameStart();
    static const char* const kNames[] = {"Outer", "Inner"};
    for (int i = 1; i < kDebugTimingMaxSections - 1; ++i) {
        DebugTiming_Begin(0xffffffff, kNames[0]);
        DebugTiming_End();
    }
    DebugTiming_Begin(0xffffffff, kNames[1]); // section 1,023: the last recorded
    for (int i = 0; i < 5; ++i) DebugTiming_Begin(0xffffffff, "dropped");
    EXPECT_EQ(DebugTiming_SectionCount(), kDebugTimingMaxSections);
    EXPECT_EQ(DebugTiming_OpenCount(), 2);
    fake.clock.Advance(70);
    DebugTiming_End(); // the first dropped section's end closes "Inner"
    const DebugTimingSection& inner = DebugTiming_Sections()[kDebugTimingMaxSections - 1];
    EXPECT_STREQ(inner.name, "Inner");
    EXPECT_EQ(inner.end - inner.start, 70);
    DebugTiming_End(); // then "Total"
    EXPECT_EQ(DebugTiming_OpenCount(), 0);
    for (int i = 0; i < 3; ++i) DebugTiming_End(); // nothing open: nothing happens
    EXPECT_EQ(DebugTiming_OpenCount(), 0);
    DebugOverlay_Draw();
}

TEST(DebugTiming, ASectionLeftOpenAtTheDrawKeepsItsOldEnd)
{
    ScopedFakeClock fake;
    TimedFrameStart();
    DebugTiming_Begin(0xff0000ff, "Update");
    fake.clock.Advance(100);
    DebugTiming_End();
    DebugOverlay_Draw();
    const int64_t oldEnd = DebugTiming_Sections()[1].end;

    TimedFrameStart();
    DebugTiming_Begin(0xff0000ff, "Update");
    fake.clock.Advance(300);
    DebugOverlay_Draw(); // closes "Update", the innermost, and empties the stack
    EXPECT_EQ(DebugTiming_Sections()[1].end - DebugTiming_Sections()[1].start, 300);
    // "Total" keeps the earlier frame's end: no rate of its own, the last one stands.
    EXPECT_EQ(DebugTiming_Sections()[0].end, oldEnd);
    EXPECT_FLOAT_EQ(DebugTiming_RealRate(), 10000.0f);
    EXPECT_EQ(DebugTiming_OpenCount(), 0);
}

} // namespace
