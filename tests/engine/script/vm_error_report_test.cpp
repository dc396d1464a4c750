// An interpreter error raised off the main thread cannot become a script
// exception: it stops the run, the process goes on, and the main thread
// shows the error at its next frame.
#include <gtest/gtest.h>

#include <thread>

#include "host/command_line.h"
#include "host/game_end.h"
#include "script/error_box.h"
#include "script/string.h"
#include "vm_program.h"

namespace {

using namespace vm_test;

class VMErrorReport : public VMProgramTest {
protected:
    void SetUp() override
    {
        VMProgramTest::SetUp();
        g_ErrorShow = ErrorShowState{};
        g_ErrorOccurred = false;
        g_RunnerOptions.noErrors = true;
        g_PendingRoomSwitch = -1;
    }
    void TearDown() override
    {
        g_ErrorShow = ErrorShowState{};
        g_ErrorOccurred = false;
        g_RunnerOptions.noErrors = false;
        g_PendingRoomSwitch = -1;
        VMProgramTest::TearDown();
    }
    // A bad instruction, then a result the run must not reach.
    static Asm BadThenSeven()
    {
        Asm a;
        a.Word(0xFF0F0000u | 0xFFF0).PushInt(7).Conv(BT_INT, BT_VARIABLE).Ret();
        return a;
    }
};

TEST_F(VMErrorReport, OffTheMainThreadTheRunStopsAndTheMainThreadShowsIt)
{
    const Asm program = BadThenSeven();
    RValue result;
    RValue_InitUnset(&result);
    std::thread worker([&] { result = Run(program); });
    worker.join();
    EXPECT_NE(result.Kind(), VALUE_REAL);
    EXPECT_FALSE(g_ErrorOccurred); // nothing shown from the worker itself

    testing::internal::CaptureStdout();
    Error_ShowPendingFromThreads();
    Error_ShowPendingFromThreads(); // shown once
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: Unhandled break instruction 0000fff0\n");
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_TRUE(g_ErrorShow.gameEnding);
}

} // namespace
