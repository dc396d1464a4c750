// The input library's verbs in the booted game: the nine configured verbs,
// definitions and metadata, the player record (status, thresholds, consumption,
// clusters), the player-index check, the verb checks and device identity.
// Verb states are driven through the player's own frame update, with a test
// update-player callback standing in for the collection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scripts/game_boot.h"
#include "script/errors.h"
#include "script/string.h"

namespace {

using krs::Value;

std::string VerbText(const Value& v)
{
    const char* text = RValue_StringText(&v.raw);
    return text ? text : "<not a string>";
}
Value VerbMember(const Value& target, const char* name) { return Game_Builtin("variable_struct_get", {target, name}); }
void VerbSetMember(const Value& target, const char* name, const Value& v)
{
    Game_Builtin("variable_struct_set", {target, name, v});
}
Value VerbElement(const Value& array, int index) { return Game_Builtin("array_get", {array, index}); }
int VerbLength(const Value& array) { return Game_Builtin("array_length", {array}).Int(); }
std::vector<double> VerbNumbers(const Value& array)
{
    std::vector<double> out;
    for (int i = 0; i < VerbLength(array); ++i) out.push_back(VerbElement(array, i).Real());
    return out;
}
std::string VerbBanner(const std::string& message) { return " \nInput 10.4.1:\n" + message + "\n "; }

// The text a call raises through the game's error path ("" when it returns).
std::string VerbRaised(const char* function, const std::vector<Value>& args)
{
    try {
        Game_Call(function, args);
    } catch (DVKRSException& e) {
        return e.Message();
    }
    return "";
}

// target.name(args...), as script calls a method of a record.
template <class... A> Value CallRecordMethod(const Value& target, const char* name, const A&... args)
{
    const Value bound = Game_Builtin("method", {target, VerbMember(target, name)});
    return Game_Builtin("method_call", {bound, krs::ArrayOf(args...)});
}

Value Player0() { return VerbElement(Game_Call("__InputSystemPlayerArray"), 0); }
Value State0(int verb) { return VerbElement(VerbMember(Player0(), "__verbStateArray"), verb); }

// This frame's collected value per verb, written into the verb states by the
// test's update-player callback the way the collection's own step does.
std::vector<double> g_collected;
int g_frame = 0;

void CollectedIntoStates(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitUndefined(&result);
    const Value player = VerbElement(Game_Call("__InputSystemPlayerArray"), Value::Copy(&args[0]).Int());
    const Value states = VerbMember(player, "__verbStateArray");
    for (int verb = 0; verb < VerbLength(states); ++verb) {
        const Value state = VerbElement(states, verb);
        const double value = verb < int(g_collected.size()) ? g_collected[size_t(verb)] : 0;
        const bool wasHeld = bool(VerbMember(state, "__held"));
        VerbSetMember(state, "__prevHeld", wasHeld);
        VerbSetMember(state, "__valueRaw", value);
        VerbSetMember(state, "__valueClamp", value);
        VerbSetMember(state, "__held", value > 0);
        if (value > 0 && !wasHeld) VerbSetMember(state, "__pressFrame", g_frame);
        if (value > 0) VerbSetMember(player, "__anyInput", true);
    }
}

// One frame of the player: the collected values, then the player's own update.
void PlayerFrame(std::vector<double> collected)
{
    g_collected = std::move(collected);
    ++g_frame;
    CallRecordMethod(Player0(), "__Update");
}

void UseCollectedValues()
{
    g_collected.clear();
    g_frame = 0;
    Game_Call("__InputPlugInRegisterCallbackInternal", {6, 1, Game_NativeMethod(CollectedIntoStates)});
}

Value PutPad(int slot, bool blocked, int type)
{
    Value pad = krs::NewStruct();
    VerbSetMember(pad, "__gamepadIndex", slot);
    VerbSetMember(pad, "__blocked", blocked);
    VerbSetMember(pad, "__type", type);
    Game_Builtin("array_set", {VerbMember(Game_Call("__InputSystem"), "__gamepadArray"), slot, pad});
    return pad;
}

TEST(InputVerbs, NineVerbsConfiguredAtBootWithTheirBindingsAndNames)
{
    ASSERT_TRUE(Game_RunBooted([] {
        for (const char* name : {"__InputConfigVerbs",
                                 "__InputClassVerbDefinition",
                                 "__InputClassClusterDefinition",
                                 "__InputClassVerbState",
                                 "__InputClassPlayer",
                                 "InputDefineVerb",
                                 "InputDefineCluster",
                                 "InputVerbCount",
                                 "InputVerbGetExportName",
                                 "InputVerbGetMetadata",
                                 "InputVerbSetMetadata",
                                 "InputVerbResetMetadata",
                                 "InputClusterGetMetadata",
                                 "InputClusterSetMetadata",
                                 "InputClusterResetMetadata",
                                 "InputCheck",
                                 "InputPressed",
                                 "InputReleased",
                                 "InputValue",
                                 "InputCheckMany",
                                 "InputPressedMany",
                                 "InputReleasedMany",
                                 "InputDeviceIsGamepad",
                                 "InputDeviceIsConnected",
                                 "InputDeviceGetGamepadType"})
            EXPECT_TRUE(bool(Game_Builtin("is_callable", {Game_Global(name)}))) << name;

        const Value system = Game_Call("__InputSystem");
        const Value definitions = VerbMember(system, "__verbDefinitionArray");
        EXPECT_EQ(VerbNumbers(VerbMember(system, "__verbDefIndexArray")),
                  (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 8, 7}));
        EXPECT_EQ(Game_Call("InputVerbCount").Real(), 9);
        ASSERT_EQ(VerbLength(definitions), 9);
        const char* names[] = {"up", "down", "left", "right", "use", "cancel", "jump", "zorp", "pause"};
        const Value byName = VerbMember(system, "__verbExportNameDict");
        EXPECT_EQ(Game_Builtin("variable_struct_names_count", {byName}).Real(), 9);
        // Keyboard alternates 0 and 1, gamepad alternates 0 and 1; NAN for an empty slot.
        const double none = NAN;
        const std::vector<std::vector<double>> bindings = {
            {87, 38, -32786, 32781}, {83, 40, 32786, 32782},    {65, 37, -32785, 32783},
            {68, 39, 32785, 32784},  {88, 13, 32771, none},     {27, none, 32770, none},
            {32, 90, 32769, none},   {none, none, 32772, none}, {27, none, 32778, none}};
        for (int verb = 0; verb < 9; ++verb) {
            const Value definition = VerbElement(definitions, verb);
            EXPECT_EQ(VerbMember(definition, "__verbIndex").Real(), verb);
            EXPECT_EQ(VerbText(Game_Call("InputVerbGetExportName", {verb})), names[verb]);
            EXPECT_EQ(VerbMember(byName, names[verb]).raw.obj, definition.raw.obj) << verb;
            const Value kbm = VerbMember(definition, "__kbmBinding");
            const Value pad = VerbMember(definition, "__gamepadBinding");
            ASSERT_EQ(VerbLength(kbm), 2);
            ASSERT_EQ(VerbLength(pad), 2);
            const Value slots[] = {VerbElement(kbm, 0), VerbElement(kbm, 1), VerbElement(pad, 0), VerbElement(pad, 1)};
            for (int i = 0; i < 4; ++i) {
                if (std::isnan(bindings[size_t(verb)][size_t(i)]))
                    EXPECT_TRUE(slots[i].IsUndefined()) << verb << " " << i;
                else
                    EXPECT_EQ(slots[i].Real(), bindings[size_t(verb)][size_t(i)]) << verb << " " << i;
            }
            // Metadata: an empty record of the definition's own, copied again for the player.
            const Value metadata = VerbMember(definition, "__metadata");
            EXPECT_EQ(Game_Builtin("variable_struct_names_count", {metadata}).Real(), 0);
            const Value mine = Game_Call("InputVerbGetMetadata", {verb});
            EXPECT_EQ(mine.Kind(), VALUE_OBJECT);
            EXPECT_NE(mine.raw.obj, metadata.raw.obj);
        }
        // The player's bindings are copies: editing them leaves the definitions alone.
        const Value playerKbm = VerbElement(VerbMember(Player0(), "__kbmBindingArray"), 0);
        EXPECT_EQ(VerbElement(playerKbm, 0).Real(), 87);
        Game_Builtin("array_set", {playerKbm, 0, 1});
        EXPECT_EQ(VerbElement(VerbMember(VerbElement(definitions, 0), "__kbmBinding"), 0).Real(), 87);
        EXPECT_NE(VerbRaised("InputVerbGetExportName", {9}).find("out of bounds"), std::string::npos);
    }));
}

TEST(InputVerbs, DefinitionsReplaceByIndexAndGapsAreEmptySlots)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value system = Game_Call("__InputSystem");
        // Before the players exist: verbs 9 and 11 leave slot 10 empty; 0 again replaces "up".
        ASSERT_TRUE(VerbMember(system, "__playerArray").IsUndefined());
        Game_Call("InputDefineVerb", {9, "extra", "q", Value(), Value()});
        Game_Call("InputDefineVerb", {11, "more", krs::ArrayOf("a", 37), "pad", Value()});
        Game_Call("InputDefineVerb", {0, "north", 1, 2, Value()});
        EXPECT_EQ(Game_Call("InputVerbCount").Real(), 12);
        const Value definitions = VerbMember(system, "__verbDefinitionArray");
        EXPECT_TRUE(VerbElement(definitions, 10).IsUndefined());
        EXPECT_TRUE(Game_Call("InputVerbGetExportName", {10}).IsUndefined());
        EXPECT_EQ(VerbText(Game_Call("InputVerbGetExportName", {0})), "north");
        EXPECT_EQ(VerbNumbers(VerbMember(system, "__verbDefIndexArray")),
                  (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 11}));
        // Both names are kept; the old one still maps to the replaced definition.
        const Value byName = VerbMember(system, "__verbExportNameDict");
        EXPECT_EQ(VerbText(VerbMember(VerbMember(byName, "up"), "__exportName")), "up");
        EXPECT_EQ(VerbMember(byName, "north").raw.obj, VerbElement(definitions, 0).raw.obj);

        // Strings become character codes on the keyboard side only; single values become one-element arrays.
        const Value nine = VerbElement(definitions, 9);
        EXPECT_EQ(VerbNumbers(VerbMember(nine, "__kbmBinding")), std::vector<double>{113});
        ASSERT_EQ(VerbLength(VerbMember(nine, "__gamepadBinding")), 1);
        EXPECT_TRUE(VerbElement(VerbMember(nine, "__gamepadBinding"), 0).IsUndefined());
        const Value eleven = VerbElement(definitions, 11);
        EXPECT_EQ(VerbNumbers(VerbMember(eleven, "__kbmBinding")), (std::vector<double>{97, 37}));
        EXPECT_EQ(VerbText(VerbElement(VerbMember(eleven, "__gamepadBinding"), 0)), "pad");

        // The empty slot still has a state and an empty binding list, and no metadata.
        const Value player = Player0();
        EXPECT_EQ(VerbLength(VerbMember(player, "__verbStateArray")), 12);
        EXPECT_EQ(VerbMember(State0(10), "__verbIndex").Real(), 10);
        EXPECT_EQ(VerbLength(VerbElement(VerbMember(player, "__kbmBindingArray"), 10)), 0);
        EXPECT_TRUE(VerbElement(VerbMember(player, "__verbMetadataArray"), 10).IsUndefined());
        // A new state: not held, no values, never pressed.
        const Value state = State0(4);
        EXPECT_FALSE(bool(VerbMember(state, "__prevHeld")));
        EXPECT_FALSE(bool(VerbMember(state, "__held")));
        EXPECT_EQ(VerbMember(state, "__valueClamp").Real(), 0);
        EXPECT_EQ(VerbMember(state, "__pressFrame").Real(), -INFINITY);

        // The definition keeps its own copy of the metadata; a repeated name maps to the later definition.
        Value data = krs::NewStruct();
        VerbSetMember(data, "n", 1);
        Game_Call("InputDefineVerb", {12, "twice", 1, 2, data});
        Game_Call("InputDefineVerb", {13, "twice", 1, 2, Value()});
        VerbSetMember(data, "n", 2);
        EXPECT_EQ(VerbMember(VerbMember(VerbElement(definitions, 12), "__metadata"), "n").Real(), 1);
        EXPECT_EQ(VerbMember(VerbMember(system, "__verbExportNameDict"), "twice").raw.obj,
                  VerbElement(definitions, 13).raw.obj);

        // Definitions made after the players exist change no count and no player.
        Game_Call("InputDefineVerb", {12, "late", 1, 2, Value()});
        EXPECT_EQ(Game_Call("InputVerbCount").Real(), 12);
        EXPECT_EQ(VerbLength(VerbMember(player, "__verbStateArray")), 12);
    }));
}

TEST(InputVerbs, MetadataGetSetResetWithAndWithoutClone)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Value data = krs::NewStruct();
        VerbSetMember(data, "n", 1);
        Game_Call("InputVerbSetMetadata", {4, data});
        EXPECT_EQ(Game_Call("InputVerbGetMetadata", {4}).raw.obj, data.raw.obj);
        const Value copy = Game_Call("InputVerbGetMetadata", {4, 0, true});
        VerbSetMember(copy, "n", 2);
        EXPECT_EQ(VerbMember(Game_Call("InputVerbGetMetadata", {4}), "n").Real(), 1);
        Game_Call("InputVerbSetMetadata", {4, data, Value(), true});
        VerbSetMember(data, "n", 3);
        EXPECT_EQ(VerbMember(Game_Call("InputVerbGetMetadata", {4}), "n").Real(), 1);
        // Reset: a fresh copy of the definition's empty record.
        const Value before = Game_Call("InputVerbGetMetadata", {4});
        Game_Call("InputVerbResetMetadata", {4});
        const Value after = Game_Call("InputVerbGetMetadata", {4});
        EXPECT_NE(after.raw.obj, before.raw.obj);
        EXPECT_EQ(Game_Builtin("variable_struct_names_count", {after}).Real(), 0);
        EXPECT_FALSE(VerbRaised("InputVerbGetMetadata", {20}).empty());
        EXPECT_FALSE(VerbRaised("InputVerbResetMetadata", {20}).empty());
    }));
}

TEST(InputVerbs, PlayerIndexCheckedInOrderWithItsMessages)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const std::string tooLarge = " too large. Must be less than config `INPUT_MAX_PLAYERS` (1)";
        struct Row {
            Value index;
            std::string message; // "" when accepted
        };
        const Row rows[] = {
            {Value(), ""},
            {0, ""},
            {0.5, ""},
            {-0.000005, ""},
            {1, "Player index 1" + tooLarge},
            {0.999995, "Player index " + VerbText(Game_Builtin("string", {0.999995})) + tooLarge},
            {-1, "Player index -1 less than zero"},
            {"0", "Player index must be a number (typeof = \"string\")"},
            {krs::ArrayOf(), "Player index must be a number (typeof = \"array\")"},
        };
        for (const char* function : {"InputCheck", "InputPressed", "InputReleased", "InputValue", "InputVerbConsume",
                                     "InputVerbGetMetadata", "InputVerbResetMetadata"}) {
            for (const Row& row : rows) {
                const std::string raised = VerbRaised(function, {0, row.index});
                EXPECT_EQ(raised, row.message.empty() ? "" : VerbBanner(row.message))
                    << function << " " << VerbText(Game_Builtin("string", {row.index}));
            }
        }
        EXPECT_EQ(VerbRaised("InputVerbSetMetadata", {0, 1, 1}), VerbBanner("Player index 1" + tooLarge));
        EXPECT_EQ(VerbRaised("InputVerbConsumeAll", {-1}), VerbBanner("Player index -1 less than zero"));
        // A verb outside the table is the runtime's own range error, not the library's.
        const std::string range = VerbRaised("InputCheck", {9});
        EXPECT_NE(range, "");
        EXPECT_EQ(range.find("Input 10.4.1"), std::string::npos) << range;
        EXPECT_NE(range.find("out of bounds"), std::string::npos) << range;
    }));
}

TEST(InputVerbs, ChecksFollowPressHoldReleaseAndConsumption)
{
    ASSERT_TRUE(Game_RunBooted([] {
        UseCollectedValues();
        struct Expect {
            bool check, pressed, released;
            double value;
        };
        const auto expectVerb = [](int verb, Expect e, const char* when) {
            EXPECT_EQ(bool(Game_Call("InputCheck", {verb})), e.check) << when;
            EXPECT_EQ(bool(Game_Call("InputPressed", {verb})), e.pressed) << when;
            EXPECT_EQ(bool(Game_Call("InputReleased", {verb})), e.released) << when;
            EXPECT_EQ(Game_Call("InputValue", {verb}).Real(), e.value) << when;
        };
        expectVerb(6, {false, false, false, 0}, "before any frame");
        EXPECT_FALSE(bool(Game_Call("InputCheckMany", {-1})));

        PlayerFrame({0, 0, 0, 0, 0, 0, 0.75});
        expectVerb(6, {true, true, false, 0.75}, "press");
        EXPECT_EQ(VerbMember(State0(6), "__pressFrame").Real(), 1);
        PlayerFrame({0, 0, 0, 0, 0, 0, 1});
        expectVerb(6, {true, false, false, 1}, "hold");
        PlayerFrame({});
        expectVerb(6, {false, false, true, 0}, "release");
        PlayerFrame({});
        expectVerb(6, {false, false, false, 0}, "idle");

        // Consumed while held: idle until let go, no release, then a new press.
        PlayerFrame({0, 0, 0, 0, 1});
        expectVerb(4, {true, true, false, 1}, "press before consume");
        Game_Call("InputVerbConsume", {4});
        Game_Call("InputVerbConsume", {4});
        const Value consumed = VerbMember(Player0(), "__consumedArray");
        EXPECT_EQ(VerbLength(consumed), 1);
        expectVerb(4, {false, false, false, 0}, "consumed, same frame");
        EXPECT_EQ(VerbMember(State0(4), "__pressFrame").Real(), -INFINITY);
        for (int i = 0; i < 2; ++i) {
            PlayerFrame({0, 0, 0, 0, 1});
            expectVerb(4, {false, false, false, 0}, "consumed, still held");
            EXPECT_EQ(VerbLength(consumed), 1);
        }
        PlayerFrame({});
        expectVerb(4, {false, false, false, 0}, "let go");
        EXPECT_EQ(VerbLength(consumed), 0);
        PlayerFrame({0, 0, 0, 0, 1});
        expectVerb(4, {true, true, false, 1}, "pressed again");

        // The many forms: -1 for every defined verb, arrays searched in order, player lists.
        EXPECT_TRUE(bool(Game_Call("InputCheckMany", {-1})));
        EXPECT_TRUE(bool(Game_Call("InputPressedMany", {krs::ArrayOf(1, krs::ArrayOf(2, 4)), Value()})));
        EXPECT_FALSE(bool(Game_Call("InputCheckMany", {krs::ArrayOf()})));
        EXPECT_FALSE(bool(Game_Call("InputCheckMany", {krs::ArrayOf(0, 1, 2)})));
        EXPECT_TRUE(bool(Game_Call("InputCheckMany", {4, -1})));
        EXPECT_TRUE(bool(Game_Call("InputCheckMany", {4, krs::ArrayOf(0, 5)})));
        EXPECT_EQ(VerbRaised("InputCheckMany", {3, krs::ArrayOf(0, 5)}),
                  VerbBanner("Player index 5 too large. Must be less than config `INPUT_MAX_PLAYERS` (1)"));
        EXPECT_EQ(VerbRaised("InputCheck", {4, -1}), VerbBanner("Player index -1 less than zero"));
        PlayerFrame({});
        EXPECT_TRUE(bool(Game_Call("InputReleasedMany", {-1})));
        EXPECT_FALSE(bool(Game_Call("InputCheckMany", {-1})));

        // Consume-all clears every slot of the player.
        PlayerFrame({1, 1, 1, 1, 1, 1, 1, 1, 1});
        Game_Call("InputVerbConsumeAll", {});
        EXPECT_EQ(VerbLength(consumed), 9);
        EXPECT_FALSE(bool(Game_Call("InputCheckMany", {-1})));
    }));
}

TEST(InputPlayers, StatusThresholdsAndInputTimes)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value player = Player0();
        EXPECT_EQ(VerbMember(player, "__status").Real(), 0);
        EXPECT_EQ(VerbMember(player, "__device").Real(), -1);
        EXPECT_EQ(VerbNumbers(VerbMember(player, "__thresholdMinArray")), (std::vector<double>{0.5, 0.5, 0.5}));
        EXPECT_EQ(VerbNumbers(VerbMember(player, "__thresholdMaxArray")), (std::vector<double>{0.8, 0.8, 0.8}));

        // Status over frames: (set-up, expected status after each __UpdateStatus, last connected type).
        PutPad(1, false, 5);
        struct Step {
            const char* change;
            double status;
            bool connected;
        };
        const Step steps[] = {
            {"none", 0, false}, {"ghost", 2, true},  {"none", 3, true},     {"unghost", 1, false},
            {"none", 0, false}, {"pad 1", 2, true},  {"none", 3, true},     {"unplug", 1, false},
            {"none", 0, false}, {"replug", 2, true}, {"keyboard", 3, true}, {"touch", 1, false},
        };
        for (const Step& s : steps) {
            const std::string change = s.change;
            if (change == "ghost") VerbSetMember(player, "__ghost", true);
            if (change == "unghost") VerbSetMember(player, "__ghost", false);
            if (change == "pad 1") VerbSetMember(player, "__device", 1);
            if (change == "unplug")
                Game_Builtin("array_set", {VerbMember(Game_Call("__InputSystem"), "__gamepadArray"), 1, Value()});
            if (change == "replug") PutPad(1, false, 7);
            if (change == "keyboard") VerbSetMember(player, "__device", -100);
            if (change == "touch") VerbSetMember(player, "__device", -200);
            EXPECT_EQ(bool(CallRecordMethod(player, "__UpdateStatus")), s.connected) << s.change;
            EXPECT_EQ(VerbMember(player, "__status").Real(), s.status) << s.change;
            const double lastType = VerbMember(player, "__lastConnectedGamepadType").Real();
            if (change == "ghost") {
                EXPECT_EQ(lastType, 2);
            }
            if (change == "pad 1") {
                EXPECT_EQ(lastType, 5);
            }
        }
        EXPECT_EQ(VerbMember(player, "__lastConnectedGamepadType").Real(), 7);

        // Thresholds keep lower <= upper per type.
        CallRecordMethod(player, "__SetMinThreshold", 0, 0.9);
        CallRecordMethod(player, "__SetMaxThreshold", 1, 0.2);
        CallRecordMethod(player, "__SetMinThreshold", 2, 0.1);
        EXPECT_EQ(VerbNumbers(VerbMember(player, "__thresholdMinArray")), (std::vector<double>{0.9, 0.2, 0.1}));
        EXPECT_EQ(VerbNumbers(VerbMember(player, "__thresholdMaxArray")), (std::vector<double>{0.9, 0.2, 0.8}));

        // Input times: keyboard input moves both, gamepad input only the last input time.
        UseCollectedValues();
        VerbSetMember(player, "__device", -100);
        PlayerFrame({});
        EXPECT_EQ(VerbMember(player, "__lastInputTime").Real(), -INFINITY);
        PlayerFrame({1});
        const double now = VerbMember(player, "__lastInputTime").Real();
        EXPECT_GE(now, 0);
        EXPECT_EQ(VerbMember(player, "__lastHotswapBlockedTime").Real(), now);
        VerbSetMember(player, "__device", 1);
        VerbSetMember(player, "__lastHotswapBlockedTime", -1);
        PlayerFrame({1});
        EXPECT_GE(VerbMember(player, "__lastInputTime").Real(), now);
        EXPECT_EQ(VerbMember(player, "__lastHotswapBlockedTime").Real(), -1);
        VerbSetMember(player, "__hotswapBlocked", true);
        PlayerFrame({1});
        EXPECT_GE(VerbMember(player, "__lastHotswapBlockedTime").Real(), now);
    }));
}

TEST(InputPlayers, ClustersGiveVectorsBentTowardsTheAxes)
{
    ASSERT_TRUE(Game_RunBooted([] {
        // Clusters over up 0, right 3, down 1, left 2, defined before the players exist.
        ASSERT_TRUE(VerbMember(Game_Call("__InputSystem"), "__playerArray").IsUndefined());
        Game_Call("InputDefineCluster", {0, 0, 3, 1, 2});
        Game_Call("InputDefineCluster", {1, 0, 3, 1, 2, 1, false});
        Game_Call("InputDefineCluster", {2, 0, 3, 1, 2, 1, true});
        Game_Call("InputDefineCluster", {3, 0, 3, 1, 2, 0.5});
        const Value player = Player0();
        const Value first = VerbElement(VerbMember(Game_Call("__InputSystem"), "__clusterDefinitionArray"), 0);
        EXPECT_EQ(VerbMember(first, "__axisBiasFactor").Real(), 0);
        EXPECT_FALSE(bool(VerbMember(first, "__axisBiasDiagonals")));
        EXPECT_EQ(Game_Builtin("variable_struct_names_count", {VerbMember(first, "__metadata")}).Real(), 0);
        EXPECT_EQ(VerbLength(VerbMember(player, "__clusterMetadataArray")), 4);
        EXPECT_EQ(VerbNumbers(VerbMember(player, "__clusterThresholdTypeArray")), (std::vector<double>{0, 0, 0, 0}));

        UseCollectedValues();
        const double diagonal = std::sqrt(0.5);
        const double r = std::hypot(0.9, 0.3);
        const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
        const double c20 = std::cos(20 * M_PI / 180), s20 = std::sin(20 * M_PI / 180);
        const double c25 = std::cos(25 * M_PI / 180), s25 = std::sin(25 * M_PI / 180);
        struct Row {
            std::vector<double> collected; // up, down, left, right
            int cluster;
            double x, y;
        };
        const Row rows[] = {
            {{0, 0, 0, 1}, 0, 1, 0},
            {{0, 1, 0, 1}, 0, diagonal, diagonal},
            {{1, 1, 1, 1}, 0, 0, 0},
            {{0, 0.3, 0, 0.9}, 0, 0.9, 0.3},
            {{0, 0.3, 0, 0.9}, 1, r, 0},
            {{0, 0.3, 0, 0.9}, 2, r, 0},
            {{0, 0.6, 0, 0.9}, 2, diagonal, diagonal}, // shortened to length 1, then snapped
            {{s30, 0, 0, c30}, 2, diagonal, -diagonal},
            {{s20, 0, 0, c20}, 3, 1, 0},
            {{s25, 0, 0, c25}, 3, 0, 0}, // checked below: only eased, not snapped
            {{0, 1, 0, 1}, 3, diagonal, diagonal},
            {{1, 0, 0, 0}, 1, 0, -1},
        };
        for (const Row& row : rows) {
            PlayerFrame(row.collected);
            const double x = VerbElement(VerbMember(player, "__clusterXArray"), row.cluster).Real();
            const double y = VerbElement(VerbMember(player, "__clusterYArray"), row.cluster).Real();
            if (row.cluster == 3 && row.x == 0 && row.y == 0) {
                const double degrees = std::atan2(-y, x) * 180 / M_PI;
                EXPECT_GT(degrees, 0.01);
                EXPECT_LT(degrees, 25);
                EXPECT_NEAR(std::hypot(x, y), 1, 1e-6);
                continue;
            }
            EXPECT_NEAR(x, row.x, 1e-4) << row.cluster << " " << row.collected[3];
            EXPECT_NEAR(y, row.y, 1e-4) << row.cluster << " " << row.collected[3];
        }
        // A consumed verb counts as 0 in the vector.
        Game_Call("InputVerbConsume", {3});
        PlayerFrame({0, 1, 0, 1});
        EXPECT_NEAR(VerbElement(VerbMember(player, "__clusterXArray"), 0).Real(), 0, 1e-9);
        EXPECT_NEAR(VerbElement(VerbMember(player, "__clusterYArray"), 0).Real(), 1, 1e-9);

        // Stick classes from the player's gamepad bindings: left 0, right 1, both 2.
        const Value pads = VerbMember(player, "__gamepadBindingArray");
        Game_Builtin("array_set", {pads, 0, krs::ArrayOf(-32788)});
        Game_Builtin("array_set", {pads, 1, krs::ArrayOf(32787, Value())});
        Game_Builtin("array_set", {pads, 2, krs::ArrayOf(32788)});
        Game_Builtin("array_set", {pads, 3, krs::ArrayOf(32788)});
        CallRecordMethod(player, "__UpdateClusterThresholds");
        EXPECT_EQ(VerbElement(VerbMember(player, "__clusterThresholdTypeArray"), 0).Real(), 1);
        Game_Builtin("array_set", {pads, 3, krs::ArrayOf(32785)});
        CallRecordMethod(player, "__UpdateClusterThresholds");
        EXPECT_EQ(VerbElement(VerbMember(player, "__clusterThresholdTypeArray"), 0).Real(), 2);
    }));
}

TEST(InputDevices, IdentityConnectionAndGamepadType)
{
    ASSERT_TRUE(Game_RunBooted([] {
        PutPad(0, false, 5);
        PutPad(1, true, 6);
        const int slots = VerbLength(VerbMember(Game_Call("__InputSystem"), "__gamepadArray"));
        struct Row {
            Value device;
            bool gamepad, connected;
            double type;
        };
        const Row rows[] = {
            {0, true, true, 5},         {1, true, false, 0},    {2, true, false, 0},     {slots, true, false, 0},
            {-1, false, false, 0},      {-100, false, true, 0}, {-200, false, false, 0}, {-300, false, true, 0},
            {Value(), false, false, 0}, {-5, false, false, 0},
        };
        for (const Row& row : rows) {
            const std::string name = VerbText(Game_Builtin("string", {row.device}));
            EXPECT_EQ(bool(Game_Call("InputDeviceIsGamepad", {row.device})), row.gamepad) << name;
            EXPECT_EQ(bool(Game_Call("InputDeviceIsConnected", {row.device})), row.connected) << name;
            const Value type = Game_Call("InputDeviceGetGamepadType", {row.device});
            EXPECT_EQ(type.Kind(), VALUE_REAL) << name;
            EXPECT_EQ(type.Real(), row.type) << name;
        }
    }));
}

} // namespace
