#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "debug/debug_overlay.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/game_end.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "script/error_box.h"
#include "script/errors.h"
#include "script/gc.h"
#include "support/capture_stdout.h"

namespace {

using Calls = std::vector<std::string>;

// Records every call the entry makes to the operating system's controls.
class RecordingControl final : public ProcessControl {
public:
    bool SetPriorityClass(PriorityClass priority, uint32_t* error) override
    {
        calls.push_back(priority == PriorityClass::High ? "high" : "above-normal");
        *error = 5;
        return priority == PriorityClass::AboveNormal ? aboveNormalWorks : highWorks;
    }
    bool SetMainThreadHighest(uint32_t* error) override
    {
        calls.push_back("thread");
        *error = 1;
        return threadWorks;
    }
    bool DisableTimerThrottling() override
    {
        calls.push_back("power");
        return powerWorks;
    }
    bool RegisterGamesTask(uint32_t* error) override
    {
        calls.push_back("mmcss");
        *error = 0x26;
        return mmcssWorks;
    }
    bool SetGamesTaskCritical(uint32_t* error) override
    {
        calls.push_back("critical");
        *error = 2;
        return false;
    }

    Calls calls;
    bool highWorks = true, aboveNormalWorks = true, threadWorks = true, powerWorks = true, mmcssWorks = false;
};

// A life of the runtime that only records; start-up runs the given number of frames.
class RecordingLife final : public RunnerLifecycle {
public:
    void InstallCrashHandlers() override { calls.push_back("crash-handlers"); }
    bool ProcessInit() override
    {
        calls.push_back("init " + Runner_GameDataPath());
        return initWorks;
    }
    void StartUp() override
    {
        calls.push_back("start-up");
        Thread_TagAsMain();
        g_Runner.running = framesToRun > 0;
    }
    void DoFrame() override
    {
        calls.push_back("frame");
        if (--framesToFail == 0) {
            // An error no script caught, ended as the frame function's top-level catch does.
            try {
                RValue five;
                RValue_InitReal(&five, 5);
                throw DVKRSException(&five);
            } catch (DVKRSException& exception) {
                Exception_HandleUnhandled(exception);
            }
            return;
        }
        // The last frame ends the game the way a quit does: through the queue.
        if (--framesToRun == 0) PostMessage(nullptr, WM_QUIT, 0, 0);
    }
    void EndGame() override { calls.push_back("end-game"); }
    void StopInput() override { calls.push_back("stop-input"); }
    void AudioQuit() override { calls.push_back("audio-quit"); }
    void Shutdown() override
    {
        calls.push_back("shut-down");
        parameterCounts.push_back(CommandLine_ParameterCount());
    }
    // The runner's own release keeps the main thread's tag: this thread stays the process's main
    // thread, whose write barriers the collector needs in the tests that follow.
    void ReleaseGameState() override { calls.push_back("release"); }

    Calls calls;
    std::vector<int32_t> parameterCounts;
    int framesToRun = 0;
    int framesToFail = -1;
    bool initWorks = true;
};

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Process_SetControl(&control);
        g_RunnerOptions = RunnerOptions{};
        Timing_SetSleepMargin(10);
    }
    void TearDown() override
    {
        Process_SetControl(nullptr);
        g_RunnerOptions = RunnerOptions{};
        GC_Enabled = true;
        DebugOverlay_Flags[0] = DebugOverlay_Flags[1] = 0;
        Timing_SetSleepMargin(10);
        Messages_Clear();
    }
    int Run(const std::string& line)
    {
        CapturedStdOut out;
        const int code = Runner_Run(line, life);
        log = out.Text();
        return code;
    }

    RecordingControl control;
    RecordingLife life;
    std::string log;
};

TEST_F(EntryTest, APassRunsFramesUntilQuitThenEndsTheGame)
{
    life.framesToRun = 3;
    EXPECT_EQ(Run("mk -game /games/a.win"), 0);
    EXPECT_EQ(life.calls, (Calls{"init /games/a.win", "start-up", "frame", "frame", "frame", "end-game", "stop-input",
                                 "audio-quit", "shut-down", "release"}));
    EXPECT_TRUE(g_Runner.quitReceived);
    EXPECT_EQ(control.calls, (Calls{"high", "thread", "power", "mmcss"}));
}

TEST_F(EntryTest, AnUnhandledErrorEndsTheRunThroughShutDownWithItsExitCode)
{
    g_ErrorShow = ErrorShowState{};
    g_ErrorProbe = false;
    life.framesToRun = 5;
    life.framesToFail = 2;
    EXPECT_EQ(Run("mk -noerrors -game /games/a.win -exit /games/b.win"), 1);
    // No more frames, no game end events and no relaunch, but the whole shut-down.
    EXPECT_EQ(life.calls, (Calls{"init /games/a.win", "start-up", "frame", "frame", "stop-input", "audio-quit",
                                 "shut-down", "release"}));
    EXPECT_NE(log.find("ERROR!!! :: 5\n"), std::string::npos) << log;
    g_ErrorShow = ErrorShowState{};
    g_PendingRoomSwitch = -1;
    g_ExitCode = 0;
    Exception_ResetUnhandled();
}

TEST_F(EntryTest, HeadlessRunsNoFrameAndSkipsTheGameEnd)
{
    life.framesToRun = 3;
    Run("mk -headless -game /games/a.win");
    EXPECT_EQ(life.calls, (Calls{"crash-handlers", "init /games/a.win", "start-up", "stop-input", "audio-quit",
                                 "shut-down", "release"}));
}

TEST_F(EntryTest, CrashHandlersComeWithDumpOptions)
{
    for (const char* option : {"-minidump", "-fullminidump"}) {
        g_RunnerOptions = RunnerOptions{};
        life.calls.clear();
        Run(std::string("mk ") + option);
        ASSERT_FALSE(life.calls.empty());
        EXPECT_EQ(life.calls.front(), "crash-handlers") << option;
    }
    g_RunnerOptions = RunnerOptions{};
    life.calls.clear();
    Run("mk");
    EXPECT_NE(life.calls.front(), "crash-handlers");
}

TEST_F(EntryTest, AFailedProcessInitEndsWithZero)
{
    life.initWorks = false;
    g_ExitCode = 5;
    EXPECT_EQ(Run("mk -game x.win"), 0);
    EXPECT_EQ(life.calls.size(), 1u);
}

TEST_F(EntryTest, ARelativeGamePathBecomesFull)
{
    Run("mk -game some/../dir/file.win");
    const std::string expected = (std::filesystem::current_path() / "dir/file.win").string();
    EXPECT_EQ(life.calls.front(), "init " + expected);
}

TEST_F(EntryTest, AnExitFileRunsASecondPassWithTwoParameters)
{
    Run("mk -game /games/first.win -exit /games/second.win extra");
    EXPECT_EQ(life.calls, (Calls{"init /games/first.win", "start-up", "end-game", "stop-input", "audio-quit",
                                 "shut-down", "release", "init /games/second.win", "start-up", "end-game", "stop-input",
                                 "audio-quit", "shut-down", "release"}));
    EXPECT_EQ(life.parameterCounts, (std::vector<int32_t>{6, 2}));
    EXPECT_EQ(std::count(log.begin(), log.end(), '*'), 2 * (39 + 39 + 2)); // one banner per pass
}

TEST_F(EntryTest, NormalProcessPriorityLeavesPrioritiesAlone)
{
    Run("mk -normalprocesspriority");
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(log.find("priority"), std::string::npos);
}

TEST_F(EntryTest, RefusedPrioritiesAreLoggedAndStartUpGoesOn)
{
    struct Case {
        bool high, aboveNormal, thread, power, mmcss;
        Calls calls;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         true,
         false,
         {"high", "thread", "power", "mmcss"},
         {"Attempting to use high process priority settings\n", "Set process priority to HIGH_PRIORITY_CLASS\n",
          "Set main thread priority to HIGHEST\n",
          "Couldn't set main thread characteristics with AvSetMmThreadCharacteristicsA() - error: 0x00000026\n"}},
        {false,
         true,
         false,
         false,
         true,
         {"high", "above-normal", "thread", "power", "mmcss", "critical"},
         {"!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x00000005), trying "
          "ABOVE_NORMAL_PRIORITY_CLASS\n",
          "Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n",
          "!!! Couldn't set thread priority to HIGHEST (error: 0x00000001)\n",
          "!!! Couldn't set process power settings\n", "Registered with MMCSS 'Games' task\n",
          "!!! Couldn't set MMCSS thread priority to CRITICAL (error: 0x00000002)\n"}},
        {false,
         false,
         true,
         true,
         false,
         {"high", "above-normal", "thread", "power", "mmcss"},
         {"!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x00000005)\n"}},
    };
    for (const Case& c : cases) {
        control = RecordingControl{};
        control.highWorks = c.high;
        control.aboveNormalWorks = c.aboveNormal;
        control.threadWorks = c.thread;
        control.powerWorks = c.power;
        control.mmcssWorks = c.mmcss;
        life.calls.clear();
        Run("mk -debugoutput");
        Console_SetTraceEnabled(false);
        EXPECT_EQ(control.calls, c.calls);
        for (const char* line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line;
        EXPECT_NE(std::find(life.calls.begin(), life.calls.end(), "start-up"), life.calls.end());
        // Without the trace console a start says nothing of what was refused.
        Run("mk");
        for (const char* line : c.lines) {
            if (std::strstr(line, "Couldn't") != nullptr) {
                EXPECT_EQ(log.find(line), std::string::npos) << line;
            }
        }
    }
}

TEST_F(EntryTest, SchedulerResolutionLowersTheSleepMarginWhileActive)
{
    CapturedStdOut out;
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);

    Timing_SetSchedulerResolution(4);
    EXPECT_EQ(Timing_GetSchedulerResolution(), 4);
    EXPECT_EQ(Timing_GetSleepMargin(), 4);
    Timing_SetSchedulerResolution(2); // replaces the first, margin measured from the restored one
    EXPECT_EQ(Timing_GetSleepMargin(), 2);
    Timing_ClearSchedulerResolution();
    EXPECT_EQ(Timing_GetSchedulerResolution(), -1);
    EXPECT_EQ(Timing_GetSleepMargin(), 10);

    Timing_SetSleepMargin(1);
    Timing_SetSchedulerResolution(5); // a smaller margin stays
    EXPECT_EQ(Timing_GetSleepMargin(), 1);
    Timing_ClearSchedulerResolution();

    EXPECT_EQ(out.Text(), "Setting scheduler resolution to 4\nUnsetting previous scheduler resolution of 4\n"
                          "Setting scheduler resolution to 2\nUnsetting previous scheduler resolution of 2\n"
                          "Setting scheduler resolution to 5\nUnsetting previous scheduler resolution of 5\n");
}

TEST_F(EntryTest, ProcessMessagesOnlyPumpsOnTheEnteringThread)
{
    g_Runner.running = true;
    g_Runner.quitReceived = false;
    g_Runner.mainThreadId = 0;
    PostMessage(nullptr, WM_QUIT, 0, 0);
    ProcessMessages(); // nobody has entered the process yet
    EXPECT_TRUE(g_Runner.running);
    g_Runner.mainThreadId = Process_CurrentThreadId();

    Thread other;
    ASSERT_TRUE(other.Start(
        "pump", [](void*) { ProcessMessages(); }, nullptr));
    other.Join();
    EXPECT_TRUE(g_Runner.running);

    ProcessMessages();
    EXPECT_FALSE(g_Runner.running);
    EXPECT_TRUE(g_Runner.quitReceived);
}

TEST_F(EntryTest, GameFolderFollowsTheGamePath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/games/mk/data.win", "/games/mk/"},
        {"C:\\games\\data.win", "C:\\games/"},
        {"data.win", "/"},
    };
    for (auto [path, folder] : cases) {
        Runner_SetGameDataPath(path);
        EXPECT_STREQ(Runner_GameFolder(), folder) << path;
    }
    Runner_SetGameDataPath("");
}

} // namespace
