// The builtin-variable table: its fixed order, registration limits, and the
// global variables' getters and setters with their side effects.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/chunk_reader.h"
#include "script/game_data.h"
#include "script/date_settings.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/gamedata.h"
#include "host/game_end.h"
#include "host/input.h"
#include "host/startup.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/dialog.h"
#include "rooms/room.h"
#include "script/array.h"
#include "script/builtin_variables.h"
#include "script/error_box.h"
#include "script/string.h"
#include "script/variable_access.h"
#include "script/vm_exec.h"
#include "bytecode_assembler.h"
#include "error_capture.h"
#include "script/bytecode.h"
#include "script/code.h"
#include "host/game_header.h"
#include "rooms/room_order.h"

namespace {

class BuiltinVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Variable_BuiltIn_Init();
        m_savedState = g_GameState;
        m_savedArguments = g_VMArguments;
        m_savedCount = g_VMArgumentCount;
    }
    void TearDown() override
    {
        LeaveRoom();
        g_VMArguments = m_savedArguments;
        g_VMArgumentCount = m_savedCount;
        g_GameState = m_savedState;
        Variable_BuiltIn_Free();
    }

    static int32_t Id(const char* name)
    {
        const int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The value read through the table (unset when the getter failed).
    static RValue Get(const char* name, int32_t index = ARRAY_INDEX_NONE, CInstance* self = nullptr)
    {
        RValue out;
        Variable_BuiltIn_Get(self, Id(name), index, &out);
        return out;
    }
    static double Real(const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        const RValue v = Get(name, index);
        EXPECT_EQ(v.Kind(), VALUE_REAL) << name;
        return v.real;
    }
    static std::string Text(const char* name)
    {
        RValue v = Get(name);
        EXPECT_EQ(v.Kind(), VALUE_STRING) << name;
        std::string text = RValue_StringText(&v) ? RValue_StringText(&v) : "";
        RValue_FreeIfOwned(&v);
        return text;
    }
    static bool Set(const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE)
    {
        const BuiltinVariable& entry = g_BuiltinVariables[Id(name)];
        EXPECT_TRUE(entry.writable) << name;
        const bool ok = entry.setter(nullptr, index, &value);
        RValue_FreeIfOwned(&value);
        return ok;
    }
    static bool SetReal(const char* name, double d, int32_t index = ARRAY_INDEX_NONE)
    {
        return Set(name, TestValue_Real(d), index);
    }

    CRoom* EnterRoom()
    {
        m_room = new CRoom();
        g_CurrentRoom = m_room;
        RoomInstanceList = &m_room->active;
        g_PendingRoomSwitch = -1; // events are refused while a room change is pending
        return m_room;
    }
    CInstance* AddInstance(int32_t id)
    {
        auto* instance = new CInstance(id, nullptr);
        RoomInstanceList_Append(&m_room->active, instance);
        return instance;
    }
    void LeaveRoom()
    {
        g_CurrentRoom = nullptr;
        delete m_room;
        m_room = nullptr;
        RoomInstanceList = nullptr;
    }

    CRoom* m_room = nullptr;
    LegacyGameState m_savedState;
    RValue* m_savedArguments = nullptr;
    int32_t m_savedCount = 0;
};

TEST_F(BuiltinVariables, GlobalBlockStartsAtTheBoundaryInItsFixedOrder)
{
    const int32_t b = g_BuiltinVariableGlobalBoundary;
    const char* first[] = {
        "argument_relative", "argument",   "argument0",       "argument1",    "argument2",  "argument3",
        "argument4",         "argument5",  "argument6",       "argument7",    "argument8",  "argument9",
        "argument10",        "argument11", "argument12",      "argument13",   "argument14", "argument15",
        "argument_count",    "debug_mode", "pointer_invalid", "pointer_null", "undefined",  "NaN",
        "infinity",          "room",       "room_first",      "room_last",
    };
    for (int32_t k = 0; k < int32_t(std::size(first)); ++k) {
        EXPECT_STREQ(Variable_BuiltIn_GetName(b + k), first[k]) << k;
        EXPECT_EQ(Variable_BuiltIn_Find(first[k]), b + k) << first[k];
    }
    // Fixed landmarks further on, and the platform, rollback and wallpaper tail.
    EXPECT_EQ(Variable_BuiltIn_Find("view_visible") - Variable_BuiltIn_Find("view_enabled"), 2);
    EXPECT_EQ(Variable_BuiltIn_Find("view_camera") - Variable_BuiltIn_Find("view_visible"), 16);
    EXPECT_EQ(Variable_BuiltIn_Find("audio_bus_main"), b + 100);
    const char* tail[] = {
        "os_type",
        "os_device",
        "os_version",
        "os_browser",
        "browser_width",
        "browser_height",
        "rollback_current_frame",
        "rollback_confirmed_frame",
        "rollback_event_id",
        "rollback_event_param",
        "rollback_game_running",
        "rollback_api_server",
        "wallpaper_config",
        "wallpaper_subscription_data",
    };
    for (int32_t k = 0; k < int32_t(std::size(tail)); ++k)
        EXPECT_STREQ(Variable_BuiltIn_GetName(b + 101 + k), tail[k]) << k;
    EXPECT_EQ(g_BuiltinVariableCount, b + 115);
    EXPECT_LE(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);

    // Read-only entries have no setter.
    EXPECT_TRUE(g_BuiltinVariables[b + 1].writable);
    EXPECT_FALSE(g_BuiltinVariables[Variable_BuiltIn_Find("argument_count")].writable);
    EXPECT_FALSE(g_BuiltinVariables[Variable_BuiltIn_Find("os_type")].writable);

    EXPECT_STREQ(Variable_BuiltIn_GetName(g_BuiltinVariableCount), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_GetName(-1), "<unknown built-in variable>");
    RValue out;
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, g_BuiltinVariableCount, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.Kind(), VALUE_UNSET);
}

struct RecordingDialog final : DialogBackend {
    int RunErrorDialog(ErrorDialogRecord&) override { return kErrorDialogAbort; }
    void ShowMessage(const char* text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

TEST_F(BuiltinVariables, TheTableHoldsAtMostFiveHundredEntries)
{
    RecordingDialog dialog;
    Dialog_SetBackend(&dialog);
    static std::vector<std::string> names;
    names.clear();
    for (int32_t i = g_BuiltinVariableCount; i <= BUILTIN_VARIABLE_MAX; ++i)
        names.push_back("extra" + std::to_string(i));
    auto getter = [](CInstance*, int32_t, RValue* out) { return RValue_InitReal(out, 1), true; };
    for (const std::string& name : names) Variable_BuiltIn_Add(name.c_str(), getter, nullptr);
    Dialog_SetBackend(nullptr);

    EXPECT_EQ(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(dialog.shown, std::vector<std::string>{"INTERNAL ERROR: Adding too many variables"});
    EXPECT_EQ(Variable_BuiltIn_Find(names.back().c_str()), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(names[names.size() - 2].c_str()), BUILTIN_VARIABLE_MAX - 1);
}

TEST_F(BuiltinVariables, ArgumentsReadTheRunningCall)
{
    // The call's arguments: [10, 20] and 5.
    RValue args[2];
    RValue_InitReal(&args[1], 5);
    args[0].arr = Array_New();
    args[0].flags = 0;
    args[0].kind = VALUE_ARRAY;
    RValue element = TestValue_Real(10);
    Array_SetElementAt(&args[0], &element, nullptr, 0);
    element = TestValue_Real(20);
    Array_SetElementAt(&args[0], &element, nullptr, 1);
    g_VMArguments = args;
    g_VMArgumentCount = 2;

    EXPECT_EQ(Real("argument_count"), 2.0);
    EXPECT_EQ(Real("argument0", 1), 20.0); // the index passes into the argument
    EXPECT_EQ(Real("argument1"), 5.0);
    EXPECT_EQ(Get("argument2").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Real("argument", 1), 5.0);
    RValue whole = Get("argument", 0);
    EXPECT_EQ(whole.Kind(), VALUE_ARRAY);
    EXPECT_EQ(whole.arr, args[0].arr);
    RValue_FreeIfOwned(&whole);

    const std::string kError = "illegal access of argument, argument is not provided to script";
    for (int32_t index : {2, -1, ARRAY_INDEX_NONE})
        EXPECT_EQ(RaisedBy([&] { Get("argument", index); }), kError) << index;

    // Writes: by index within the count, by number, and nothing past the count.
    EXPECT_TRUE(SetReal("argument", 7, 1));
    EXPECT_EQ(args[1].real, 7.0);
    EXPECT_TRUE(SetReal("argument0", 30, 0));
    EXPECT_EQ(Real("argument0", 0), 30.0);
    EXPECT_TRUE(SetReal("argument", 9, 3));
    EXPECT_TRUE(SetReal("argument5", 9));
    EXPECT_EQ(g_VMArgumentCount, 2);
    // An index outside 0..15 is an error and leaves argument 0 alone.
    for (int32_t index : {16, -1, ARRAY_INDEX_NONE})
        EXPECT_EQ(RaisedBy([&] { SetReal("argument", 1, index); }), kError) << index;
    EXPECT_EQ(args[0].Kind(), VALUE_ARRAY);

    g_ArgumentRelative = true;
    EXPECT_EQ(Real("argument_relative"), 1.0);
    g_ArgumentRelative = false;
    RValue_FreeIfOwned(&args[0]);
}

TEST_F(BuiltinVariables, ConstantsHaveTheirExactBits)
{
    RValue v = Get("NaN");
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    EXPECT_EQ(v.bits, 0x7FF8000000000000ull);
    EXPECT_EQ(Get("infinity").bits, 0x7FF0000000000000ull);
    v = Get("pointer_invalid");
    EXPECT_EQ(v.Kind(), VALUE_PTR);
    EXPECT_EQ(v.bits, ~uint64_t(0));
    v = Get("pointer_null");
    EXPECT_EQ(v.Kind(), VALUE_PTR);
    EXPECT_EQ(v.ptr, nullptr);
    EXPECT_EQ(Get("undefined").Kind(), VALUE_UNDEFINED);

    const uint8_t saved = g_GameHeader.debugOff;
    g_GameHeader.debugOff = 0;
    EXPECT_EQ(Real("debug_mode"), 1.0);
    g_GameHeader.debugOff = 1;
    EXPECT_EQ(Real("debug_mode"), 0.0);
    g_GameHeader.debugOff = saved;
}

TEST_F(BuiltinVariables, RoomSpeedRefusesValuesThatRoundToZero)
{
    const double saved = g_FrameClock.speed;
    EXPECT_EQ(RaisedBy([] { SetReal("room_speed", 0.4); }), "Trying to set the room speed to a value <= 0.");
    EXPECT_EQ(RaisedBy([] { SetReal("room_speed", -3); }), "Trying to set the room speed to a value <= 0.");
    EXPECT_EQ(g_FrameClock.speed, saved);
    EXPECT_TRUE(SetReal("room_speed", 0.6));
    EXPECT_EQ(g_FrameClock.speed, 0.6); // the value itself, not its nearest integer
    EXPECT_TRUE(SetReal("room_speed", 60));
    EXPECT_EQ(Real("room_speed"), 60.0);
    Timing_SetGameSpeed(&g_FrameClock, saved);
}

TEST_F(BuiltinVariables, RoomFieldsNeedARoom)
{
    // Without a room: reads give -1 and writes change nothing.
    for (const char* name : {"room_width", "room_persistent", "instance_count", "view_enabled", "view_xview",
                             "view_hport", "view_current"})
        EXPECT_EQ(Real(name), -1.0) << name;
    EXPECT_EQ(Real("view_camera", 0), 0.0); // no view names a camera
    EXPECT_EQ(Text("room_caption"), "");
    SetReal("room_width", 100);
    SetReal("view_xview", 5, 2);

    CRoom* room = EnterRoom();
    room->width = 640;
    EXPECT_EQ(Real("room_width"), 640.0);
    EXPECT_TRUE(SetReal("room_height", 479.6));
    EXPECT_EQ(room->height, 480);
    EXPECT_TRUE(SetReal("room_persistent", 0.6));
    EXPECT_TRUE(room->persistent);
    EXPECT_TRUE(SetReal("room_persistent", 0.4));
    EXPECT_FALSE(room->persistent);
    EXPECT_TRUE(Set("room_caption", TestValue_String("Keep")));
    EXPECT_EQ(Text("room_caption"), "Keep");
    EXPECT_TRUE(SetReal("room_caption", 3)); // not a string: no text
    EXPECT_EQ(room->caption, "");
}

TEST_F(BuiltinVariables, ViewArraysTakeTheirIndexAndFallBackToViewZero)
{
    CRoom* room = EnterRoom();
    room->views[0].viewX = 12.5f;
    room->views[3].viewX = 40;
    EXPECT_EQ(Real("view_xview", 3), 40.0);
    for (int32_t index : {9, -1, ARRAY_INDEX_NONE}) EXPECT_EQ(Real("view_xview", index), 12.5) << index;

    EXPECT_TRUE(SetReal("view_wport", 99.6, 5));
    EXPECT_EQ(room->views[5].portWidth, 100);
    EXPECT_TRUE(SetReal("view_angle", 0.1, 8)); // stored as f32 in view 0
    EXPECT_EQ(room->views[0].angle, 0.1f);
    EXPECT_TRUE(SetReal("view_visible", 0.6, 7));
    EXPECT_TRUE(room->views[7].visible);
    EXPECT_EQ(Real("view_visible", 7), 1.0);
    EXPECT_TRUE(SetReal("view_camera", 4, 1));
    EXPECT_EQ(Real("view_camera", 1), 4.0);
    EXPECT_TRUE(SetReal("view_enabled", 1));
    EXPECT_TRUE(room->viewsEnabled);

    room->views[2].surfaceId = 6;
    const RValue surface = Get("view_surface_id", 2);
    EXPECT_EQ(surface.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(surface.bits), REFTYPE_SURFACE);
    EXPECT_EQ(RefPayload_Index(surface.bits), 6);
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_SURFACE, 3);
    EXPECT_TRUE(Set("view_surface_id", ref, 2));
    EXPECT_EQ(room->views[2].surfaceId, 3);
}

TEST_F(BuiltinVariables, InstanceIdWalksTheRoomListAndGivesNoonePastIt)
{
    EnterRoom();
    AddInstance(100010);
    AddInstance(100011);
    EXPECT_EQ(Real("instance_count"), 2.0);
    const RValue second = Get("instance_id", 1);
    EXPECT_EQ(second.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(second.bits), REFTYPE_INSTANCE);
    EXPECT_EQ(RefPayload_Index(second.bits), 100011);
    for (int32_t index : {2, -1}) EXPECT_EQ(RefPayload_Index(Get("instance_id", index).bits), -4) << index;
}

TEST_F(BuiltinVariables, RoomWriteRequestsTheNextRoom)
{
    g_RoomDefinitions.assign(2, RoomDefinition{});
    g_RoomDefinitions[0].name = "rm_a";
    g_RoomDefinitions[1].name = "rm_b";
    g_RoomOrder = {1, 0};
    const int32_t savedPending = g_PendingRoomSwitch;
    g_PendingRoomSwitch = -1;
    g_GameState.transitionKind = 3;
    EXPECT_TRUE(SetReal("room", 1));
    EXPECT_EQ(g_PendingRoomSwitch, 1);
    EXPECT_EQ(g_GameState.transitionKind, 0);
    // While the game ends nothing changes.
    g_PendingRoomSwitch = -100;
    SetReal("room", 0);
    EXPECT_EQ(g_PendingRoomSwitch, -100);

    const RValue first = Get("room_first");
    EXPECT_EQ(RefPayload_Type(first.bits), REFTYPE_ROOM);
    EXPECT_EQ(RefPayload_Index(first.bits), 1);
    EXPECT_EQ(RefPayload_Index(Get("room_last").bits), 0);
    g_PendingRoomSwitch = savedPending;
    g_RoomDefinitions.clear();
    g_RoomOrder.clear();
}

std::vector<int32_t> g_otherEvents;
bool g_relativeInEvent = false;
void RecordEvent(CInstance*, int32_t type, int32_t subtype)
{
    if (type == EVENT_OTHER) g_otherEvents.push_back(subtype);
    g_relativeInEvent = g_relativeInEvent || g_ArgumentRelative;
}

TEST_F(BuiltinVariables, LosingTheLastLifeOrHealthRunsItsEventOnce)
{
    EnterRoom();
    AddInstance(100020);
    g_otherEvents.clear();
    Perform_SetObserver(RecordEvent);
    g_GameState.lives = 1;
    g_ArgumentRelative = true; // cleared while the event runs
    g_relativeInEvent = false;
    SetReal("lives", 0);
    EXPECT_FALSE(g_relativeInEvent);
    EXPECT_TRUE(g_ArgumentRelative);
    g_ArgumentRelative = false;
    SetReal("lives", -1); // already out: nothing
    SetReal("lives", 3.4);
    EXPECT_EQ(Real("lives"), 3.0);
    g_GameState.health = 10;
    SetReal("health", 0);
    SetReal("health", -5);
    Perform_SetObserver(nullptr);
    EXPECT_EQ(g_otherEvents, (std::vector<int32_t>{EVENT_OTHER_NO_MORE_LIVES, EVENT_OTHER_NO_MORE_HEALTH}));
    EXPECT_EQ(Real("health"), -5.0);

    SetReal("score", 41.5); // nearest integer, ties to even
    EXPECT_EQ(Real("score"), 42.0);
    g_GameState.showScoreChanged = false;
    SetReal("show_score", 0.2);
    EXPECT_FALSE(g_GameState.showScore);
    EXPECT_TRUE(g_GameState.showScoreChanged);
}

TEST_F(BuiltinVariables, TransitionKindAlwaysFallsBackToZero)
{
    EXPECT_TRUE(SetReal("transition_kind", 5));
    EXPECT_EQ(Real("transition_kind"), 0.0);
    EXPECT_TRUE(SetReal("transition_steps", 5));
    EXPECT_EQ(Real("transition_steps"), 0.0);
}

TEST_F(BuiltinVariables, CalendarVariablesFollowTheDateTimezoneSetting)
{
    // Five hours behind UTC, so the two calendars give different hours.
    const char* savedZone = std::getenv("TZ");
    const std::string saved = savedZone ? savedZone : "";
    setenv("TZ", "XST5", 1);
    tzset();
    for (int32_t setting : {DATE_TIMEZONE_UTC, DATE_TIMEZONE_LOCAL}) {
        DateTimezone = setting;
        double hour;
        std::time_t before, after;
        do { // read again when the clock crossed a second meanwhile
            before = std::time(nullptr);
            hour = Real("current_hour");
            after = std::time(nullptr);
        } while (before != after);
        std::tm want{};
        if (setting == DATE_TIMEZONE_UTC)
            gmtime_r(&before, &want);
        else
            localtime_r(&before, &want);
        EXPECT_EQ(hour, double(want.tm_hour)) << setting;
    }
    DateTimezone = DATE_TIMEZONE_LOCAL;
    if (savedZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(BuiltinVariables, TextVariablesIgnoreOtherKinds)
{
    // Captions keep the written holder itself, and reads share it.
    Captions_Init();
    EXPECT_EQ(Text("caption_score"), "Score: '");
    RValue ships = TestValue_String("Ships: ");
    EXPECT_TRUE(g_BuiltinVariables[Id("caption_lives")].setter(nullptr, ARRAY_INDEX_NONE, &ships));
    EXPECT_EQ(g_Captions.lives, ships.str);
    RValue read = Get("caption_lives");
    EXPECT_EQ(read.str, ships.str);
    EXPECT_EQ(ships.str->refCount, 3);
    RValue_FreeIfOwned(&read);
    RValue_FreeIfOwned(&ships);
    EXPECT_TRUE(SetReal("caption_lives", 2));
    EXPECT_EQ(Text("caption_lives"), "Ships: ");
    Captions_Free();
    EXPECT_EQ(Text("caption_lives"), "");

    EXPECT_TRUE(Set("keyboard_string", TestValue_String("abc")));
    EXPECT_EQ(IO_GetKeyboardString(), "abc");
    EXPECT_TRUE(SetReal("keyboard_string", 1));
    EXPECT_EQ(Text("keyboard_string"), "");

    EXPECT_TRUE(Set("keyboard_lastchar", TestValue_String("Qx")));
    EXPECT_EQ(IO_State().lastChar, uint32_t('Q'));
    EXPECT_TRUE(Set("keyboard_lastchar", TestValue_String("\xC3\xA9t"))); // the first character, not its first byte
    EXPECT_EQ(IO_State().lastChar, 0xE9u);
    EXPECT_EQ(Text("keyboard_lastchar"), "\xC3\xA9");
    IO_Init();

    // error_last keeps the written holder itself.
    RValue text = TestValue_String("boom");
    RValueString* holder = text.str;
    EXPECT_TRUE(g_BuiltinVariables[Id("error_last")].setter(nullptr, ARRAY_INDEX_NONE, &text));
    EXPECT_EQ(g_ErrorLast.str, holder);
    EXPECT_EQ(holder->refCount, 2);
    RValue_FreeIfOwned(&text);
    EXPECT_EQ(Text("error_last"), "boom");
}

TEST_F(BuiltinVariables, MouseOfAGuiLayerInstanceIsInWindowSpace)
{
    IO_Init();
    IO_State().deviceX[0] = 17;
    IO_State().deviceY[0] = 23;
    EXPECT_EQ(Real("mouse_x"), 17.0);
    CInstance instance(100030, nullptr);
    instance.instanceFlags |= INSTANCE_UI_LAYER_GUI;
    EXPECT_EQ(Get("mouse_y", ARRAY_INDEX_NONE, &instance).real, 23.0);
    SetReal("mouse_button", 2.2);
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    IO_Init();
}

TEST_F(BuiltinVariables, TheInterpreterReachesGlobalsThroughTheTable)
{
    using Asm = BytecodeAssembler;
    auto run = [](const Asm& a) {
        AssembledCode code(a, "main");
        RValue result;
        RValue_InitUnset(&result);
        VM_Exec(code.code, nullptr, nullptr, &result, nullptr, 0, nullptr);
        return result;
    };
    Asm a;
    a.PushDouble(41.6).Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_BUILTIN, Asm::VarRef(Id("score")));
    a.PushVar(INSTANCE_BUILTIN, Asm::VarRef(Id("score"))).Ret();
    EXPECT_EQ(run(a).real, 42.0);

    Asm readOnly;
    readOnly.PushDouble(1).Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_BUILTIN, Asm::VarRef(Id("argument_count"))).Exit();
    EXPECT_EQ(RaisedBy([&] { run(readOnly); }), "unable to set built in variable argument_count\n");
    Asm stop;
    stop.PushDouble(0.4).Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_BUILTIN, Asm::VarRef(Id("room_speed"))).Exit();
    EXPECT_EQ(RaisedBy([&] { run(stop); }), "Trying to set the room speed to a value <= 0.");
}

std::vector<std::string> g_log;
void RecordLog(LoaderConsole, const char* text) { g_log.push_back(text); }

TEST_F(BuiltinVariables, WorkingDirectoryIsTheGameDataFolderEndingInASeparator)
{
    const struct {
        const char* path;
        const char* directory;
    } cases[] = {
        {"/games/keep/data.win", "/games/keep\\"},
        {"C:\\games\\keep\\data.win", "C:\\games\\keep\\"},
        {"data.win", "\\"},
    };
    const std::string savedPath = Runner_GameDataPath();
    for (const auto& c : cases) {
        g_GameData.workingFolderKnown = false;
        Runner_SetGameDataPath(c.path);
        g_log.clear();
        GameData_SetLogSink(RecordLog);
        Variable_InitWorkingDirectory();
        Runner_SetGameDataPath("/elsewhere/other.win");
        Variable_InitWorkingDirectory(); // later calls do nothing
        GameData_SetLogSink(nullptr);
        EXPECT_EQ(Text("working_directory"), c.directory) << c.path;
        EXPECT_EQ(g_log.size(), std::strlen(c.directory) > 1 ? 3u : 0u) << c.path;
    }
    ASSERT_EQ(g_log.size(), 0u);
    g_GameData.workingFolderKnown = false;
    Runner_SetGameDataPath("/games/keep/data.win");
    GameData_SetLogSink(RecordLog);
    Variable_InitWorkingDirectory();
    GameData_SetLogSink(nullptr);
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], std::string(92, '#') + "\n");
    EXPECT_EQ(g_log[1], "####!!!!$$$$$$ pwd - /games/keep\n");
    EXPECT_EQ(g_log[2], g_log[0]);

    g_GameData.workingFolderKnown = false;
    g_GameData.workingFolder.clear();
    Runner_SetGameDataPath(savedPath);
}

} // namespace
