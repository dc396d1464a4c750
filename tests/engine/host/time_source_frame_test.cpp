// Time sources driven by the frame on a fake clock: roots 0 and 2 count the
// clock between frame starts, root 1 the previous frame's delta_time.
#include <gtest/gtest.h>

#include <vector>

#include "host/entry.h"
#include "host/frame.h"
#include "host/game_end.h"
#include "instances/time_sources.h"
#include "render/display.h"
#include "script/array.h"
#include "script/function_registry.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"

namespace {

std::vector<int32_t> g_fired; // the callback's first argument, per firing

void F_Record(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_fired.push_back(argc > 0 ? int32_t(args[0].real) : -1);
    RValue_InitUndefined(&result);
}

class TimeSourceFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        TimeSource_FreeAll();
        TimeSource_InitRoots();
        g_fired.clear();
        Function_Add("ts_frame_record", F_Record, -1, false);
        int32_t id = -1;
        Function_Find("ts_frame_record", &id);
        RValue_InitReal(&callback, id);
        g_FrameStats = FrameStats{};
        g_FrameClock.fixedRate = 1;
        Timing_SetGameSpeed(&g_FrameClock, 60);
        Display_SwapIntervalOverride = true;
        Display_SetVsync(false);
        g_PendingRoomSwitch = -1;
        g_Runner.running = true;
        g_FrameStats.frameStart = g_FrameStats.workStart = Timing_Time();
        g_FrameStats.previousFrameTime = Timing_Time();
    }
    void TearDown() override
    {
        g_Runner.running = false;
        TimeSource_FreeAll();
        Function_FreeTable();
        Function_ClearNames();
    }
    void Started(int32_t parent, int32_t tag)
    {
        RValue args;
        Array_FromReals(&args, 1, double(tag));
        const int32_t id =
            TimeSource_Create(parent, 1.0, TIME_SOURCE_UNITS_SECONDS, &callback, &args, 1, TIME_SOURCE_EXPIRE_AFTER);
        RValue_FreeIfOwned(&args);
        static_cast<CConfigurableTimeSource*>(TimeSource_Find(id))->Start();
    }

    ScopedFakeClock fake{1};
    RValue callback;
};

TEST_F(TimeSourceFrames, EachRootFiresOnItsOwnClock)
{
    Started(TIME_SOURCE_GLOBAL, 0);
    Started(TIME_SOURCE_GAME, 1);
    ASSERT_GE(TimeSource_CallLater(1.0, TIME_SOURCE_UNITS_SECONDS, &callback, false), 0);

    // A second passes before the frame: the real-time roots see it at once; the
    // game root sees it as the frame's delta_time in the frame after.
    fake.clock.Advance(1000000);
    Run_DoFrame();
    EXPECT_EQ(g_fired, (std::vector<int32_t>{0, -1}));
    Run_DoFrame();
    EXPECT_EQ(g_fired, (std::vector<int32_t>{0, -1, 1}));
    EXPECT_TRUE(TimeSource_Root(TIME_SOURCE_CALL_LATER)->children.empty());
}

} // namespace
