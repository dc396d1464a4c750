// The key tests, key map, clears and device queries of the interaction and
// platform tables, frame by frame on a scripted window.
#include <gtest/gtest.h>

#include <vector>

#include "host/input.h"
#include "host/interaction_builtins.h"
#include "host/platform_builtins.h"
#include "rooms/gui_layer.h"
#include "script/function_registry.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/scripted_window.h"

namespace {

class InputBuiltins : public ScriptedWindow {
protected:
    void TearDown() override
    {
        Gui_Reset();
        ScriptedWindow::TearDown();
    }
    static double Interaction(const char* name, std::vector<RValue> args = {})
    {
        return TestBuiltins_Call(Interaction_AddFunctions, name, std::move(args)).real;
    }
    static RValue Platform(const char* name, std::vector<RValue> args = {})
    {
        return TestBuiltins_Call(Platform_AddFunctions, name, std::move(args));
    }
};

TEST_F(InputBuiltins, InputNamesFollowTheKeyboardBuiltinsInOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    Interaction_AddFunctions();
    const char* names[] = {"keyboard_set_map",
                           "keyboard_get_map",
                           "keyboard_unset_map",
                           "keyboard_check",
                           "keyboard_check_pressed",
                           "keyboard_check_released",
                           "mouse_wheel_up",
                           "mouse_wheel_down",
                           "keyboard_virtual_set_position",
                           "keyboard_clear",
                           "mouse_clear",
                           "io_clear",
                           "device_mouse_dbclick_enable",
                           "browser_input_capture"};
    const int32_t counts[] = {2, 1, 0, 1, 1, 1, 0, 0, 2, 1, 1, 0, 0, 1};
    const int32_t base = Function_FindBuiltin("keyboard_virtual_height") + 1;
    for (int32_t i = 0; i < 14; ++i) {
        EXPECT_EQ(Function_FindBuiltin(names[i]), base + i) << names[i];
        EXPECT_EQ(g_BuiltinTable[base + i].argumentCount, counts[i]) << names[i];
    }
}

TEST_F(InputBuiltins, KeyTestsKnowNoKeyAnyKeyAndOutOfRangeCodes)
{
    struct Row {
        double key;
        double check[3], pressed[3], released[3];
        const char* shows;
    } rows[] = {
        {0, {0, 0, 1}, {0, 1, 1}, {1, 1, 0}, "no key: held while none is, pressed while none went down"},
        {1, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, "any key"},
        {65, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, "that key"},
        {66, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "another key"},
        {256, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "past the table"},
        {-1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "negative"},
    };
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 0) Script().ScriptKey(65, true);
        if (frame == 2) Script().ScriptKey(65, false);
        Frame();
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << ": " << row.shows);
            EXPECT_EQ(Interaction("keyboard_check", {TestValue_Real(row.key)}), row.check[frame]);
            EXPECT_EQ(Interaction("keyboard_check_pressed", {TestValue_Real(row.key)}), row.pressed[frame]);
            EXPECT_EQ(Interaction("keyboard_check_released", {TestValue_Real(row.key)}), row.released[frame]);
            EXPECT_EQ(Keyboard_Check(int32_t(row.key)), row.check[frame] == 1);
        }
    }
}

TEST_F(InputBuiltins, KeyMapIsSetAndResetToTheIdentity)
{
    Interaction("keyboard_set_map", {TestValue_Real(65), TestValue_Real(66)});
    EXPECT_EQ(Interaction("keyboard_get_map", {TestValue_Real(65)}), 66);
    Interaction("keyboard_unset_map");
    EXPECT_EQ(Interaction("keyboard_get_map", {TestValue_Real(65)}), 65);
}

TEST_F(InputBuiltins, ClearsDropTheKeyTheButtonsOrEverything)
{
    Script().ScriptKey(65, true);
    Script().ScriptKey(66, true);
    Script().ScriptButton(1, true, 5, 5);
    Script().ScriptButton(2, true, 5, 5);
    Frame();
    Interaction("keyboard_clear", {TestValue_Real(65)});
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyDown(66));
    Interaction("mouse_clear", {TestValue_Real(2)});
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    Interaction("mouse_clear", {TestValue_Real(-1)});
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    Interaction("io_clear");
    EXPECT_FALSE(IO_KeyDown(66));
}

TEST_F(InputBuiltins, WheelTestsReadDeviceZeroOfThisFrame)
{
    Script().ScriptWheel(1);
    Frame();
    EXPECT_EQ(Interaction("mouse_wheel_up"), 1);
    EXPECT_EQ(Interaction("mouse_wheel_down"), 0);
    Frame();
    EXPECT_EQ(Interaction("mouse_wheel_up"), 0);
}

TEST_F(InputBuiltins, DevicePositionsRawAndInGuiSpace)
{
    Script().ScriptMouseMove(101, 51);
    Script().ScriptButton(1, true, 101, 51);
    Frame();
    EXPECT_EQ(Platform("device_mouse_raw_x", {TestValue_Real(0)}).real, 101);
    EXPECT_EQ(Platform("device_mouse_raw_y", {TestValue_Real(0)}).real, 51);
    EXPECT_EQ(Platform("device_mouse_raw_x", {TestValue_Real(10)}).real, 0);
    EXPECT_EQ(Platform("device_mouse_x_to_gui", {TestValue_Real(10)}).Kind(), VALUE_UNDEFINED);

    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -10, 0, 0, 1};
    GuiTransform_Set(half);
    EXPECT_EQ(Platform("device_mouse_x_to_gui", {TestValue_Real(0)}).real, 40) << "101 / 2 - 10, rounded down";
    EXPECT_EQ(Platform("device_mouse_y_to_gui", {TestValue_Real(0)}).real, 25);
    for (const char* name : {"device_get_tilt_x", "device_get_tilt_y", "device_get_tilt_z", "device_is_keypad_open",
                             "Dravin_IsKeypadOpen"})
        EXPECT_EQ(Platform(name).real, 0) << name;
}

} // namespace
