#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/sandbox.h"
#include "debug/debug_overlay.h"
#include "gamedata_writer.h"
#include "host/command_line.h"
#include "host/entry.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "platform/clock.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_lines;
void Record(LoaderConsole, const char* text) { g_lines.push_back(text); }

bool RunnerLoadGameLogged(const std::string& text)
{
    for (const std::string& l : g_lines)
        if (l == text) return true;
    return false;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> SmallGame()
{
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    return w.Build();
}

class RunnerLoadGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        LoadSave_SetProjectName("", false);
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_lines.clear();
        GameData_SetLogSink(Record);
    }
    void TearDown() override
    {
        GameData_SetLogSink(nullptr);
        GameData_Free();
        Runner_SetGameDataPath("");
        Timing_SetSleepMargin(10);
        DebugOverlay_Flags[0] = 0;
    }

    TempSandbox box{"game", ""};
    const std::string root = box.root;
    const std::string bundle = box.bundle;
};

} // namespace

TEST_F(RunnerLoadGameTest, ReadsGameOptionsFileAndDebugInfo)
{
    const std::string game = bundle + "/game.win";
    WriteBytes(game, SmallGame());
    std::ofstream(bundle + "/options.ini") << "[Windows]\nSleepMargin=-5\nVertexBufferMethod=7\n"
                                              "[DEFAULT]\nDebug=1\nTrace=1\nOrientPortrait=False\n"
                                              "[ext]\nPreGraphicsInitFile=libfoo.so\nPreGraphicsInitArg=bar\n";
    DebugInfoDesc debug;
    debug.lineTables = {{10, 20, 30}};
    debug.codeToLineTable = {0, -1, 5};
    debug.sources = {"a = 1;"};
    WriteBytes(bundle + "/game.dvdebug", BuildDebugInfo(debug));

    Runner_SetGameDataPath(game);
    int exitCode = -1;
    ASSERT_TRUE(RunnerLoadGame(&exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(g_GameData.size, SmallGame().size());
    EXPECT_TRUE(RunnerLoadGameLogged("RunnerLoadGame() - " + game + "\n"));
    EXPECT_TRUE(RunnerLoadGameLogged("####!!!!$$$$$$ pwd - " + bundle + "\n"));
    EXPECT_TRUE(RunnerLoadGameLogged("Checking if INIFile exists at " + bundle + "/options.ini\n"));
    EXPECT_TRUE(RunnerLoadGameLogged("INIFile " + bundle + "/options.ini Exists, loading....\n"));
    EXPECT_TRUE(RunnerLoadGameLogged("Loaded File " + game + "(" + std::to_string(g_GameData.size) + ")\n"));

    EXPECT_EQ(Timing_GetSleepMargin(), 0); // negative margins read as 0 here
    EXPECT_EQ(g_GameOptions.vertexBufferMethod, 0);
    EXPECT_EQ(DebugOverlay_Flags[0], kDebugOverlayOpenMain);
    EXPECT_TRUE(g_RunnerOptions.trace);
    EXPECT_FALSE(g_GameOptions.orientation[2]);
    ASSERT_EQ(g_GameOptions.preGraphicsInits.size(), 1u);
    EXPECT_EQ(g_GameOptions.preGraphicsInits[0].first, "libfoo.so");
    EXPECT_EQ(g_GameOptions.preGraphicsInits[0].second, "bar");

    const uint8_t* lines = DebugInfo_FindCodeLines(0);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(LoadU32(lines), 3u);
    EXPECT_EQ(LoadU32(lines + 12), 30u);
    EXPECT_EQ(DebugInfo_FindCodeLines(1), nullptr); // no line table
    EXPECT_EQ(DebugInfo_FindCodeLines(2), nullptr); // table index out of range
    EXPECT_EQ(DebugInfo_FindCodeLines(3), nullptr);
    EXPECT_EQ(DebugInfo_FindCodeLines(-1), nullptr);
    EXPECT_EQ(g_GameData.scptCount, 1u);
}

TEST_F(RunnerLoadGameTest, CommandLineOptionsKeepTheirKeys)
{
    const std::string game = bundle + "/game.win";
    WriteBytes(game, SmallGame());
    std::ofstream(bundle + "/options.ini") << "[Windows]\nSleepMargin=25\nVertexBufferMethod=2\n";
    g_RunnerOptions.sleepMarginGiven = true;
    g_RunnerOptions.noVertexBufferChoice = true;
    Timing_SetSleepMargin(3);
    Runner_SetGameDataPath(game);
    ASSERT_TRUE(RunnerLoadGame(nullptr));
    EXPECT_EQ(Timing_GetSleepMargin(), 3);
    EXPECT_EQ(g_GameOptions.vertexBufferMethod, 0);
}

TEST_F(RunnerLoadGameTest, GameOnlyInTheSaveAreaIsReadFromThere)
{
    LoadSave_SetProjectName("Marrow", false);
    WriteBytes(root + "/data/Marrow/saved.win", SmallGame());
    Runner_SetGameDataPath("saved.win");
    ASSERT_TRUE(RunnerLoadGame(nullptr));
    EXPECT_TRUE(RunnerLoadGameLogged("not in bundle\n"));
    EXPECT_EQ(g_GameData.size, SmallGame().size());
}

TEST_F(RunnerLoadGameTest, MissingGameEndsWithExitCodeOne)
{
    Runner_SetGameDataPath(bundle + "/none.win");
    int exitCode = 0;
    EXPECT_FALSE(RunnerLoadGame(&exitCode));
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(RunnerLoadGameLogged("Unable to find game!!: " + bundle + "/none.win"));

    GameData_Free();
    Runner_SetGameDataPath("");
    g_RunnerOptions.headless = true;
    exitCode = 0;
    EXPECT_FALSE(RunnerLoadGame(&exitCode));
    EXPECT_EQ(exitCode, 1);
}
