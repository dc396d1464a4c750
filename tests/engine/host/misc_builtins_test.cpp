// The miscellaneous table: its registration order, debug output, the
// overlay switches, debug_event, the game speed, alarms and static structs,
// and the direct struct entries of compiled scripts.
#include "host/misc_builtins.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debug/debug_overlay.h"
#include "platform/console.h"
#include "host/frame.h"
#include "host/window.h"
#include "instances/instance.h"
#include "net/network.h"
#include "script/array.h"
#include "script/error_box.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/string.h"
#include "script/struct_builtins.h"
#include "script/variable_names.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace {

// The whole table, name and argument count, in registration order.
const char* const kMiscTable =
    "event_inherited 0, event_perform 2, event_perform_async 2, event_user 1, event_perform_object 3, "
    "external_define -1, external_call -1, external_free 1, window_handle 0, window_device 0, "
    "window_post_message 1, show_debug_message -1, show_debug_message_ext 2, show_debug_overlay -1, "
    "is_debug_overlay_open 0, show_debug_log 1, debug_event -1, debug_get_callstack 0, "
    "gif_add_surface 3, gif_save 2, gif_save_buffer 1, gif_open -1, alarm_set 2, alarm_get 1, "
    "variable_global_exists 1, variable_global_get 1, variable_global_set 2, variable_instance_exists 2, "
    "variable_instance_get 2, variable_instance_set 3, variable_instance_get_names 1, "
    "variable_instance_names_count 1, variable_struct_exists 2, variable_struct_get 2, "
    "variable_struct_set 3, variable_struct_set_pre 3, variable_struct_set_post 3, "
    "variable_struct_get_names 1, variable_struct_names_count 1, variable_struct_remove 2, "
    "variable_clone -1, variable_get_hash 1, struct_exists 2, struct_exists_from_hash 2, struct_get 2, "
    "struct_get_from_hash 2, struct_set 3, struct_set_from_hash 3, struct_get_names 1, "
    "struct_names_count 1, struct_remove 2, struct_remove_from_hash 2, struct_foreach 2, static_get 1, "
    "static_set 2, gc_collect 0, gc_enable 1, gc_is_enabled 0, gc_get_stats 0, gc_target_frame_time 1, "
    "gc_get_target_frame_time 1, clipboard_has_text 0, clipboard_set_text 1, clipboard_get_text 0, "
    "date_current_datetime 0, date_create_datetime 6, date_valid_datetime 6, date_inc_year 2, "
    "date_inc_month 2, date_inc_week 2, date_inc_day 2, date_inc_hour 2, date_inc_minute 2, "
    "date_inc_second 2, date_get_year 1, date_get_month 1, date_get_week 1, date_get_day 1, "
    "date_get_hour 1, date_get_minute 1, date_get_second 1, date_get_weekday 1, date_get_day_of_year 1, "
    "date_get_hour_of_year 1, date_get_minute_of_year 1, date_get_second_of_year 1, date_year_span 2, "
    "date_month_span 2, date_week_span 2, date_day_span 2, date_hour_span 2, date_minute_span 2, "
    "date_second_span 2, date_compare_datetime 2, date_compare_date 2, date_compare_time 2, "
    "date_date_of 1, date_time_of 1, date_datetime_string 1, date_date_string 1, date_time_string 1, "
    "date_days_in_month 1, date_days_in_year 1, date_leap_year 1, date_is_today 1, date_set_timezone 1, "
    "date_get_timezone 0, game_set_speed 2, game_get_speed 2, extension_exists 1, "
    "extension_get_version 1, extension_get_options 1, extension_get_option_count 1, "
    "extension_get_option_names 1, extension_get_option_value 2";

struct MiscEntry {
    std::string name;
    int32_t argc;
    bool operator==(const MiscEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MiscEntry& e) { return os << e.name << ' ' << e.argc; }

std::vector<MiscEntry> PartTable()
{
    std::vector<MiscEntry> out;
    std::istringstream in(kMiscTable);
    MiscEntry e;
    while (in >> e.name >> e.argc) {
        out.push_back(e);
        in.ignore(1, ',');
    }
    return out;
}

RValue MiscCall(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    return TestBuiltins_CallTakingStrings(Misc_AddFunctions, name, std::move(args), self);
}

std::vector<std::string> g_Lines;
void RecordLine(const char* text) { g_Lines.emplace_back(text); }

// The console lines written while it lives (also kept off stdout).
class RecordedLines {
public:
    RecordedLines()
    {
        g_Lines.clear();
        Console_SetCallback(RecordLine);
    }
    ~RecordedLines() { Console_SetCallback(nullptr); }
    const std::vector<std::string>& Lines() const { return g_Lines; }

private:
    CapturedStdOut m_quiet;
};

class MiscTable : public ::testing::Test {
protected:
    void SetUp() override { ScriptTest_ThrowErrors(); }
};

TEST_F(MiscTable, RegistersItsNamesInTableOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    {
        ErrorProbeScope probe;
        Misc_AddFunctions();
        EXPECT_FALSE(probe.Failed());
    }
    const std::vector<MiscEntry> part = PartTable();
    ASSERT_EQ(part.size(), 115u);
    std::vector<MiscEntry> registered;
    for (int32_t i = 0; i < g_BuiltinCount; ++i)
        registered.push_back({g_BuiltinTable[i].name, g_BuiltinTable[i].argumentCount});
    EXPECT_EQ(registered, part);
    Function_FreeTable();
    Function_ClearNames();
}

TEST_F(MiscTable, ShowDebugMessageExpandsAndSplitsLongTexts)
{
    {
        RecordedLines out;
        MiscCall("show_debug_message", {TestValue_String("a{0}b"), TestValue_Real(5)});
        MiscCall("show_debug_message", {TestValue_String("x")});
        MiscCall("show_debug_message", {TestValue_Real(2.5)});
        EXPECT_EQ(out.Lines(), (std::vector<std::string>{"a5b\n", "x\n", "2.50\n"}));
    }
    {
        RecordedLines out;
        std::string text(2500, 'q');
        text[1022] = 'A';
        text[1023] = 'B';
        MiscCall("show_debug_message", {TestValue_String(text.c_str())});
        ASSERT_EQ(out.Lines().size(), 3u);
        EXPECT_EQ(out.Lines()[0].size(), 1023u);
        EXPECT_EQ(out.Lines()[0].back(), 'A');
        EXPECT_EQ(out.Lines()[1].size(), 1023u);
        EXPECT_EQ(out.Lines()[1].front(), 'B');
        EXPECT_EQ(out.Lines()[2], std::string(454, 'q') + "\n");
    }
    {
        RecordedLines out;
        MiscCall("show_debug_message", {TestValue_String(std::string(1024, 'z').c_str())});
        EXPECT_EQ(out.Lines(), std::vector<std::string>{std::string(1024, 'z') + "\n"});
    }
}

TEST_F(MiscTable, ShowDebugMessageExtFillsTheFormatFromAnArray)
{
    RValue array;
    array.arr = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    RValue one = TestValue_Real(1);
    RValue two = TestValue_String("two");
    Array_AppendValue(&array, &one);
    Array_AppendValue(&array, &two);
    RValue_Free(&two);
    {
        RecordedLines out;
        MiscCall("show_debug_message_ext", {TestValue_String("{1}-{0}"), array});
        EXPECT_EQ(out.Lines(), std::vector<std::string>{"two-1\n"});
    }
    RValue_Free(&array);
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  MiscCall("show_debug_message_ext", {TestValue_Real(1), TestValue_Real(1)});
              }),
              "show_debug_message_ext :: argument 0 is not a string");
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  MiscCall("show_debug_message_ext", {TestValue_String("a"), TestValue_Real(1)});
              }),
              "show_debug_message_ext :: argument 1 is not an array");
}

TEST_F(MiscTable, OverlayAndLogSwitchTheWindowMask)
{
    const uint32_t saved[2] = {DebugOverlay_Flags[0], DebugOverlay_Flags[1]};
    const DebugOverlaySettings savedSettings = DebugOverlay_Settings();
    DebugOverlay_Flags[0] = DebugOverlay_Flags[1] = 0;

    MiscCall("show_debug_overlay",
             {TestValue_Bool(true), TestValue_Bool(false), TestValue_Real(9), TestValue_Real(-1)});
    EXPECT_EQ(DebugOverlay_Flags[0], (1u << 30) | 2u);
    EXPECT_EQ(DebugOverlay_Flags[1], 1u << 30); // open, main window cleared by argument 2
    EXPECT_EQ(DebugOverlay_Settings().scale, 4.0);
    EXPECT_EQ(DebugOverlay_Settings().alpha, 0.0);
    RValue open = MiscCall("is_debug_overlay_open", {});
    EXPECT_EQ(open.Kind(), VALUE_BOOL);
    EXPECT_EQ(open.real, 1.0);

    MiscCall("show_debug_overlay", {TestValue_Bool(false)});
    EXPECT_EQ(DebugOverlay_Flags[0], 2u);
    MiscCall("show_debug_log", {TestValue_Bool(true)});
    EXPECT_EQ(DebugOverlay_Flags[0], (1u << 30) | 6u);
    MiscCall("show_debug_log", {TestValue_Bool(false)});
    EXPECT_EQ(DebugOverlay_Flags[0], 2u);

    DebugOverlay_Flags[0] = saved[0];
    DebugOverlay_Flags[1] = saved[1];
    DebugOverlay_Settings() = savedSettings;
}

TEST_F(MiscTable, DebugEventMatchesCommandsByTheirLeadingCharacters)
{
    const bool savedBreak = g_ErrorShow.breakOnError;
    g_ErrorShow.breakOnError = false;
    RValue result = MiscCall("debug_event", {TestValue_String("BreakOnErrorPlease")});
    EXPECT_TRUE(g_ErrorShow.breakOnError);
    ASSERT_EQ(result.Kind(), VALUE_OBJECT);
    g_ErrorShow.breakOnError = savedBreak;

    // Shorter than its compared length: not a match.
    g_ErrorShow.breakOnError = false;
    MiscCall("debug_event", {TestValue_String("BreakOnErr")});
    EXPECT_FALSE(g_ErrorShow.breakOnError);
    g_ErrorShow.breakOnError = savedBreak;

    RValue memory = MiscCall("debug_event", {TestValue_String("GetUsedMem")});
    RValue used = MiscCall("struct_get", {memory, TestValue_String("usedMem")});
    EXPECT_GT(used.Kind() == VALUE_INT64 ? double(used.i64) : used.real, 0.0);

    // "DumpMe" runs DumpMemory: silent, it prints nothing.
    CapturedStdOut out;
    MiscCall("debug_event", {TestValue_String("DumpMe"), TestValue_Bool(true)});
    EXPECT_EQ(out.Text(), "");
}

// With no extension loaded the names are there, check their arguments and answer as for none.
TEST_F(MiscTable, ExternalAndExtensionBuiltinsAnswerAsForAGameWithoutExtensions)
{
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* raised;
    } rows[] = {
        {"external_define",
         {TestValue_Real(0), TestValue_Real(0), TestValue_Real(0), TestValue_Real(0), TestValue_Real(2),
          TestValue_Real(0)},
         "Wrong number of arguments to external_define()"},
        {"external_define",
         {TestValue_Real(0), TestValue_Real(0), TestValue_Real(0), TestValue_Real(0), TestValue_Real(0)},
         "Error defining an external function."},
        {"extension_get_option_value",
         {TestValue_Real(0)},
         "extension_get_option_value() - requires two arguments to be passed in"},
        {"extension_exists", {}, "extension_exists() - requires one argument to be passed in"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ScriptTest_RaisedBy([&] { MiscCall(row.name, row.args); }), row.raised) << row.name;
    EXPECT_EQ(MiscCall("external_call", {TestValue_Real(-1)}).real, -1.0);
    EXPECT_EQ(MiscCall("extension_exists", {TestValue_Real(1)}).real, 0.0);
    EXPECT_EQ(MiscCall("extension_get_option_count", {TestValue_Real(1)}).real, 0.0);
}

// The switch reaches the window: its activation messages are logged from then on.
TEST_F(MiscTable, DebugActivationTurnsOnTheWindowsActivationLog)
{
    Window_SetActivationLogging(false);
    RValue result = MiscCall("debug_event", {TestValue_String("DebugActivation")});
    CapturedStdOut out;
    Window_HandleThreadMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    Window_SetActivationLogging(false);
    EXPECT_NE(out.Text().find("WM_ACTIVATE called with wParam 1 being ignored\n"), std::string::npos) << out.Text();
    RValue_FreeIfOwned(&result);
}

TEST_F(MiscTable, GameSpeed)
{
    const double saved = Timing_GetGameSpeed(&g_FrameClock);
    MiscCall("game_set_speed", {TestValue_Real(30), TestValue_Real(0)});
    EXPECT_EQ(MiscCall("game_get_speed", {TestValue_Real(0)}).real, 30);
    EXPECT_NEAR(MiscCall("game_get_speed", {TestValue_Real(1)}).real, 1000000.0 / 30, 1e-6);
    MiscCall("game_set_speed", {TestValue_Real(60), TestValue_Real(2)});
    EXPECT_EQ(Timing_GetGameSpeed(&g_FrameClock), 30);
    MiscCall("game_set_speed", {TestValue_Real(20000), TestValue_Real(1)});
    EXPECT_EQ(Timing_GetGameSpeed(&g_FrameClock), 50);
    MiscCall("game_set_speed", {TestValue_Real(0), TestValue_Real(1)});
    EXPECT_EQ(g_FrameClock.speed.load(), 0);
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  MiscCall("game_set_speed", {TestValue_Real(-1), TestValue_Real(0)});
              }),
              "game_set_speed() - game time can't run backwards");
    Timing_SetGameSpeed(&g_FrameClock, saved);
}

TEST_F(MiscTable, AlarmsOfSelf)
{
    CInstance self(100001, nullptr);
    MiscCall("alarm_set", {TestValue_Real(3), TestValue_Real(7)}, &self);
    EXPECT_EQ(MiscCall("alarm_get", {TestValue_Real(3)}, &self).real, 7);
    MiscCall("alarm_set", {TestValue_Real(12), TestValue_Real(5)}, &self);
    EXPECT_EQ(MiscCall("alarm_get", {TestValue_Real(12)}, &self).real, -1);
    EXPECT_EQ(ScriptTest_RaisedBy([] { MiscCall("alarm_get", {TestValue_Real(0)}); }),
              "alarm_get() can only be called from an instance\n");
}

std::vector<std::pair<int32_t, int32_t>> g_AsyncSeen; // subtype, async_load
void RecordAsync(int32_t subtype) { g_AsyncSeen.emplace_back(subtype, AsyncLoadMap); }

// The event waits for the next async stage, which raises it with async_load set to the map.
TEST_F(MiscTable, EventPerformAsyncQueuesTheMapForTheNextAsyncStage)
{
    Async_DiscardAll();
    g_AsyncSeen.clear();
    Async_SetDeliveryHooks(RecordAsync, nullptr);
    MiscCall("event_perform_async", {TestValue_Real(75), TestValue_Real(4)});
    EXPECT_EQ(Async_PendingCount(), 1);
    EXPECT_TRUE(g_AsyncSeen.empty());
    Async_DispatchEvents();
    ASSERT_EQ(g_AsyncSeen.size(), 1u);
    EXPECT_EQ(g_AsyncSeen[0], std::make_pair(75, 4));
    EXPECT_EQ(Async_PendingCount(), 0);
    Async_SetDeliveryHooks(nullptr, nullptr);
}

TEST_F(MiscTable, StaticSetRefusesALoopAndChangesNothing)
{
    RValue a = TestValue_NewStruct();
    RValue b = TestValue_NewStruct();
    MiscCall("static_set", {b, a});
    RValue got = MiscCall("static_get", {b});
    ASSERT_EQ(got.Kind(), VALUE_OBJECT);
    EXPECT_EQ(got.obj, a.obj);
    DVObjectBase* before = a.obj->prototype;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  MiscCall("static_set", {a, b});
              }),
              "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(a.obj->prototype, before);
    EXPECT_EQ(b.obj->prototype, a.obj);
}

TEST_F(MiscTable, StructSetStoresNoInternalNameWhenTheReportReturns)
{
    RValue s = TestValue_NewStruct();
    RValue one = TestValue_Real(1);
    for (const char* name : {"@@ObjectContainer@@", ""}) {
        ErrorProbeScope probe;
        Struct_Set(nullptr, nullptr, &s, name, &one);
        EXPECT_TRUE(probe.Failed()) << name;
        RValue count = MiscCall("struct_names_count", {s});
        EXPECT_EQ(count.real, 0) << name;
        EXPECT_EQ(s.obj->members == nullptr ? 0 : s.obj->members->count, 0) << name;
    }
    Struct_Set(nullptr, nullptr, &s, "kept", &one);
    EXPECT_EQ(MiscCall("struct_get", {s, TestValue_String("kept")}).real, 1);
    Struct_Remove(nullptr, nullptr, &s, "kept");
    EXPECT_EQ(MiscCall("struct_names_count", {s}).real, 0);
}

} // namespace
