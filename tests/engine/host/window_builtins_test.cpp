#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame.h"
#include "host/input.h"
#include "host/mouse_views.h"
#include "host/platform_builtins.h"
#include "host/room_switch.h"
#include "host/window.h"
#include "host/window_builtins.h"
#include "render/display.h"
#include "rooms/room.h"
#include "script/array.h"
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
    void TearDown() override
    {
        g_CurrentRoom = nullptr;
        MouseView_ResetAll();
        Mouse_SurfaceLayout() = SurfaceLayout{};
        ScriptedWindow::TearDown();
    }
    void Place(int32_t x, int32_t y) { Script().Move(x, y); }
    std::vector<int32_t> Rect() const { return {Window_GetX(), Window_GetY(), Window_GetWidth(), Window_GetHeight()}; }
};

RValue WindowNum(double d)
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

std::vector<double> CallArray(void (*registrar)(), const char* name, std::vector<RValue> args = {})
{
    RValue r = TestBuiltins_Call(registrar, name, std::move(args));
    std::vector<double> out;
    if (r.Kind() == VALUE_ARRAY && r.arr != nullptr)
        for (int32_t i = 0; i < r.arr->length; ++i) out.push_back(r.arr->elements[i].real);
    RValue_Free(&r);
    return out;
}

TEST_F(WindowBuiltins, TheTableRegistersItsNamesInOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    WindowOps_AddFunctions();
    const char* names[] = {"window_set_showicons",    "window_default",           "window_get_x",
                           "window_set_rectangle",    "window_minimize",          "window_set_color",
                           "window_mouse_set",        "window_get_visible_rects", "window_view_mouse_get_y",
                           "window_views_mouse_get_y"};
    const int32_t places[] = {0, 4, 5, 11, 20, 27, 40, 41, 43, 45};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(Function_FindBuiltin(names[i]), places[i]) << names[i];
    EXPECT_EQ(g_BuiltinCount, 52);
}

TEST_F(WindowBuiltins, SizeIgnoresZeroAndTheCurrentSizeAndOtherwiseAsksAReset)
{
    Call("window_set_size", {WindowNum(0), WindowNum(200)});
    Call("window_set_size", {WindowNum(640), WindowNum(360)});
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 0);
    EXPECT_FALSE(Window_State().sizeRequestPending);
    Call("window_set_size", {WindowNum(800), WindowNum(600)});
    EXPECT_TRUE(Window_State().sizeRequestPending);
    EXPECT_EQ(Window_State().requestedWidth, 800);
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
    EXPECT_EQ(Call("window_get_width"), 800);
    EXPECT_EQ(Call("window_get_height"), 600);
}

TEST_F(WindowBuiltins, PositionIsIgnoredInFullscreenAndWaitsForAPendingReset)
{
    Call("window_set_position", {WindowNum(100), WindowNum(50)});
    EXPECT_EQ(Call("window_get_x"), 100);
    EXPECT_EQ(Call("window_get_y"), 50);

    g_FrameStats.displayResetCountdown = 1;
    Call("window_set_position", {WindowNum(300), WindowNum(200)});
    EXPECT_EQ(Call("window_get_x"), 100);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(Window_TakePendingPosition(&x, &y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_FALSE(Window_TakePendingPosition(&x, &y));

    g_FrameStats.displayResetCountdown = 0;
    g_RunnerOptions.wallpaper = true; // a wallpaper stays where the desktop put it
    Call("window_set_position", {WindowNum(10), WindowNum(20)});
    Call("window_center");
    EXPECT_EQ(Call("window_get_x"), 100);
    EXPECT_EQ(Call("window_get_y"), 50);
    g_RunnerOptions.wallpaper = false;

    Call("window_set_fullscreen", {WindowNum(1)});
    EXPECT_EQ(Call("window_get_fullscreen"), 1);
    Call("window_set_position", {WindowNum(7), WindowNum(8)});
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
    Call("window_set_colour", {WindowNum(double(0x12345678))});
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
        Call("window_set_cursor", {WindowNum(row.constant)});
        EXPECT_EQ(Call("window_get_cursor"), row.constant);
        EXPECT_EQ(Script().Cursor(), row.shape) << row.constant;
    }
}

TEST_F(WindowBuiltins, LockingHidesTheCursorAndUnlockingRestoresIt)
{
    Call("window_set_cursor", {WindowNum(-4)});
    Call("window_mouse_set_locked", {WindowNum(1)});
    EXPECT_EQ(Call("window_mouse_get_locked"), 1);
    EXPECT_EQ(IO_State().lockSettleFrames, 10);
    EXPECT_EQ(Script().Cursor(), CursorShape::None);
    Call("window_mouse_set_locked", {WindowNum(0)});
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
    Call("window_set_showborder", {WindowNum(0)});
    EXPECT_EQ(Call("window_get_showborder"), 0);
    EXPECT_EQ(Script().Style(), Window_State().borderlessStyle);
    Call("window_set_showborder", {WindowNum(1)});
    EXPECT_EQ(Call("window_get_showborder"), 1);
}

TEST_F(WindowBuiltins, ABorderChosenInFullscreenIsTheStyleFullscreenEndsWith)
{
    Call("window_set_fullscreen", {WindowNum(1)});
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
    Call("window_set_showborder", {WindowNum(0)});
    EXPECT_EQ(Script().Style(), Window_State().fullscreenStyle); // waits for the end of fullscreen
    g_FrameStats.displayResetCountdown = 0;
    Call("window_set_fullscreen", {WindowNum(0)});
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
    EXPECT_EQ(Script().Style(), Window_State().borderlessStyle);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{640, 360, 640, 360})); // the windowed size again
}

TEST_F(WindowBuiltins, VisibleRectsGiveThePartOnEachDisplayAndTheDisplay)
{
    Script().SetDisplays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {-1280, 200, 1280, 720}});
    struct Case {
        double x1, y1, x2, y2;
        std::vector<double> parts; // the visible part on each of the three displays
    } cases[] = {
        {100, 100, 500, 400, {100, 100, 500, 400, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1800, 50, 2000, 1100, {1800, 50, 1920, 1080, 1920, 50, 2000, 1024, 0, 0, 0, 0}},
        {1920, 0, 2000, 10, {0, 0, 0, 0, 1920, 0, 2000, 10, 0, 0, 0, 0}}, // touching an edge is no overlap
        {-100.5, 150, 10.25, 250, {0, 150, 10.25, 250, 0, 0, 0, 0, -100.5, 200, 0, 250}},
        {5000, 5000, 6000, 6000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    const double displays[3][4] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {-1280, 200, 0, 920}};
    for (const Case& c : cases) {
        std::vector<double> want;
        for (int32_t d = 0; d < 3; ++d) {
            want.insert(want.end(), c.parts.begin() + 4 * d, c.parts.begin() + 4 * d + 4);
            want.insert(want.end(), displays[d], displays[d] + 4);
        }
        EXPECT_EQ(CallArray(WindowOps_AddFunctions, "window_get_visible_rects",
                            {WindowNum(c.x1), WindowNum(c.y1), WindowNum(c.x2), WindowNum(c.y2)}),
                  want)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    Script().SetDisplays({});
    EXPECT_TRUE(CallArray(WindowOps_AddFunctions, "window_get_visible_rects",
                          {WindowNum(0), WindowNum(0), WindowNum(1), WindowNum(1)})
                    .empty());
}

TEST_F(WindowBuiltins, KeepOnScreenBringsAnOffScreenWindowToTheNearestDisplay)
{
    // A 640x360 client area against a 1920x1080 display and a 1280x1024 one on its right.
    Script().SetDisplays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    struct Case {
        int32_t x, y;
        int32_t wantX, wantY;
    } cases[] = {
        {-600, 100, -600, 100},  // partly on a display: stays
        {-2000, 100, 0, 100},    // left of everything: to the left edge
        {100, -1000, 100, 0},    // above: to the top edge
        {2500, 1500, 2500, 664}, // below the right display, nearer to it than to the left one
        {3500, 200, 2560, 200},  // right of everything: to the right edge minus the width
        {-900, -900, 0, 0},      // off a corner: both edges
        {1600, 1080, 1600, 720}, // touching the bottom edge is not on the display
    };
    for (const Case& c : cases) {
        Place(c.x, c.y);
        Window_KeepOnScreen();
        EXPECT_EQ(Rect(), (std::vector<int32_t>{c.wantX, c.wantY, 640, 360})) << c.x << "," << c.y;
    }
}

TEST_F(WindowBuiltins, TheDisplayResetAppliesThePendingPlacementAndKeepsTheWindowOnScreen)
{
    g_FrameStats.displayResetCountdown = 1;
    Call("window_set_position", {WindowNum(300), WindowNum(200)});
    EXPECT_NE(Call("window_get_x"), 300);
    GR_Reset();
    EXPECT_EQ(Rect(), (std::vector<int32_t>{300, 200, 640, 360}));

    // Centring asked while a reset is pending centres again with the size the reset finds.
    g_FrameStats.displayResetCountdown = 2;
    Call("window_center");
    Script().Resize(800, 600);
    Display_ResetWindowSize();
    EXPECT_EQ(Rect(), (std::vector<int32_t>{560, 240, 800, 600}));
    EXPECT_EQ(Mouse_SurfaceLayout().windowWidth, 800);
    EXPECT_EQ(Mouse_SurfaceLayout().displayHeight, 600);

    // Dragged off every display, the window comes back at the next reset.
    Place(-5000, 300);
    GR_Reset();
    EXPECT_EQ(Rect(), (std::vector<int32_t>{0, 300, 800, 600}));
}

TEST_F(WindowBuiltins, SizeLimitsClampRequestedSizesAndTheMinimumWins)
{
    struct Case {
        int32_t minW, maxW, minH, maxH;
        int32_t askW, askH;
        int32_t wantW, wantH;
    } cases[] = {
        {500, 700, 0, 0, 400, 300, 500, 300},   // below the minimum width
        {500, 700, 0, 0, 900, 300, 700, 300},   // above the maximum width
        {0, 0, 200, 250, 660, 100, 660, 200},   // height only
        {0, -1, -5, 0, 3000, 2000, 3000, 2000}, // 0 or less is no limit
        {800, 600, 0, 0, 700, 400, 800, 400},   // crossed limits: the minimum wins
        {300, 0, 300, 0, 300, 300, 300, 300},   // exactly on the limits
    };
    for (const Case& c : cases) {
        Call("window_set_min_width", {WindowNum(0)});
        Call("window_set_max_width", {WindowNum(0)});
        Call("window_set_min_height", {WindowNum(0)});
        Call("window_set_max_height", {WindowNum(0)});
        Script().Resize(640, 360);
        Call("window_set_min_width", {WindowNum(c.minW)});
        Call("window_set_max_width", {WindowNum(c.maxW)});
        Call("window_set_min_height", {WindowNum(c.minH)});
        Call("window_set_max_height", {WindowNum(c.maxH)});
        Call("window_set_size", {WindowNum(c.askW), WindowNum(c.askH)});
        EXPECT_EQ(Call("window_get_width"), c.wantW) << c.askW << "x" << c.askH;
        EXPECT_EQ(Call("window_get_height"), c.wantH) << c.askW << "x" << c.askH;
        EXPECT_EQ(Mouse_SurfaceLayout().windowWidth, c.wantW); // the reset saw the clamped size
    }
}

TEST_F(WindowBuiltins, ALimitBeyondTheCurrentSizeResizesAtOnceAndAsksAReset)
{
    Call("window_set_min_width", {WindowNum(600)}); // 640 is already wide enough
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 0);
    Call("window_set_max_height", {WindowNum(300)});
    EXPECT_EQ(Call("window_get_height"), 300);
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
}

TEST_F(WindowBuiltins, DefaultSizeIsTheHeaderWindowSize)
{
    g_GameHeader.windowWidth = 1024;
    g_GameHeader.windowHeight = 576;
    EXPECT_EQ(Window_GetDefaultWidth(), 1024);
    EXPECT_EQ(Window_GetDefaultHeight(), 576);
}

// The window is 640x360; the room shows view 0 at port (0, 0, 160, 180) and
// view 1 at (160, 0, 160, 180) on a 320x180 application surface.
TEST_F(WindowBuiltins, MouseThroughViewsStretchedAndLetterboxed)
{
    CRoom room;
    room.width = 320;
    room.height = 180;
    g_CurrentRoom = &room;
    for (int32_t v = 0; v < 2; ++v) {
        room.views[v].visible = true;
        room.views[v].surfaceId = -1;
        MouseView_Set(v, 0, 0, 160, 180, 160.0f * float(v), 0, 160, 180, 0, -1, -1);
    }
    struct Case {
        bool keepAspect;
        int32_t surfaceHeight;
        int32_t wx, wy;
        int32_t view0X, view1X, viewsX, viewsY;
    } cases[] = {
        {false, 180, 400, 100, 200, 40, 40, 50},  // stretched 2:1, over view 1
        {false, 180, 100, 100, 50, -110, 50, 50}, // over view 0 only
        {true, 240, 380, 100, 200, 40, 40, 66},   // 320x240 pillarboxed by 80: (380 - 80) x 320 / 480
        {true, 240, 80, 0, 0, -160, 0, 0},        // the bar's inner edge is surface pixel 0
    };
    for (const Case& c : cases) {
        SurfaceLayout& l = Mouse_SurfaceLayout();
        l.keepAspect = c.keepAspect;
        l.surfaceWidth = 320;
        l.surfaceHeight = c.surfaceHeight;
        Script().ScriptMouseMove(c.wx, c.wy);
        Frame();
        EXPECT_EQ(Call("window_view_mouse_get_x", {WindowNum(0)}), c.view0X) << c.wx;
        EXPECT_EQ(Call("window_view_mouse_get_x", {WindowNum(1)}), c.view1X) << c.wx;
        EXPECT_EQ(Call("window_views_mouse_get_x"), c.viewsX) << c.wx;
        EXPECT_EQ(Call("window_views_mouse_get_y"), c.viewsY) << c.wx;
    }
    // The window size reached the mapping through the display reset of the window's creation.
    EXPECT_EQ(Mouse_SurfaceLayout().displayWidth, 640);
}

TEST_F(WindowBuiltins, ApplicationPositionIsTheSurfaceRectangleInTheWindow)
{
    Call("window_set_size", {WindowNum(1280), WindowNum(720)});
    SurfaceLayout& l = Mouse_SurfaceLayout();
    l.keepAspect = true;
    l.surfaceWidth = 640;
    l.surfaceHeight = 480;
    EXPECT_EQ(CallArray(Platform_AddFunctions, "application_get_position"), (std::vector<double>{160, 0, 1120, 720}));
    l.keepAspect = false;
    EXPECT_EQ(CallArray(Platform_AddFunctions, "application_get_position"), (std::vector<double>{0, 0, 1280, 720}));
}

} // namespace
