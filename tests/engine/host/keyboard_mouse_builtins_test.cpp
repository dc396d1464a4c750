#include <gtest/gtest.h>

#include <vector>

#include "host/interaction_builtins.h"
#include "host/platform_builtins.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "support/builtin_call.h"
#include "support/scripted_window.h"

namespace {

using KeyboardMouseBuiltins = ScriptedWindow;

RValue KeyboardMouseNum(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

double Interaction(const char* name, std::vector<RValue> args = {})
{
    RValue r = TestBuiltins_Call(Interaction_AddFunctions, name, std::move(args));
    return r.Kind() == VALUE_BOOL || r.Kind() == VALUE_REAL ? r.real : -99;
}

double Platform(const char* name, std::vector<RValue> args)
{
    RValue r = TestBuiltins_Call(Platform_AddFunctions, name, std::move(args));
    return r.real;
}

TEST_F(KeyboardMouseBuiltins, TheTablesRegisterTheirNamesInOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    Interaction_AddFunctions();
    const char* interaction[] = {
        "keyboard_get_numlock",  "keyboard_set_numlock",  "keyboard_key_press",         "keyboard_key_release",
        "keyboard_check_direct", "mouse_check_button",    "mouse_check_button_pressed", "mouse_check_button_released",
        "keyboard_virtual_show", "keyboard_virtual_hide", "keyboard_virtual_status",    "keyboard_virtual_height"};
    const int32_t counts[] = {0, 1, 1, 1, 1, 1, 1, 1, 4, 0, 0, 0};
    const int32_t base = Function_FindBuiltin("keyboard_get_numlock"); // the dialogs come first
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(Function_FindBuiltin(interaction[i]), base + i) << interaction[i];
        EXPECT_EQ(g_BuiltinTable[base + i].argumentCount, counts[i]) << interaction[i];
    }
    const int32_t first = g_BuiltinCount;
    Platform_AddFunctions();
    // The real builtins in the table's order; the service names sit between them.
    const char* platform[] = {"virtual_key_add", "virtual_key_delete", "virtual_key_show",  "virtual_key_hide",
                              "cloud_file_save", "cloud_string_save",  "cloud_synchronise", "url_open",
                              "url_open_ext",    "url_open_full",      "url_get_domain",    "shop_leave_rating",
                              "get_timer"};
    for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(Function_FindBuiltin(platform[i]), first + i) << platform[i];
    const int32_t device = Function_FindBuiltin("device_mouse_check_button");
    EXPECT_EQ(Function_FindBuiltin("Dravin_IsKeypadOpen"), device - 1);
    const char* mouse[] = {"device_mouse_check_button",
                           "device_mouse_check_button_pressed",
                           "device_mouse_check_button_released",
                           "device_mouse_x",
                           "device_mouse_y",
                           "device_mouse_raw_x"};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Function_FindBuiltin(mouse[i]), device + i) << mouse[i];
    const int32_t paused = Function_FindBuiltin("os_is_paused");
    EXPECT_EQ(Function_FindBuiltin("window_has_focus"), paused + 1);
    EXPECT_EQ(Function_FindBuiltin("base64_encode"), paused + 2);
    EXPECT_EQ(Function_FindBuiltin("video_open"), Function_FindBuiltin("debug_input_playback") + 1);
    EXPECT_EQ(Function_FindBuiltin("extension_stubfunc_string") + 1, Function_FindBuiltin("debug_input_record"));
    EXPECT_GT(g_BuiltinCount, Function_FindBuiltin("video_get_volume")); // the stubs and internal builtins follow
}

TEST_F(KeyboardMouseBuiltins, ButtonTestsKnowNoneAnyAndEachButtonFrameByFrame)
{
    struct Row {
        double button;
        double down[3], pressed[3], released[3];
    } rows[] = {
        {-1, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, {0, 0, 1}, {0, 1, 1}, {1, 1, 0}},
        {1, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {6, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    void (*script[3])(HeadlessWindowBackend&) = {
        [](HeadlessWindowBackend& s) { s.ScriptButton(1, true, 0, 0); },
        [](HeadlessWindowBackend&) {},
        [](HeadlessWindowBackend& s) { s.ScriptButton(1, false, 0, 0); },
    };
    for (int frame = 0; frame < 3; ++frame) {
        script[frame](Script());
        Frame();
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " button " << row.button);
            EXPECT_EQ(Interaction("mouse_check_button", {KeyboardMouseNum(row.button)}), row.down[frame]);
            EXPECT_EQ(Interaction("mouse_check_button_pressed", {KeyboardMouseNum(row.button)}), row.pressed[frame]);
            EXPECT_EQ(Interaction("mouse_check_button_released", {KeyboardMouseNum(row.button)}), row.released[frame]);
            EXPECT_EQ(Platform("device_mouse_check_button", {KeyboardMouseNum(0), KeyboardMouseNum(row.button)}),
                      row.down[frame]);
            EXPECT_EQ(
                Platform("device_mouse_check_button_pressed", {KeyboardMouseNum(0), KeyboardMouseNum(row.button)}),
                row.pressed[frame]);
            EXPECT_EQ(
                Platform("device_mouse_check_button_released", {KeyboardMouseNum(0), KeyboardMouseNum(row.button)}),
                row.released[frame]);
        }
    }
    EXPECT_EQ(Platform("device_mouse_check_button", {KeyboardMouseNum(10), KeyboardMouseNum(-1)}), 0);
}

TEST_F(KeyboardMouseBuiltins, DevicePositionsAreTheRoomPositionsOfDevicesZeroToNine)
{
    Script().ScriptMouseMove(40, 25);
    Script().ScriptButton(1, true, 40, 25); // the mouse holds slot 0, the touch takes 1
    Script().ScriptTouch(WM_POINTERDOWN, 9, 1, 2);
    Frame();
    EXPECT_EQ(Platform("device_mouse_x", {KeyboardMouseNum(0)}), 40);
    EXPECT_EQ(Platform("device_mouse_y", {KeyboardMouseNum(0)}), 25);
    EXPECT_EQ(Platform("device_mouse_x", {KeyboardMouseNum(1)}), 1);
    EXPECT_EQ(Platform("device_mouse_y", {KeyboardMouseNum(1)}), 2);
    EXPECT_EQ(Platform("device_mouse_x", {KeyboardMouseNum(10)}), 0);
    EXPECT_EQ(Platform("device_mouse_y", {KeyboardMouseNum(-1)}), 0);
}

TEST_F(KeyboardMouseBuiltins, DirectChecksReadTheSystemNotTheLatch)
{
    Script().ScriptButton(1, true, 0, 0);
    EXPECT_EQ(Interaction("keyboard_check_direct", {KeyboardMouseNum(1)}), 0); // mouse buttons are not keys
    EXPECT_EQ(Interaction("keyboard_check_direct", {KeyboardMouseNum(2)}), 0); // the right button is not down
    Script().ScriptKey('Q', true);
    EXPECT_EQ(Interaction("keyboard_check_direct", {KeyboardMouseNum('Q')}), 1); // before any frame latched it
    EXPECT_EQ(Interaction("keyboard_check_direct", {KeyboardMouseNum(1)}), 1);
    IO_SetKeyMap('Q', 'R');
    EXPECT_EQ(Interaction("keyboard_check_direct", {KeyboardMouseNum('R')}), 0); // no key map
    EXPECT_FALSE(IO_KeyDown('Q'));
}

TEST_F(KeyboardMouseBuiltins, PressedKeysAreReleasedAtShutDown)
{
    const int32_t before = Script().SentKeyEvents();
    Interaction("keyboard_key_press", {KeyboardMouseNum(0)});
    Interaction("keyboard_key_press", {KeyboardMouseNum(255)});
    EXPECT_EQ(Script().SentKeyEvents(), before);
    Interaction("keyboard_key_press", {KeyboardMouseNum('K')});
    Interaction("keyboard_key_press", {KeyboardMouseNum('L')});
    Interaction("keyboard_key_release", {KeyboardMouseNum('L')});
    EXPECT_TRUE(IO_KeyPressedBySystem('K'));
    EXPECT_FALSE(IO_KeyPressedBySystem('L'));
    Frame();
    EXPECT_TRUE(IO_KeyDown('K')); // the synthetic press reached the window
    IO_Shutdown();
    EXPECT_FALSE(IO_KeyPressedBySystem('K'));
    EXPECT_FALSE(Script().AsyncKeyDown('K'));
    EXPECT_EQ(Script().SentKeyEvents(), before + 4);
}

TEST_F(KeyboardMouseBuiltins, NumLockIsSetOnlyWhenItDiffers)
{
    EXPECT_EQ(Interaction("keyboard_get_numlock"), 0);
    Interaction("keyboard_set_numlock", {KeyboardMouseNum(1)});
    EXPECT_EQ(Interaction("keyboard_get_numlock"), 1);
    const int32_t sent = Script().SentKeyEvents();
    Interaction("keyboard_set_numlock", {KeyboardMouseNum(1)});
    EXPECT_EQ(Script().SentKeyEvents(), sent);
    Interaction("keyboard_set_numlock", {KeyboardMouseNum(0)});
    EXPECT_EQ(Script().SentKeyEvents(), sent + 2);
    EXPECT_EQ(Interaction("keyboard_get_numlock"), 0);
    Script().ScriptKey(VK_NUMLOCK, true); // toggled on, but held
    EXPECT_EQ(Interaction("keyboard_get_numlock"), 0);
    Script().ScriptKey(VK_NUMLOCK, false);
    EXPECT_EQ(Interaction("keyboard_get_numlock"), 1);
}

TEST_F(KeyboardMouseBuiltins, TheVirtualKeyboardIsTheWindowsTextInput)
{
    RValue status = TestBuiltins_Call(Interaction_AddFunctions, "keyboard_virtual_status", {});
    EXPECT_EQ(status.Kind(), VALUE_BOOL);
    Interaction("keyboard_virtual_hide");
    EXPECT_FALSE(Script().TextInput());
    EXPECT_EQ(Interaction("keyboard_virtual_status"), 0);
    Interaction("keyboard_virtual_show",
                {KeyboardMouseNum(0), KeyboardMouseNum(0), KeyboardMouseNum(0), KeyboardMouseNum(0)});
    EXPECT_TRUE(Script().TextInput());
    EXPECT_EQ(Interaction("keyboard_virtual_status"), 1);
    EXPECT_EQ(Interaction("keyboard_virtual_height"), 0);
}

} // namespace
