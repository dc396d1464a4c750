// The input library's core in the booted game: the system state built once at
// boot, the callback lists by priority, plug-ins defined at boot and set up on
// the first collection pass, the frame watchdog over frames, the restart, and
// the diagnostics (errors, traces, versions, text matching).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scripts/game_boot.h"
#include "host/frame.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/capture_stdout.h"

namespace {

using krs::Value;

std::string InputText(const Value& v)
{
    const char* text = RValue_StringText(&v.raw);
    return text ? text : "<not a string>";
}

std::string Banner(const std::string& message) { return " \nInput 10.4.1:\n" + message + "\n "; }

Value Member(const Value& target, const char* name) { return Game_Builtin("variable_struct_get", {target, name}); }
void SetMember(const Value& target, const char* name, const Value& v)
{
    Game_Builtin("variable_struct_set", {target, name, v});
}
Value Element(const Value& array, int index) { return Game_Builtin("array_get", {array, index}); }
int Length(const Value& array) { return Game_Builtin("array_length", {array}).Int(); }

// The text a call raises through the game's error path ("" when it returns).
std::string RaisedBy(const char* function, const std::vector<Value>& args)
{
    try {
        Game_Call(function, args);
    } catch (DVKRSException& e) {
        return e.Message();
    }
    return "";
}

// What the test's natives saw: one line per call, in call order.
std::vector<std::string> g_seen;

std::string ArgText(const RValue& v)
{
    if (v.Kind() == VALUE_UNDEFINED) return "undefined";
    Value copy = Value::Copy(&v);
    return InputText(Game_Builtin("string", {copy}));
}

// A callback that logs its tag, its argument count, the running kind and its arguments.
template <int Tag> void LoggingCallback(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string line = "cb" + std::to_string(Tag) + " argc=" + std::to_string(argc) +
                       " kind=" + ArgText(Member(Game_Call("__InputSystem"), "__plugInCurrentCallback").raw);
    for (int32_t i = 0; i < argc; ++i) line += " " + ArgText(args[i]);
    g_seen.push_back(line);
    RValue_InitUndefined(&result);
}

// A callback whose error unwinds through the run.
void FailingCallback(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    Game_Call("__InputError", {"callback failed"});
}

// A collect callback that writes its tag to the library's log.
template <int Tag> void TracingCollect(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    Game_Call("__InputTrace", {("collect " + std::to_string(Tag)).c_str()});
}

// The set-up of a test plug-in: traces, registers its collect callback, and
// tries the registrations that must be refused, catching them as a try block does.
template <int Tag> void PlugInSetUp(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    Game_Call("__InputTrace", {("set-up " + std::to_string(Tag)).c_str()});
    g_seen.push_back("phase " + ArgText(Member(Game_Call("__InputSystem"), "__plugInsInitializeState").raw));
    Game_Call("InputPlugInRegisterCallback", {0, Tag == 1 ? 1 : Value(), Game_NativeMethod(TracingCollect<Tag>)});
    g_seen.push_back(RaisedBy("InputPlugInRegisterCallback", {0, 0, Game_NativeMethod(TracingCollect<Tag>)}));
}

// Lines of the captured output that start with "Input: ", without the prefix.
std::vector<std::string> InputLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.rfind("Input: ", 0) == 0) lines.push_back(line.substr(7));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Warnings(const std::string& output)
{
    std::vector<std::string> warnings;
    for (const std::string& line : InputLines(output))
        if (line.rfind("Warning!", 0) == 0) warnings.push_back(line);
    return warnings;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return lines.size();
}

Value GlobalValue()
{
    RValue raw;
    RValue_InitObject(&raw, g_GlobalObject);
    return Value::Copy(&raw);
}

Value ControllerObject() { return Game_Builtin("asset_get_index", {"__InputUpdateController"}); }
Value ControllerInstance() { return Game_Builtin("instance_find", {ControllerObject(), 0}); }

TEST(InputSystem, BuiltOnceAtBootWithItsFieldsListsAndReadArray)
{
    CapturedStdOut out;
    ASSERT_TRUE(Game_RunBooted([] {
        const Value system = Game_Call("__InputSystem");
        ASSERT_EQ(system.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Game_Call("__InputSystem").raw.obj, system.raw.obj);
        EXPECT_EQ(Game_Builtin("variable_struct_names_count", {system}).Real(), 57);
        // The Steam set-up wrote its fields on the record it got from its own call during the build.
        EXPECT_FALSE(bool(Member(system, "__usingSteamworks")));
        EXPECT_EQ(Member(system, "__steamHandlesArray").Kind(), VALUE_ARRAY);
        EXPECT_FALSE(bool(Game_Builtin("variable_global_exists", {"__inputPlugInGuard"})));
        EXPECT_EQ(Member(system, "__hotswap").Real(), 1);
        EXPECT_EQ(Length(Member(system, "__gamepadArray")), Game_Builtin("gamepad_get_device_count").Int());
        EXPECT_EQ(Member(system, "__restartTime").Real(), -INFINITY);
        EXPECT_EQ(Member(system, "__plugInsInitializeState").Real(), 0);
        EXPECT_TRUE(bool(Member(system, "__windowFocus")));
        EXPECT_FALSE(bool(Game_Builtin("keyboard_virtual_status")));

        // The lists the record holds are the ones handed out before and after.
        const Value lists = Game_Call("__InputSystemCallbackArray");
        EXPECT_EQ(Member(system, "__plugInCallbackArray").raw.arr, lists.raw.arr);
        ASSERT_EQ(Length(lists), 11);
        for (int kind = 0; kind < 11; ++kind) {
            const bool library = kind <= 6 || kind == 10;
            const Value list = Element(lists, kind);
            ASSERT_EQ(Length(list), library ? 1 : 0) << kind;
            if (library) {
                EXPECT_EQ(Member(Element(list, 0), "__priority").Real(), 0) << kind;
            }
        }

        // The generic read array: buttons, axes, one shared zero reader.
        const Value reads = Member(system, "__genericReadArray");
        ASSERT_EQ(Length(reads), 42);
        const double button = Function_FindBuiltin("gamepad_button_value");
        const double axis = Function_FindBuiltin("gamepad_axis_value");
        for (int i = 0; i < 42; ++i) {
            const Value entry = Element(reads, i);
            if (i >= 20 && i <= 29) {
                EXPECT_EQ(entry.raw.obj, Element(reads, 20).raw.obj) << i;
                EXPECT_EQ(Game_Builtin("method_call", {entry, krs::ArrayOf(0, 32769 + i)}).Real(), 0) << i;
            } else {
                EXPECT_EQ(entry.Real(), i >= 16 && i <= 19 ? axis : button) << i;
            }
        }
        // The players come once the verbs are known: one record, index 0.
        const Value players = Game_Call("__InputSystemPlayerArray");
        ASSERT_EQ(Length(players), 1);
        EXPECT_EQ(Member(Element(players, 0), "__playerIndex").Real(), 0);
        EXPECT_EQ(Member(system, "__playerArray").raw.arr, players.raw.arr);
        EXPECT_EQ(Game_Call("__InputSystemPlayerArray").raw.arr, players.raw.arr);
    }));
    const std::vector<std::string> lines = InputLines(out.Text());
    int welcomes = 0;
    for (const std::string& line : lines) welcomes += line.find("10.4.1") != std::string::npos;
    EXPECT_EQ(welcomes, 1) << out.Text();
}

TEST(InputSystem, EveryFunctionIsBoundAsAGlobal)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const char* names[] = {
            "__InputSystem",
            "__InputSystemCallbackArray",
            "__InputSystemPlayerArray",
            "__InputError",
            "__InputTrace",
            "__InputCompareVersions",
            "__InputStringContains",
            "__InputStringMatches",
            "__InputPlugInRegisterCallbackInternal",
            "__InputPlugInExecuteCallbacks",
            "__InputCollect",
            "__InputRestart",
            "__InputRestartTimeout",
            "__InputClassPlugIn",
            "InputPlugInDefine",
            "InputPlugInRegisterCallback",
            "InputPlugInAssertDependencies",
            "InputPlugInExists",
            "InputPlugInError",
            "InputPlugInWarning",
            "InputPlugInGetFrame",
            "InputPlugInGetTime",
            "InputPlugInGetAllVerbs",
            "InputPlugInGamepadBlock",
            "InputPlugInGamepadGetVendorAndProduct",
            "InputPlugInGamepadSetDescription",
            "InputPlugInGamepadSetType",
            "InputPlugInGamepadSetMapping",
            "InputPlugInGamepadNullifyMapping",
            "InputPlugInGamepadNullifyAllMappings",
            "InputPlugInGamepadResetMapping",
            "InputDeviceIsConnected",
            "InputVerbConsume",
            "InputVerbConsumeAll",
            "InputBindingFindCollisions",
            "__InputGamepadGetReadArray",
        };
        for (const char* name : names) {
            const Value bound = Game_Global(name);
            EXPECT_EQ(bound.Kind(), VALUE_OBJECT) << name;
            EXPECT_TRUE(bool(Game_Builtin("is_callable", {bound}))) << name;
        }
        // A plug-in record made by its constructor, as InputPlugInDefine makes it.
        Game_Call("InputPlugInDefine", {"P", "Q", "1", "10", Value()});
        const Value record = Member(Member(Game_Call("__InputSystem"), "__plugInDict"), "P");
        EXPECT_EQ(InputText(Member(record, "__author")), "Q");
        EXPECT_TRUE(bool(Game_Builtin("is_callable", {Member(record, "__Initialize")})));
    }));
}

TEST(InputCallbacks, RunByPriorityWithSixArgumentsAndTheKindRestored)
{
    ASSERT_TRUE(Game_RunBooted([] {
        g_seen.clear();
        const Value system = Game_Call("__InputSystem");
        // Registered out of order into the focus-lost list, which the library leaves empty.
        Game_Call("__InputPlugInRegisterCallbackInternal", {7, -1, Game_NativeMethod(LoggingCallback<3>)});
        Game_Call("__InputPlugInRegisterCallbackInternal", {7, 1, Game_NativeMethod(LoggingCallback<1>)});
        Game_Call("__InputPlugInRegisterCallbackInternal", {7, 0, Game_NativeMethod(LoggingCallback<2>)});
        Game_Call("__InputPlugInExecuteCallbacks", {7, "x", 2});
        EXPECT_EQ(g_seen, (std::vector<std::string>{
                              "cb1 argc=6 kind=7 x 2 undefined undefined undefined undefined",
                              "cb2 argc=6 kind=7 x 2 undefined undefined undefined undefined",
                              "cb3 argc=6 kind=7 x 2 undefined undefined undefined undefined",
                          }));
        EXPECT_TRUE(Member(system, "__plugInCurrentCallback").IsUndefined());

        // An empty list still leaves the kind as it was; a nested run puts the outer kind back.
        Game_Call("__InputPlugInExecuteCallbacks", {8});
        EXPECT_TRUE(Member(system, "__plugInCurrentCallback").IsUndefined());
        g_seen.clear();
        SetMember(system, "__plugInCurrentCallback", 5);
        Game_Call("__InputPlugInExecuteCallbacks", {7});
        EXPECT_EQ(g_seen.size(), 3u);
        EXPECT_EQ(Member(system, "__plugInCurrentCallback").Real(), 5);
        SetMember(system, "__plugInCurrentCallback", Value());

        // A callback's error reaches the catching caller with the kind restored.
        Game_Call("__InputPlugInRegisterCallbackInternal", {9, 0, Game_NativeMethod(FailingCallback)});
        EXPECT_EQ(RaisedBy("__InputPlugInExecuteCallbacks", {9}), Banner("callback failed"));
        EXPECT_TRUE(Member(system, "__plugInCurrentCallback").IsUndefined());

        // Binding collisions: a text binding by its code; the alternate in a4, the player in a5.
        g_seen.clear();
        Game_Call("__InputPlugInRegisterCallbackInternal", {10, 1, Game_NativeMethod(LoggingCallback<4>)});
        const Value found = Game_Call("InputBindingFindCollisions", {true, "A", 3, Value(), 2});
        EXPECT_EQ(found.Kind(), VALUE_ARRAY);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], "cb4 argc=6 kind=10 [  ] 1 65 3 2 0");
        EXPECT_EQ(RaisedBy("InputBindingFindCollisions", {true, 65, 3, 1}),
                  Banner("Player index 1 too large. Must be less than config `INPUT_MAX_PLAYERS` (1)"));
    }));
}

TEST(InputPlugIns, DefinedAtBootAndSetUpOnTheFirstPassBeforeAnyCollect)
{
    CapturedStdOut out;
    ASSERT_TRUE(Game_RunBooted([&] {
        g_seen.clear();
        Game_Call("InputPlugInDefine", {"Test.First", "A", "1.0", "10.4.1", Game_NativeMethod(PlugInSetUp<1>)});
        Game_Call("InputPlugInDefine", {"Test.Second", "B", "2.1.0", "10.0", Game_NativeMethod(PlugInSetUp<2>)});
        EXPECT_EQ(RaisedBy("InputPlugInRegisterCallback", {0, 1, Game_NativeMethod(TracingCollect<9>)}),
                  Banner("`InputPlugInRegisterCallback()` can only be called in a plug-in's initialization callback"));
        // The watchdog makes the controller in the first frame; its first Begin Step is in the second.
        const Value system = Game_Call("__InputSystem");
        for (int frame = 0; frame < 3; ++frame) Run_DoFrame();
        EXPECT_EQ(Member(system, "__plugInsInitializeState").Real(), 2);
        EXPECT_EQ(RaisedBy("InputPlugInDefine", {"Test.Late", "C", "1", "10.4", Value()}),
                  Banner("`InputPlugInDefine()` must only be called on boot"));
        EXPECT_EQ(RaisedBy("InputPlugInRegisterCallback", {0, 1, Game_NativeMethod(TracingCollect<9>)}),
                  Banner("`InputPlugInRegisterCallback()` can only be called in a plug-in's initialization callback"));
    }));
    // Each set-up ran in phase 1, and priority 0 was refused inside it.
    EXPECT_EQ(g_seen, (std::vector<std::string>{
                          "phase 1",
                          Banner("Cannot use priority 0 for plug-ins (reserved for internal code)"),
                          "phase 1",
                          Banner("Cannot use priority 0 for plug-ins (reserved for internal code)"),
                      }));
    const std::vector<std::string> lines = InputLines(out.Text());
    const std::vector<std::string> start = {
        "Initializing 2 plug-in(s)",
        "Using plug-in version 1.0 for Input version 10.4.1: A's Test.First",
        "set-up 1",
        "Using plug-in version 2.1.0 for Input version 10.0: B's Test.Second",
        "set-up 2",
        "Plug-in initialization complete",
        "collect 1",
        "collect 2",
    };
    const size_t first = IndexOf(lines, start[0]);
    ASSERT_LT(first + start.size(), lines.size() + 1) << out.Text();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(first), lines.begin() + long(first + start.size())), start);
    // One collect of each per pass from then on, priority 1 before the default -1; no second set-up.
    int collects = 0;
    for (size_t i = first + start.size(); i < lines.size(); ++i) {
        if (lines[i] == "collect 1") {
            EXPECT_EQ(lines.at(i + 1), "collect 2");
        }
        collects += lines[i] == "collect 1";
        EXPECT_EQ(lines[i].find("Initializing"), std::string::npos);
    }
    EXPECT_EQ(collects, 1);
}

TEST(InputPlugIns, DefinitionsRefusedWithTheirTexts)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value none;
        Game_Call("InputPlugInDefine", {"Tollvane.TouchControls", "Tollvane", "1.0.0", "10.4", none});
        const Value system = Game_Call("__InputSystem");
        const Value first = Element(Member(system, "__plugInArray"), 0);
        struct Case {
            const char* alias;
            const char* target;
            bool duringBuild;
            std::string raised;
        } cases[] = {
            {"Tollvane.TouchControls", "10.4", false, "Plug-in with alias \"Tollvane.TouchControls\" already exists"},
            {"Test.Minor", "10.5", false,
             "Plug-in \"Test.Minor\" is incompatible with this version of Input (10.4.1)\nTarget Input version is "
             "10.5"},
            {"Test.Older", "9.9.9", false,
             "Plug-in \"Test.Older\" is incompatible with this version of Input (10.4.1)\nTarget Input version is "
             "9.9.9"},
            {"Test.Newer", "11", false,
             "Plug-in \"Test.Newer\" is incompatible with this version of Input (10.4.1)\nTarget Input version is 11"},
            {"Test.Build", "10.4", true,
             "Cannot define a plug-in during initialization flow.\nTypically this occurs due to implicit "
             "initialization via `__InputConfigVerbs()`"},
        };
        for (const Case& c : cases) {
            // The build's guard: the global the system build holds while it runs.
            if (c.duringBuild) Game_SetGlobal("__inputPlugInGuard", true);
            EXPECT_EQ(RaisedBy("InputPlugInDefine", {c.alias, "X", "1.0", c.target, none}), Banner(c.raised))
                << c.alias;
            if (c.duringBuild) Game_Builtin("struct_remove", {GlobalValue(), "__inputPlugInGuard"});
        }
        // Nothing refused was added; the first record stays.
        EXPECT_EQ(Length(Member(system, "__plugInArray")), 1);
        EXPECT_EQ(Member(Member(system, "__plugInDict"), "Tollvane.TouchControls").raw.obj, first.raw.obj);
        for (const char* target : {"10.4.7", "10.0", "10.3.9"}) {
            const std::string alias = std::string("Test.") + target;
            EXPECT_EQ(RaisedBy("InputPlugInDefine", {alias.c_str(), "X", "1.0", target, none}), "") << target;
        }
        EXPECT_TRUE(bool(Game_Call("InputPlugInExists", {"Test.10.0"})));
        EXPECT_FALSE(bool(Game_Call("InputPlugInExists", {"Test.Minor"})));
    }));
}

TEST(InputPlugIns, DependenciesErrorsWarningsAndGamepadMappings)
{
    CapturedStdOut out;
    ASSERT_TRUE(Game_RunBooted([] {
        const Value none;
        Game_Call("InputPlugInDefine", {"Dep", "X", "2.3.1", "10.4", none});
        EXPECT_TRUE(bool(Game_Call("InputPlugInAssertDependencies", {"Dep", "2.3", "ignored"})));
        EXPECT_TRUE(bool(Game_Call("InputPlugInAssertDependencies")));
        EXPECT_EQ(RaisedBy("InputPlugInAssertDependencies", {"Dep", "2.4"}),
                  Banner("Required version (2.4) of plug-in \"Dep\" is newer than current version 2.3.1\nPlease "
                         "check for updates"));
        EXPECT_EQ(RaisedBy("InputPlugInAssertDependencies", {"Dep", "2.0", "Gone", "1"}),
                  Banner("Plug-in \"Gone\" required as a dependency but it cannot be found\nPlease import this "
                         "missing plug-in"));
        EXPECT_EQ(RaisedBy("InputPlugInError", {"bad ", 3}), Banner("Plug-In Error\nbad 3"));
        Game_Call("InputPlugInWarning", {"careful ", 7});
        EXPECT_EQ(Game_Call("InputPlugInGetFrame").Real(), 0);
        EXPECT_EQ(Game_Call("InputPlugInGetTime").Real(), 0);
        EXPECT_EQ(Length(Game_Call("InputPlugInGetAllVerbs")), 9);

        // Gamepad functions: nothing for slots without a pad; keyboard and mouse cannot be blocked.
        EXPECT_EQ(InputText(Game_Call("InputPlugInGamepadGetVendorAndProduct", {-1})), "");
        EXPECT_EQ(InputText(Game_Call("InputPlugInGamepadGetVendorAndProduct", {999})), "");
        EXPECT_EQ(RaisedBy("InputPlugInGamepadBlock", {-100}),
                  Banner("Cannot block device -100 (can only block gamepads)"));
        EXPECT_EQ(RaisedBy("InputPlugInGamepadSetType", {999, 4}), "");
        // An index past the slots works on the generic read array, which later pads copy.
        const Value reads = Member(Game_Call("__InputSystem"), "__genericReadArray");
        const Value button = Element(reads, 0);
        Game_Call("InputPlugInGamepadNullifyMapping", {999, 32769});
        const Value silenced = Element(reads, 0);
        EXPECT_EQ(silenced.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Game_Builtin("method_call", {silenced, krs::ArrayOf(0, 32769)}).Real(), 0);
        Game_Call("InputPlugInGamepadSetMapping", {999, 32770, silenced});
        EXPECT_EQ(Element(reads, 1).raw.obj, silenced.raw.obj);
        Game_Call("InputPlugInGamepadNullifyAllMappings", {999});
        EXPECT_NE(Element(reads, 41).raw.obj, Element(reads, 40).raw.obj);
        EXPECT_EQ(Element(reads, 41).Kind(), VALUE_OBJECT);
        Game_Call("InputPlugInGamepadResetMapping", {999, 32769});
        EXPECT_EQ(Element(reads, 0).Kind(), VALUE_OBJECT); // a copy of the now-silenced entry
        (void)button;
    }));
    const std::vector<std::string> lines = InputLines(out.Text());
    EXPECT_NE(IndexOf(lines, "Plug-In Warning: careful 7"), lines.size()) << out.Text();
}

// Gamepad records in slots 0 and 2, as the connected-gamepad callback leaves them.
Value PutGamepad(const Value& system, int slot, bool blocked)
{
    Value pad = krs::NewStruct();
    SetMember(pad, "__gamepadIndex", slot);
    SetMember(pad, "__blocked", blocked);
    SetMember(pad, "__vendor", "5e04");
    SetMember(pad, "__product", "130b");
    SetMember(pad, "__description", "Generic Gamepad");
    SetMember(pad, "__type", 2);
    SetMember(pad, "__readArray", Game_Builtin("variable_clone", {Member(system, "__genericReadArray")}));
    Game_Builtin("array_set", {Member(system, "__gamepadArray"), slot, pad});
    return pad;
}

std::vector<double> Numbers(const Value& array)
{
    std::vector<double> out;
    for (int i = 0; i < Length(array); ++i) out.push_back(Element(array, i).Real());
    return out;
}

TEST(InputController, DevicesListedByTheWatchdogInSlotOrderKeyboardLast)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value system = Game_Call("__InputSystem");
        const Value devices = Member(system, "__deviceArray");
        PutGamepad(system, 0, false);
        PutGamepad(system, 2, false);
        PutGamepad(system, 3, true); // blocked: not connected
        Run_DoFrame();
        EXPECT_EQ(Numbers(devices), (std::vector<double>{2, 0, -100}));
        // Behind Steam Input the slots go upward.
        SetMember(system, "__usingSteamworks", true);
        Run_DoFrame();
        EXPECT_EQ(Numbers(devices), (std::vector<double>{0, 2, -100}));
        EXPECT_EQ(Member(system, "__deviceArray").raw.arr, devices.raw.arr);
        for (const auto& [device, connected] :
             {std::pair{-100, true}, {-300, true}, {-200, false}, {-1, false}, {0, true}, {1, false}, {3, false}})
            EXPECT_EQ(bool(Game_Call("InputDeviceIsConnected", {device})), connected) << device;
    }));
}

TEST(InputPlugIns, GamepadFunctionsOnAPadRecord)
{
    ASSERT_TRUE(Game_RunBooted([] {
        g_seen.clear();
        const Value system = Game_Call("__InputSystem");
        const Value pad = PutGamepad(system, 2, false);
        EXPECT_EQ(InputText(Game_Call("InputPlugInGamepadGetVendorAndProduct", {2})), "5e04130b");
        EXPECT_EQ(InputText(Game_Call("InputPlugInGamepadGetVendorAndProduct", {1})), "");
        Game_Call("InputPlugInGamepadSetDescription", {2, "Renamed"});
        Game_Call("InputPlugInGamepadSetType", {2, 5});
        EXPECT_EQ(InputText(Member(pad, "__description")), "Renamed");
        EXPECT_EQ(Member(pad, "__type").Real(), 5);

        // Remaps act on the pad's own read array, never on the generic one.
        const Value reads = Member(pad, "__readArray");
        const Value generic = Member(system, "__genericReadArray");
        Game_Call("InputPlugInGamepadNullifyMapping", {2, 32772});
        EXPECT_EQ(Element(reads, 3).Kind(), VALUE_OBJECT);
        EXPECT_EQ(Element(generic, 3).Real(), Function_FindBuiltin("gamepad_button_value"));
        Game_Call("InputPlugInGamepadResetMapping", {2, 32772});
        EXPECT_EQ(Element(reads, 3).Real(), Function_FindBuiltin("gamepad_button_value"));
        Game_Call("InputPlugInGamepadSetMapping", {2, 32785, Element(generic, 20)});
        EXPECT_EQ(Element(reads, 16).raw.obj, Element(generic, 20).raw.obj);

        // Blocking runs the disconnected callbacks with (slot, false); a pad that is not connected is left alone.
        Game_Call("__InputPlugInRegisterCallbackInternal", {2, 1, Game_NativeMethod(LoggingCallback<5>)});
        Game_Call("InputPlugInGamepadBlock", {2});
        Game_Call("InputPlugInGamepadBlock", {1});
        EXPECT_EQ(g_seen, (std::vector<std::string>{"cb5 argc=6 kind=2 2 0 undefined undefined undefined undefined"}));
    }));
}

TEST(InputController, WatchdogMakesTheControllerAndListsDevices)
{
    CapturedStdOut out;
    ASSERT_TRUE(Game_RunBooted([&] {
        const Value system = Game_Call("__InputSystem");
        const Value devices = Member(system, "__deviceArray");
        const Value object = ControllerObject();
        EXPECT_FALSE(bool(Game_Builtin("instance_exists", {object})));
        Run_DoFrame();
        ASSERT_TRUE(bool(Game_Builtin("instance_exists", {object})));
        EXPECT_EQ(Game_Builtin("instance_number", {object}).Real(), 1);
        const Value instance = ControllerInstance();
        EXPECT_EQ(Game_Builtin("variable_instance_get", {instance, "depth"}).Real(), 16001);
        EXPECT_EQ(Game_Builtin("variable_instance_get", {instance, "y"}).Real(), -16001);
        EXPECT_TRUE(bool(Game_Builtin("variable_instance_get", {instance, "persistent"})));
        // Refilled in place every frame: the same array, keyboard and mouse last.
        EXPECT_EQ(Member(system, "__deviceArray").raw.arr, devices.raw.arr);
        ASSERT_GE(Length(devices), 1);
        EXPECT_EQ(Element(devices, Length(devices) - 1).Real(), -100);
        Run_DoFrame();
    }));
    // The first creation is silent, and so are quiet frames.
    EXPECT_EQ(Warnings(out.Text()).size(), 0u) << out.Text();
}

TEST(InputController, WatchdogRepairsTheControllerWithItsWarnings)
{
    struct Case {
        const char* name;
        std::function<void()> harm;
        std::string trace;
    } cases[] = {
        {"destroyed", [] { Game_Builtin("instance_destroy", {ControllerInstance()}); },
         "Warning! __InputUpdateController has been destroyed. Please ensure that __InputUpdateController is "
         "never destroyed"},
        {"deactivated", [] { Game_Builtin("instance_deactivate_object", {ControllerObject()}); },
         "Warning! __InputUpdateController has been deactivated. Please ensure that __InputUpdateController is "
         "never deactivated. You may need to use instance_activate_object(__InputUpdateController)"},
        {"re-depthed",
         [] {
             Game_Builtin("variable_instance_set", {ControllerInstance(), "depth", 50});
         },
         "Warning! __InputUpdateController depth has been changed (expected 16001, got 50)\nPlease ensure that "
         "__InputUpdateController is never manually created and depth is not manually set"},
        {"non-persistent",
         [] {
             Game_Builtin("variable_instance_set", {ControllerInstance(), "persistent", false});
         },
         "Warning! __InputUpdateController has been set as non-persistent. Please ensure that "
         "__InputUpdateController is always persistent"},
    };
    for (const Case& c : cases) {
        CapturedStdOut out;
        ASSERT_TRUE(Game_RunBooted([&] {
            Run_DoFrame();
            c.harm();
            Run_DoFrame();
            const std::vector<std::string> lines = Warnings(out.Text());
            ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << out.Text();
            EXPECT_NE(out.Text().find("Input: " + c.trace + "\n"), std::string::npos) << c.name;
            const Value object = ControllerObject();
            EXPECT_EQ(Game_Builtin("instance_number", {object}).Real(), 1) << c.name;
            const Value now = ControllerInstance();
            EXPECT_EQ(Game_Builtin("variable_instance_get", {now, "depth"}).Real(), 16001) << c.name;
            EXPECT_TRUE(bool(Game_Builtin("variable_instance_get", {now, "persistent"}))) << c.name;
            Run_DoFrame();
            EXPECT_EQ(Warnings(out.Text()).size(), 1u) << c.name << " repaired for good";
        })) << c.name;
    }
}

TEST(InputController, RestartConsumesAndAdvisesAndTimesOutAfterOneSecond)
{
    CapturedStdOut out;
    ASSERT_TRUE(Game_RunBooted([&] {
        const Value system = Game_Call("__InputSystem");
        EXPECT_FALSE(bool(Game_Call("__InputRestartTimeout"))); // no restart yet
        Run_DoFrame();
        Run_DoFrame();
        // The game restarts: the controller's Game End runs the library's restart.
        Game_Builtin("game_restart");
        for (int frame = 0; frame < 3; ++frame) Run_DoFrame();
        EXPECT_EQ(Member(system, "__restartTime").Real(), Member(system, "__time").Real());
        EXPECT_TRUE(bool(Game_Builtin("instance_exists", {ControllerObject()})));
        const std::vector<std::string> lines = InputLines(out.Text());
        EXPECT_NE(IndexOf(lines, "Warning! Please consider an alternative method to reset game state: avoid using "
                                 "\"game_restart()\""),
                  lines.size())
            << out.Text();
        EXPECT_EQ(Game_Call("__InputSystem").raw.obj, system.raw.obj);

        // Library time since the restart, as the update stage sums it.
        const double restart = Member(system, "__restartTime").Real();
        for (const auto& [elapsed, within] : {std::pair{0.0, true}, {999.9, true}, {1000.0, false}, {2500.0, false}}) {
            SetMember(system, "__time", restart + elapsed);
            EXPECT_EQ(bool(Game_Call("__InputRestartTimeout")), within) << elapsed;
        }
    }));
}

TEST(InputDiagnostics, ErrorsTracesVersionsAndTextMatching)
{
    CapturedStdOut out;
    ASSERT_TRUE(Game_RunBooted([] {
        EXPECT_EQ(RaisedBy("__InputError", {"text", 3, Value()}), Banner("text3undefined"));
        EXPECT_EQ(RaisedBy("__InputError", {}), Banner(""));
        Game_Call("__InputTrace", {"first", 0, "second"});

        struct VersionCase {
            const char* a;
            const char* b;
            bool compatible;
        } versions[] = {
            {"10.4.1", "10.4.1", true},     {"10.3.9", "10.4.1", true},
            {"10.4.7", "10.4.1", true},     {"10", "10.4.1", true},
            {"10.5.0", "10.4.1", false},    {"9.9.9", "10.4.1", false},
            {"11.0.0", "10.4.1", false},    {"version 10.4.1 beta", "10.4.1", true},
            {"v1-0.4 .1x", "10.4.1", true}, {"10..4", "10.0.0", true},
            {"10.", "10.0.0", true},        {"no digits", "10.4.1", false},
            {"none", "at all", true},
        };
        for (const VersionCase& c : versions)
            EXPECT_EQ(bool(Game_Call("__InputCompareVersions", {c.a, c.b})), c.compatible) << c.a << " vs " << c.b;

        struct MatchCase {
            const char* function;
            std::vector<Value> args;
            bool expected;
        } matches[] = {
            {"__InputStringContains", {"Xbox 360 Controller", "sony", "Controller"}, true},
            {"__InputStringContains", {"Xbox 360 Controller", "xbox"}, false},
            {"__InputStringContains", {"Xbox 360 Controller"}, false},
            {"__InputStringContains", {"Xbox 360 Controller", ""}, true},
            {"__InputStringContains", {"Pad 480", 480}, true},
            {"__InputStringMatches", {"Controller", "Steam Controller", "Controller"}, true},
            {"__InputStringMatches", {"xbox", "Xbox 360 Controller"}, false},
            {"__InputStringMatches", {"480", 480}, true},
            {"__InputStringMatches", {"Controller", "controller"}, false},
        };
        for (const MatchCase& c : matches)
            EXPECT_EQ(bool(Game_Call(c.function, c.args)), c.expected) << c.function << " " << InputText(c.args[0]);
    }));
    const std::vector<std::string> lines = InputLines(out.Text());
    EXPECT_NE(IndexOf(lines, "first0second"), lines.size()) << out.Text();
}

} // namespace
