// GUI size rules, the transform rebuild and the application surface switches.
#include "host/gui_size.h"
#include "rooms/room_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/mouse_views.h"
#include "host/platform_builtins.h"
#include "host/startup.h"
#include "render/display.h"
#include "render/matrix.h"
#include "render/surfaces.h"
#include "rooms/gui_layer.h"
#include "script/array.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/scripted_window.h"

namespace {

int g_rebuilds = 0;

class GuiSize : public ScriptedWindow { // a 640 x 360 window
protected:
    void SetUp() override
    {
        ScriptedWindow::SetUp();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        ScriptedWindow::TearDown();
    }
    static void Reset()
    {
        for (int32_t kind : {0, 1, 2}) GR_Matrix_Set(kind, Mat4()); // the identity renderer matrices
        Gui_Reset();
        GuiTransform_SetBuilder(nullptr);
        Mouse_SurfaceLayout() = SurfaceLayout{};
        GR_Surface_SetApplicationSurface(kNoApplicationSurface);
        g_rebuilds = 0;
    }
    static RValue Call(const char* name, std::vector<double> args = {})
    {
        std::vector<RValue> values;
        for (double a : args) values.push_back(TestValue_Real(a));
        return TestBuiltins_Call(Platform_AddFunctions, name, std::move(values));
    }
};

TEST_F(GuiSize, SizeRules)
{
    struct Row {
        bool surface; // an 800 x 480 application surface exists
        const char* call;
        std::vector<double> args;
        double width, height;
        const char* shows;
    } rows[] = {
        {true, nullptr, {}, 800, 480, "without a call the GUI follows the application surface"},
        {false, nullptr, {}, 640, 360, "without a surface it follows the window"},
        {true, "display_set_gui_size", {640, 360}, 640, 360, "a fixed size wins over the surface"},
        {true, "display_set_gui_maximise", {2, 2}, 320, 180, "maximise divides the window size by the scales"},
        {true, "display_set_gui_maximize", {3, 3}, 213, 120, "the other spelling; sizes are cut to whole numbers"},
        {true, "display_set_gui_maximise", {-1, -1}, 640, 360, "two -1 arguments keep the scales at 1"},
        {true, "display_set_gui_maximise", {-1, 5}, -640, 72, "one -1 among others is a scale like any"},
        {true, "display_set_gui_maximise", {4}, 160, 360, "a single argument sets only the x scale"},
        {true, "display_set_gui_maximise", {0, 0}, 640, 360, "a scale of 0 counts as 1"},
        {true, "display_set_gui_maximise", {}, 640, 360, "no arguments: maximise at scale 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shows);
        Reset();
        Mouse_SurfaceLayout().surfaceWidth = 800;
        Mouse_SurfaceLayout().surfaceHeight = 480;
        if (row.surface) GR_Surface_SetApplicationSurface(0);
        if (row.call != nullptr) Call(row.call, row.args);
        EXPECT_EQ(Call("display_get_gui_width").real, row.width);
        EXPECT_EQ(Call("display_get_gui_height").real, row.height);
    }
}

TEST_F(GuiSize, EachModeStartsFromCleanScalesAndOffsets)
{
    Call("display_set_gui_maximise", {2, 3, 10, 20});
    const GuiSettings& g = Gui_Settings();
    EXPECT_TRUE(g.maximise);
    EXPECT_EQ(g.offsetX, 10);
    EXPECT_EQ(g.offsetY, 20);
    EXPECT_EQ(Call("display_set_gui_size", {100, 50}).real, 0);
    EXPECT_FALSE(g.maximise);
    EXPECT_EQ(g.scaleX, 1);
    EXPECT_EQ(g.offsetX, kGuiNoOffset);
    EXPECT_EQ(g.offsetY, kGuiNoOffset);
    EXPECT_EQ(Call("display_get_gui_width").real, 100);

    Call("display_set_gui_maximise", {-1, -1});
    EXPECT_EQ(g.width, -1) << "maximise drops the fixed size";
    EXPECT_EQ(g.offsetX, kGuiNoOffset);
    EXPECT_EQ(Call("display_set_gui_maximise", {1, 1}).Kind(), VALUE_UNDEFINED);
}

TEST_F(GuiSize, TransformIsRebuiltOnlyOnceTheGuiPassMadeOne)
{
    GuiTransform_SetBuilder([] { ++g_rebuilds; });
    Call("display_set_gui_size", {320, 180});
    EXPECT_EQ(g_rebuilds, 0) << "before the first GUI pass the settings only wait";
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GuiTransform_Set(identity);
    Call("display_set_gui_size", {320, 180});
    Call("display_set_gui_maximise", {2, 2});
    EXPECT_EQ(g_rebuilds, 2);
}

TEST_F(GuiSize, WindowToGuiUsesTheTransformsScaleAndTranslation)
{
    const float m[16] = {0.5f, 0.1f, 0, 0, 0.2f, 2, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    GuiTransform_Set(m);
    float gx = 0, gy = 0;
    Gui_WindowToGui(10, 20, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 10 * 0.5f + 20 * 0.2f + 3);
    EXPECT_FLOAT_EQ(gy, 10 * 0.1f + 20 * 2 + 4);
    EXPECT_FLOAT_EQ(Gui_WindowToGuiX(10, 20), gx);
    EXPECT_FLOAT_EQ(Render_ToWindowX(10, 20), 10 + 320) << "identity renderer matrix plus half the window";
    EXPECT_FLOAT_EQ(Render_ToWindowY(10, 20), 20 + 180);
}

TEST_F(GuiSize, ApplicationSurfaceSwitchesAndItsRememberedSize)
{
    AppSurface_Reset();
    EXPECT_EQ(Call("application_surface_is_enabled").real, 1);
    EXPECT_EQ(Call("application_surface_enable", {0}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("application_surface_is_enabled").real, 0);
    Call("application_surface_enable", {0.4});
    EXPECT_EQ(AppSurface_State().savedWidth, 0) << "only an enabled surface's size is remembered";
    Call("application_surface_enable", {0.6});
    EXPECT_EQ(Call("application_surface_is_enabled").real, 1);

    EXPECT_EQ(Call("application_surface_is_draw_enabled").real, 1);
    Call("application_surface_draw_enable", {0.5});
    EXPECT_EQ(Call("application_surface_is_draw_enabled").real, 0) << "0.5 is not above one half";
    AppSurface_Reset();
}

TEST_F(GuiSize, PositionOfASurfaceThatFillsTheWindow)
{
    SurfaceLayout& l = Mouse_SurfaceLayout();
    l.windowWidth = l.displayWidth = 640;
    l.windowHeight = l.displayHeight = 360;
    RValue position = Call("application_get_position");
    ASSERT_EQ(position.Kind(), VALUE_ARRAY);
    const double expected[4] = {0, 0, 640, 360};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Array_ElementForRead(&position, i)->real, expected[i]) << i;
    RValue_Free(&position);
}

} // namespace
