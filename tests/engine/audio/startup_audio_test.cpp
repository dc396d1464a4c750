// Start-up hands the audio library the engine's operation tables; "-noaudio" leaves them alone.
#include <gtest/gtest.h>

#include <string>

#include "audio/dval_platform.h"
#include "audio_test_support.h"
#include "engine/host/fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

std::vector<uint8_t> SilentGame()
{
    GameDataWriter w;
    HeaderDesc header;
    header.windowWidth = 64;
    header.windowHeight = 64;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    RoomDesc room;
    room.name = "rm_quiet";
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

// Starts the game with the command line's tokens, logs two library lines and ends the game;
// answers what the consoles printed after start-up.
std::string LogThroughStartedGame(const std::vector<std::string>& tokens)
{
    TempSandbox box{"game", ""};
    box.Enter(box.root);
    ScopedFakeClock fake{1};
    Runner_ResetAsNewProcess();
    CommandLine_ParseTokens(tokens);
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", SilentGame()));
    std::string text;
    {
        CapturedStdOut startUp;
        Runner_StartUp();
        EXPECT_TRUE(g_Runner.running) << startUp.Text();
    }
    {
        CapturedStdOut out;
        DVAL_Log(4, "%s", "Decoding 100% of %s...\n");
        DVAL_Log(3, "%s", "Note: No audio will be heard.\n");
        text = out.Text();
    }
    g_Runner.running = false;
    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
    Runner_SetGameDataPath("");
    return text;
}

TEST(AudioStartUp, TheLibraryLogsThroughTheEngineConsolesOnceTheGameStarts)
{
    ScopedDvalDefaults defaults;
    const std::string text = LogThroughStartedGame({"runner"});
    EXPECT_NE(text.find("Decoding 100% of %s...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Warning! - "), std::string::npos) << "warnings are runtime warnings: " << text;
    EXPECT_NE(text.find("Note: No audio will be heard.\n"), std::string::npos) << text;
}

TEST(AudioStartUp, WithNoAudioTheLibraryKeepsItsDefaults)
{
    ScopedDvalDefaults defaults;
    const std::string text = LogThroughStartedGame({"runner", "-noaudio"});
    EXPECT_EQ(text.find("Decoding 100%"), std::string::npos) << "the default logger writes past the consoles";
    EXPECT_EQ(g_RunnerOptions.noAudio, true);
    g_RunnerOptions = RunnerOptions{};
}

} // namespace
