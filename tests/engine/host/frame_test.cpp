#include <gtest/gtest.h>

#include <vector>

#include "host/entry.h"
#include "host/frame.h"
#include "host/frame_body.h"
#include "host/game_end.h"
#include "render/display.h"
#include "script/gc.h"
#include "script/memory.h"
#include "support/fake_clock.h"

namespace {

std::vector<RunStage> g_frameStages;
void FrameRecord(RunStage stage) { g_frameStages.push_back(stage); }

// A running game at 60 frames per second on a fake clock that moves 1 µs per reading.
class FramePacing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_FrameStats = FrameStats{};
        g_FrameClock.fixedRate = 1;
        Timing_SetGameSpeed(&g_FrameClock, 60);
        Display_SwapIntervalOverride = true;
        Display_RefreshRate = 60;
        Display_SetVsync(false);
        g_PendingRoomSwitch = -1;
        g_Runner.running = true;
        g_frameStages.clear();
        Run_SetStageObserver(FrameRecord);
        // The first frame starts the statistics.
        g_FrameStats.frameStart = g_FrameStats.workStart = Timing_Time();
        g_FrameStats.previousFrameTime = Timing_Time();
    }
    void TearDown() override
    {
        Run_SetStageObserver(nullptr);
        g_Runner.running = false;
        Display_SwapIntervalOverride = true;
    }

    ScopedFakeClock fake{1};
};

TEST_F(FramePacing, WaitIsTheFramePeriodLessThePreviousWork)
{
    Run_DoFrame();
    fake.clock.Advance(5000); // the frame's work
    Run_DoFrame();
    // 1,000,000 / 60 truncated, less the work and the few clock readings in between.
    EXPECT_LE(g_FrameStats.lastWait, 16666 - 5000);
    EXPECT_GE(g_FrameStats.lastWait, 16666 - 5000 - 40);

    // A frame longer than the period waits nothing, and the next is not shortened.
    fake.clock.Advance(25000);
    Run_DoFrame();
    EXPECT_EQ(g_FrameStats.lastWait, 0);
    Run_DoFrame();
    EXPECT_GE(g_FrameStats.lastWait, 16666 - 40);
}

TEST_F(FramePacing, RefreshRatioChoosesSwapIntervalOrSleep)
{
    struct Case {
        double refresh;
        int32_t interval; // expected swap interval
        bool sleeps;
    };
    const Case cases[] = {
        {60, 1, false},  {144, 2, false}, {150, 2, false}, // 2.5 rounds down
        {210, 3, false}, {300, 0, true},                   // r = 5: the frame sleeps
    };
    Display_SwapIntervalOverride = false;
    for (const Case& c : cases) {
        Display_RefreshRate = c.refresh;
        Run_DoFrame();
        EXPECT_EQ(Display_SwapInterval, c.interval) << c.refresh;
        EXPECT_EQ(g_FrameStats.lastWait > 0, c.sleeps) << c.refresh;
    }
}

TEST_F(FramePacing, TimingMethodTwoNeitherWaitsNorChoosesAndMeasuresSpeed)
{
    g_FrameStats.timingMethod = 2;
    g_FrameClock.fixedRate = 0;
    Display_SwapIntervalOverride = false;
    Display_SwapInterval = 7;
    const size_t waitsBefore = fake.clock.waits.size();
    Run_DoFrame();
    fake.clock.Advance(10000);
    Run_DoFrame();
    EXPECT_EQ(Display_SwapInterval, 7);
    EXPECT_EQ(fake.clock.waits.size(), waitsBefore);
    EXPECT_NEAR(Timing_GetGameSpeed(&g_FrameClock), 100.0, 1.0);
    g_FrameStats.timingMethod = 1;
    g_FrameClock.fixedRate = 1;
}

TEST_F(FramePacing, GameSpeedFallsBackToMeasuredRateThenThirty)
{
    FrameClock clock;
    EXPECT_EQ(Timing_GetGameSpeed(&clock), 30.0); // speed 0, no delta yet
    clock.lastDelta = 20000;
    EXPECT_EQ(Timing_GetGameSpeed(&clock), 50.0);
    Timing_SetGameSpeed(&clock, 75);
    EXPECT_EQ(Timing_GetGameSpeed(&clock), 75.0);
    EXPECT_EQ(clock.lastDelta.load(), 0);
    // A fixed-rate tick moves the reference by exactly one period.
    const int64_t reference = clock.reference.load();
    FrameClock_Tick(&clock);
    EXPECT_EQ(clock.reference.load() - reference, 13333);
    EXPECT_EQ(clock.accumulated.load(), 13333);
}

TEST_F(FramePacing, FpsChangesOnlyWhenANewSecondBegins)
{
    fake.clock.Set(5000000);
    g_FrameStats.secondStart = g_FrameStats.frameStart = g_FrameStats.workStart = Timing_Time();
    for (int i = 0; i < 3; ++i) Run_DoFrame();
    EXPECT_EQ(g_FrameStats.fps, 0);
    fake.clock.Set(6000000 + 100);
    Run_DoFrame();
    EXPECT_EQ(g_FrameStats.fps, 3);
    EXPECT_EQ(g_FrameStats.framesThisSecond, 1);
}

TEST_F(FramePacing, FirstDeltaTimeIsTheTimeSinceRunStart)
{
    g_FrameStats.previousFrameTime = Timing_Time();
    fake.clock.Advance(4000);
    Run_DoFrame();
    // The wait (about 16.6 ms) and the work both count.
    EXPECT_GE(g_FrameStats.deltaTime, 4000 + 12000);
    EXPECT_LE(g_FrameStats.deltaTime, 4000 + 16666 + 100);
}

TEST_F(FramePacing, DebuggerHoldRunsNoFrameBody)
{
    g_FrameStats.debuggerHold = true;
    Run_DoFrame();
    EXPECT_TRUE(g_frameStages.empty());
    g_FrameStats.debuggerHold = false;
    Run_DoFrame();
    EXPECT_FALSE(g_frameStages.empty());
}

TEST_F(FramePacing, StoppedGameRunsNoFrameBody)
{
    g_Runner.running = false;
    EXPECT_EQ(Run_DoFrame(), 60);
    EXPECT_TRUE(g_frameStages.empty());
}

std::vector<GCFrameInfo> g_seenByCollector;
FakeClock* g_workClock = nullptr;

// The frame's update takes 3000 µs; the collector's step notes what it was told.
void WorkAndWatchCollector(RunStage stage)
{
    if (stage == RunStage::Step) g_workClock->Advance(3000);
    if (stage == RunStage::CollectGarbage) g_seenByCollector.push_back(g_GCFrameInfo);
}

TEST_F(FramePacing, CollectorStepKnowsThisFrameAndThePreviousFramesWork)
{
    g_seenByCollector.clear();
    g_workClock = &fake.clock;
    Run_SetStageObserver(WorkAndWatchCollector);
    GC_SetFrameInfo({false, 1.0, -1, -1});
    Run_DoFrame();
    const int64_t firstWork = Memory_FrameWorkTime;
    EXPECT_GE(firstWork, 3000);
    Run_DoFrame();
    ASSERT_EQ(g_seenByCollector.size(), 2u);
    const GCFrameInfo& seen = g_seenByCollector[1];
    EXPECT_TRUE(seen.pacing);
    EXPECT_EQ(seen.gameSpeed, 60.0);
    EXPECT_EQ(seen.frameStart, g_FrameStats.workStart);
    EXPECT_EQ(seen.previousFrameWork, firstWork);

    // Timing method 2 does not pace: the collector keeps to its own budget.
    g_FrameStats.timingMethod = 2;
    Run_DoFrame();
    EXPECT_FALSE(g_seenByCollector.back().pacing);
    g_FrameStats.timingMethod = 1;
}

} // namespace
