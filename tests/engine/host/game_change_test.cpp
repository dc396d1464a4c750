#include "host/game_change.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "host/entry.h"
#include "host/room_switch.h"
#include "host/window.h"
#include "host/window_builtins.h"
#include "platform/process.h"
#include "platform/runner_block.h"
#include "platform/window.h"
#include "script/string.h"
#include "script/value.h"
#include "support/capture_stdout.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

class GameChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvrin-change-XXXXXX";
        folder = mkdtemp(pattern);
        unsetenv(kRunnerBlockVariable);
    }
    void TearDown() override
    {
        RunnerBlock_Release();
        unsetenv(kRunnerBlockVariable);
        fs::remove_all(folder);
    }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
    }
    std::string folder;
};

TEST_F(GameChange, ParametersSplitWithoutAShell)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Process_SplitParameters(nullptr), V{});
    EXPECT_EQ(Process_SplitParameters("  -game  other.dat "), (V{"-game", "other.dat"}));
    EXPECT_EQ(Process_SplitParameters("\"a b\" c\"d e\""), (V{"a b", "cd e"}));
    EXPECT_EQ(Process_SplitParameters("x; rm -rf / $(id) `id`"), (V{"x;", "rm", "-rf", "/", "$(id)", "`id`"}));
    EXPECT_EQ(Process_SplitParameters("\"\" \\\"q\\\""), (V{"", "\"q\""}));
}

TEST_F(GameChange, TheChildGetsItsArgumentsTheFolderAndTheBlockAndTheParentStopsWaitingWhenItEnds)
{
    ASSERT_EQ(
        [] {
            uint32_t error = 0;
            return RunnerBlock_CreateOrMap(&error);
        }(),
        RunnerBlockSetup::Created);
    std::ofstream(folder + "/child.sh")
        << "printf '%s|%s|%s' \"$1\" \"$KELVRIN_RUNNER_BLOCK_HANDLE\" \"$(pwd)\" > out.txt\n";
    const uint32_t before = RunnerBlock_HandOverCount();
    CapturedStdOut out;
    const int64_t pid = GameChange_Start("/bin/sh", "child.sh \"a b; touch pwned\"", folder.c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(GameChange_AwaitHandOver(pid, before, kHandOverTimeoutMicros), HandOverResult::ChildExited);
    const std::string text = Read(folder + "/out.txt");
    EXPECT_EQ(text.substr(0, text.find('|')), "a b; touch pwned");
    EXPECT_NE(text.find('|'), text.rfind('|')); // a handle was exported
    EXPECT_NE(text.substr(text.find('|') + 1, 1), "|");
    EXPECT_EQ(text.substr(text.rfind('|') + 1), fs::canonical(folder).string());
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr); // the parent does not keep it

    EXPECT_EQ(GameChange_Start("/nonexistent/runner", "", nullptr), -1);
    EXPECT_NE(out.Text().find("CreateProcess() failed with error code: 0x2\n"), std::string::npos);
}

TEST_F(GameChange, AChildMapsTheInheritedBlockAndCountsItsFirstFrame)
{
    const int fd = memfd_create("test-block", 0);
    ASSERT_EQ(ftruncate(fd, sizeof(SharedRunnerBlock)), 0);
    auto* parent = static_cast<SharedRunnerBlock*>(
        mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(parent, MAP_FAILED);
    new (parent) SharedRunnerBlock();
    parent->gameWidth = 321;
    char hex[32];
    std::snprintf(hex, sizeof hex, "%X", fd);
    setenv(kRunnerBlockVariable, hex, 1);
    uint32_t error = 0;
    ASSERT_EQ(RunnerBlock_CreateOrMap(&error), RunnerBlockSetup::Inherited);
    EXPECT_FALSE(RunnerBlock_IsFirstLaunch());
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr);
    EXPECT_EQ(RunnerBlock_Get()->gameWidth, 321);
    RunnerBlock_NoteFramePresented();
    RunnerBlock_NoteFramePresented();
    EXPECT_EQ(parent->handOverCounter, 1u);
    munmap(parent, sizeof(SharedRunnerBlock));
    RunnerBlock_Release(); // closes fd

    for (const char* bad : {"ZZ", "", "7FFFFFF0", "0"}) {
        setenv(kRunnerBlockVariable, bad, 1);
        EXPECT_EQ(RunnerBlock_CreateOrMap(&error), RunnerBlockSetup::InheritFailed) << bad;
    }
}

std::vector<uint8_t> HandOverGame()
{
    GameDataWriter w;
    HeaderDesc header;
    header.windowWidth = 320;
    header.windowHeight = 200;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    RoomDesc room;
    room.name = "room0";
    room.width = 320;
    room.height = 200;
    WriteRooms(w, {room});
    return w.Build();
}

void HandOverCall(const char* name, std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    int32_t id = -1;
    if (!Function_Find(name, &id) || id < 0) {
        ADD_FAILURE() << "no builtin " << name;
        return;
    }
    g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    RValue_Free(&result);
}

RValue HandOverNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue HandOverText(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v;
}

constexpr const char* kHandOverGameVariable = "KELVRIN_TEST_HANDOVER_GAME";
constexpr const char* kHandOverOutVariable = "KELVRIN_TEST_HANDOVER_OUT";

std::string HandOverEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A running game sets its window up and calls game_change. Both runners are this test program started
// afresh (a fork would share this process's collector and worker state): the first runs the first disabled
// test below, and its game_change starts the second on the other one. The second records the window it
// opened with, then presents its first frame, which lets the first end.
TEST_F(GameChange, TheNextRunnerOpensWithTheWindowThePreviousOneLeft)
{
    TempSandbox box{"game", ""};
    const std::string game = WriteGameFile(box.bundle + "/game.win", HandOverGame());
    const std::string out = folder + "/taken.txt";
    setenv(kHandOverGameVariable, game.c_str(), 1);
    setenv(kHandOverOutVariable, out.c_str(), 1);
    uint32_t error = 0;
    const int64_t pid =
        Process_Spawn(Process_ExecutablePath(),
                      {Process_ExecutablePath(), "--gtest_filter=GameChangeHandOver.DISABLED_AFirstRunnerChangesGame",
                       "--gtest_also_run_disabled_tests"},
                      box.root.c_str(), &error);
    unsetenv(kHandOverGameVariable);
    unsetenv(kHandOverOutVariable);
    ASSERT_GT(pid, 0) << error;
    int code = -1;
    for (int waited = 0; !Process_HasExited(pid, &code); ++waited) {
        if (waited == 60000) {
            kill(pid_t(pid), SIGKILL);
            FAIL() << "the first runner did not end";
        }
        usleep(1000);
    }
    EXPECT_EQ(code, 0); // its game_change saw the next runner present its first frame
    std::istringstream taken(Read(out));
    int32_t x = 0, y = 0, minimised = 0, visible = 1, minWidth = 0, maxHeight = 0;
    uint32_t style = 0;
    taken >> x >> y >> minimised >> visible >> style >> minWidth >> maxHeight;
    ASSERT_TRUE(bool(taken)) << Read(out);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 160);
    EXPECT_EQ(minimised, 1);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(style, kStyleBorderless);
    EXPECT_EQ(minWidth, 300);
    EXPECT_EQ(maxHeight, 900);
}

} // namespace

// The runners of the test above: they run only when it starts them.
TEST(GameChangeHandOver, DISABLED_AFirstRunnerChangesGame)
{
    const std::string game = HandOverEnvironment(kHandOverGameVariable);
    if (game.empty()) GTEST_SKIP() << "started only by the game_change test";
    GameChange_SetUpRunnerBlock(); // as the entry does first
    ASSERT_TRUE(RunnerBlock_IsFirstLaunch());
    TempSandbox box{"game", ""};
    box.Enter(box.root);
    Runner_ResetAsNewProcess();
    Runner_SetGameDataPath(game);
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    Run_DoFrame();
    HandOverCall("window_set_showborder", {HandOverNumber(0)});
    HandOverCall("window_set_min_width", {HandOverNumber(300)});
    HandOverCall("window_set_max_height", {HandOverNumber(900)});
    HandOverCall("window_set_rectangle",
                 {HandOverNumber(150), HandOverNumber(160), HandOverNumber(500), HandOverNumber(400)});
    Run_DoFrame();
    HandOverCall("window_minimise", {});
    RValue arguments[] = {HandOverText(""), HandOverText("--gtest_filter=GameChangeHandOver.DISABLED_"
                                                         "TheNextRunnerRecordsTheWindowItTookOver "
                                                         "--gtest_also_run_disabled_tests")};
    HandOverCall("game_change", {arguments[0], arguments[1]});
    FAIL() << "game_change came back"; // it ends this process once the next runner took over
}

TEST(GameChangeHandOver, DISABLED_TheNextRunnerRecordsTheWindowItTookOver)
{
    const std::string game = HandOverEnvironment(kHandOverGameVariable);
    const std::string out = HandOverEnvironment(kHandOverOutVariable);
    if (game.empty() || out.empty()) GTEST_SKIP() << "started only by game_change";
    GameChange_SetUpRunnerBlock(); // as the entry does first
    ASSERT_FALSE(RunnerBlock_IsFirstLaunch());
    TempSandbox box{"game", ""};
    box.Enter(box.root);
    Runner_ResetAsNewProcess();
    Runner_SetGameDataPath(game);
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    WindowBackend& backend = Window_Backend();
    const MainWindowState& w = Window_State();
    {
        std::ofstream record(out + ".part");
        record << Window_GetX() << ' ' << Window_GetY() << ' ' << int(backend.IsMinimised()) << ' '
               << int(backend.IsVisible()) << ' ' << w.style << ' ' << w.minWidth << ' ' << w.maxHeight << '\n';
    }
    std::filesystem::rename(out + ".part", out);
    Run_DoFrame(); // the first presented frame: the first runner may end
    g_Runner.running = false;
    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
}
