#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame.h"
#include "host/input.h"
#include "host/window.h"
#include "host/window_builtins.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"
#include "support/builtin_call.h"
#include "support/scripted_window.h"

namespace {

class WindowBuiltins : public ScriptedWindow {
protected:
    void SetUp() override
    {
        ScriptedWindow::SetUp();
        int32_t x, y;
        Window_TakePendingPosition(&x, &y);
        Window_SetCursor(0);
    }
};

RValue Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

double Call(const char* name, std::vector<RValue> args = {})
{
    RValue r = TestBuiltins_Call(WindowOps_AddFunctions, name, std::move(args));
    return r.Kind() == VALUE_BOOL || r.Kind() == VALUE_REAL ? r.real : -99;
}

TEST_F(WindowBuiltins, TheTableRegistersItsNamesInOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    WindowOps_AddFunctions();
    const char* names[] = {"window_set_showicons", "window_default",   "window_get_x",    "window_set_rectangle",
                           "window_minimize",      "window_set_color", "window_mouse_set"};
    const int32_t places[] = {0, 4, 5, 11, 20, 27, 40};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(Function_FindBuiltin(names[i]), places[i]) << names[i];
    EXPECT_EQ(g_BuiltinCount, 41);
}

TEST_F(WindowBuiltins, SizeIgnoresZeroAndTheCurrentSizeAndOtherwiseAsksAReset)
{
    Call("window_set_size", {Num(0), Num(200)});
    Call("window_set_size", {Num(640), Num(360)});
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 0);
    EXPECT_FALSE(Window_State().sizeRequestPending);
    Call("window_set_size", {Num(800), Num(600)});
    EXPECT_TRUE(Window_State().sizeRequestPending);
    EXPECT_EQ(Window_State().requestedWidth, 800);
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
    EXPECT_EQ(Call("window_get_width"), 800);
    EXPECT_EQ(Call("window_get_height"), 600);
}

TEST_F(WindowBuiltins, PositionIsIgnoredInFullscreenAndWaitsForAPendingReset)
{
    Call("window_set_position", {Num(100), Num(50)});
    EXPECT_EQ(Call("window_get_x"), 100);
    EXPECT_EQ(Call("window_get_y"), 50);

    g_FrameStats.displayResetCountdown = 1;
    Call("window_set_position", {Num(300), Num(200)});
    EXPECT_EQ(Call("window_get_x"), 100);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(Window_TakePendingPosition(&x, &y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_FALSE(Window_TakePendingPosition(&x, &y));

    g_FrameStats.displayResetCountdown = 0;
    Call("window_set_fullscreen", {Num(1)});
    EXPECT_EQ(Call("window_get_fullscreen"), 1);
    Call("window_set_position", {Num(7), Num(8)});
    EXPECT_NE(Call("window_get_x"), 7);
    EXPECT_FALSE(Window_TakePendingPosition(&x, &y));
}

TEST_F(WindowBuiltins, CenterUsesIntegerHalvesOfTheScreen)
{
    Script().SetScreenSize(1921, 1081);
    Call("window_center");
    EXPECT_EQ(Call("window_get_x"), (1921 - 640) / 2);
    EXPECT_EQ(Call("window_get_y"), (1081 - 360) / 2);
}

TEST_F(WindowBuiltins, ColourKeepsTheLow24BitsAndStoresAnOpaqueTopByte)
{
    Call("window_set_colour", {Num(double(0x12345678))});
    EXPECT_EQ(Call("window_get_color"), double(0x345678));
    EXPECT_EQ(Window_ClearColour(), 0xFF345678u);
}

TEST_F(WindowBuiltins, CursorConstantsPickShapesAndUnknownOnesKeepTheShape)
{
    struct Row {
        int32_t constant;
        CursorShape shape;
    } rows[] = {{-3, CursorShape::Cross},    {-5, CursorShape::None},         {-14, CursorShape::No},
                {-21, CursorShape::Hand},    {-19, CursorShape::AppStarting}, {-22, CursorShape::SizeAll},
                {-20, CursorShape::SizeAll}, {0, CursorShape::Arrow}};
    for (const Row& row : rows) {
        Call("window_set_cursor", {Num(row.constant)});
        EXPECT_EQ(Call("window_get_cursor"), row.constant);
        EXPECT_EQ(Script().Cursor(), row.shape) << row.constant;
    }
}

TEST_F(WindowBuiltins, LockingHidesTheCursorAndUnlockingRestoresIt)
{
    Call("window_set_cursor", {Num(-4)});
    Call("window_mouse_set_locked", {Num(1)});
    EXPECT_EQ(Call("window_mouse_get_locked"), 1);
    EXPECT_EQ(IO_State().lockSettleFrames, 10);
    EXPECT_EQ(Script().Cursor(), CursorShape::None);
    Call("window_mouse_set_locked", {Num(0)});
    EXPECT_EQ(Script().Cursor(), CursorShape::IBeam);
}

TEST_F(WindowBuiltins, CaptionAndBorderRoundTrip)
{
    RValue text;
    RValue_SetStringCopy(&text, "Keep");
    TestBuiltins_CallTakingStrings(WindowOps_AddFunctions, "window_set_caption", {text});
    RValue caption = TestBuiltins_Call(WindowOps_AddFunctions, "window_get_caption", {});
    EXPECT_EQ(std::string(RValue_StringText(&caption)), "Keep");
    RValue_Free(&caption);

    EXPECT_EQ(Call("window_get_showborder"), 1);
    Call("window_set_showborder", {Num(0)});
    EXPECT_EQ(Call("window_get_showborder"), 0);
    EXPECT_EQ(Script().Style(), Window_State().borderlessStyle);
    Call("window_set_showborder", {Num(1)});
    EXPECT_EQ(Call("window_get_showborder"), 1);
}

} // namespace
