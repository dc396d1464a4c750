// The display queries as a running game reaches them: the display builtins,
// the monitor a fullscreen window covers and the size a game sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "host/window.h"
#include "platform/window.h"
#include "render/display.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

std::vector<uint8_t> DisplayQGame()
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

double DisplayQCall(const char* name, std::vector<double> numbers = {})
{
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_InitReal(&args[i], numbers[i]);
    RValue result;
    RValue_InitUndefined(&result);
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    const double value = result.Kind() == VALUE_REAL ? result.real : -12345;
    RValue_Free(&result);
    return value;
}

class DisplayQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        // Two monitors side by side; the window opens centred on the first.
        Window_Headless().SetDisplays({DisplayRect{0, 0, 1920, 1080}, DisplayRect{1920, 0, 2560, 1440}});
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", DisplayQGame()));
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running);
        Run_DoFrame();
    }
    void TearDown() override
    {
        g_Runner.running = false;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Runner_SetGameDataPath("");
        Window_Headless().SetScreenSize(1920, 1080);
        Window_Headless().SetActive(true);
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
};

TEST_F(DisplayQueries, TheDisplayBuiltinsReadTheMonitorTheCursorAndTheMultisampleSupport)
{
    EXPECT_EQ(DisplayQCall("display_get_width"), 1920);
    EXPECT_EQ(DisplayQCall("display_get_height"), 1080);
    EXPECT_EQ(DisplayQCall("display_get_orientation"), 0);
    EXPECT_EQ(DisplayQCall("shaders_are_supported"), 1);
    // The device offers 2 and 4 samples: display_aa reads that capability mask.
    EXPECT_EQ(DisplayAA, 2 + 4);

    // The cursor in screen pixels: the client point plus the window's place.
    const double x = DisplayQCall("window_get_x"), y = DisplayQCall("window_get_y");
    ASSERT_GT(x, 0);
    Window_Headless().ScriptMouseMove(10, 20);
    ProcessMessages();
    EXPECT_EQ(DisplayQCall("display_mouse_get_x"), x + 10);
    EXPECT_EQ(DisplayQCall("display_mouse_get_y"), y + 20);
    DisplayQCall("display_mouse_set", {x + 50, y + 60});
    int32_t cx = 0, cy = 0;
    ASSERT_TRUE(Window_Headless().CursorPos(&cx, &cy));
    EXPECT_EQ(cx, 50);
    EXPECT_EQ(cy, 60);
    // Without the focus the cursor stays where the user left it.
    Window_Headless().ScriptFocus(false);
    ProcessMessages();
    DisplayQCall("display_mouse_set", {x + 5, y + 5});
    ASSERT_TRUE(Window_Headless().CursorPos(&cx, &cy));
    EXPECT_EQ(cx, 50);

    // display_reset keeps a sample count the device offers, else none, and asks for a reset.
    g_FrameStats.displayResetCountdown = 0;
    DisplayQCall("display_reset", {8, 1});
    EXPECT_EQ(GR_GetMultisampleLevel(), 0);
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
    DisplayQCall("display_reset", {0x104, 0});
    EXPECT_EQ(GR_GetMultisampleLevel(), 4);
    EXPECT_FALSE(Display_GetVsync());
    Run_DoFrame();
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 0);
}

// Borderless fullscreen is a window over the whole monitor it is on; leaving
// it gives the windowed size back.
TEST_F(DisplayQueries, BorderlessFullscreenCoversTheMonitorTheWindowIsOn)
{
    DisplayQCall("window_set_position", {2100, 100});
    Run_DoFrame();
    const double width = DisplayQCall("window_get_width"), height = DisplayQCall("window_get_height");
    DisplayQCall("window_enable_borderless_fullscreen", {1});
    DisplayQCall("window_set_fullscreen", {1});
    Run_DoFrame();
    EXPECT_EQ(DisplayQCall("window_get_x"), 1920);
    EXPECT_EQ(DisplayQCall("window_get_y"), 0);
    EXPECT_EQ(DisplayQCall("window_get_width"), 2560);
    EXPECT_EQ(DisplayQCall("window_get_height"), 1440);
    EXPECT_EQ(DisplayQCall("display_get_width"), 2560);
    EXPECT_EQ(DisplayQCall("display_get_height"), 1440);
    int32_t sw = 0, sh = 0;
    GR_GetScreenSize(&sw, &sh);
    EXPECT_EQ(sw, 2560);
    EXPECT_EQ(sh, 1440);

    DisplayQCall("window_set_fullscreen", {0});
    Run_DoFrame();
    EXPECT_EQ(DisplayQCall("window_get_width"), width);
    EXPECT_EQ(DisplayQCall("window_get_height"), height);
}

// A size the game sets is the drawing area at once, with the window's corner kept;
// the reset of the next frame keeps it.
TEST_F(DisplayQueries, ASizeTheGameSetsIsTheDrawingAreaAtOnce)
{
    const double x = DisplayQCall("window_get_x"), y = DisplayQCall("window_get_y");
    DisplayQCall("window_set_size", {400, 300});
    int32_t sw = 0, sh = 0;
    GR_GetScreenSize(&sw, &sh);
    EXPECT_EQ(sw, 400);
    EXPECT_EQ(sh, 300);
    EXPECT_EQ(DisplayQCall("window_get_x"), x);
    EXPECT_EQ(DisplayQCall("window_get_y"), y);
    Run_DoFrame();
    GR_GetScreenSize(&sw, &sh);
    EXPECT_EQ(sw, 400);
    EXPECT_EQ(sh, 300);
    EXPECT_EQ(DisplayQCall("window_get_width"), 400);
}

} // namespace
