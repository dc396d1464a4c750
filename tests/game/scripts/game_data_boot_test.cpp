// The game booted on its data file: the global scripts ran (the compatibility
// state is set, every file bound its functions), and game functions called by
// name answer as the game's helpers must.
#include <gtest/gtest.h>

#include <cmath>

#include "game_boot.h"
#include "host/frame.h"
#include "host/startup.h"
#include "render/draw_builtins.h"
#include "rooms/layer_builtins.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/script_runtime.h"

namespace {

using krs::Value;

std::string Text(const Value& v)
{
    const char* text = RValue_StringText(&v.raw);
    return text ? text : "<not a string>";
}

// Makes the seeded stream hand out exactly these values from the start.
void SetStream(const std::vector<double>& values)
{
    CInstance* global = AsSelf(g_GlobalObject);
    std::vector<Value> holders(values.begin(), values.end());
    std::vector<RValue*> items;
    for (Value& v : holders) items.push_back(&v.raw);
    Value array;
    Array_FromValues(&array.raw, global, int32_t(items.size()), items.data());
    Game_SetGlobal("randomNumbers", array);
    Game_SetGlobal("randomIndex", 0);
}

TEST(GameBoot, GlobalScriptsSetTheCompatibilityState)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value d3d = Game_Global("__d3d");
        EXPECT_EQ(d3d.Kind(), VALUE_BOOL);
        EXPECT_FALSE(bool(d3d));
        EXPECT_EQ(Draw_GetColour(), 0u);
        EXPECT_TRUE(Layer_IsDrawDepthForced());
        EXPECT_EQ(Layer_ForcedDrawDepth(), 0.0f);
        EXPECT_EQ(Game_Global("__d3dPrimKind").Real(), -1);
        EXPECT_EQ(Game_Global("__objectNames").Kind(), VALUE_ARRAY);
        // No listed book object exists yet: every object's depth is 0.
        for (double obj : {-1.0, 0.0, 3.0, 999.0}) EXPECT_EQ(Game_Call("object_get_depth", {obj}).Real(), 0) << obj;
        EXPECT_EQ(Game_Call("GUIDE").Kind(), VALUE_UNDEFINED);
    }));
}

TEST(GameBoot, SeededStreamRepeatsAndReseedsTheEngine)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Game_Call("randomR_init", {12345});
        EXPECT_EQ(Game_Global("randomIndex").Real(), 0);
        // The golden start of the stream for seed 12345: the same in every build.
        const double golden[] = {6217972.4800868165, 9157348.5515425801, 2111924.9735341966, 3416146.5900894403};
        std::vector<double> first;
        for (int i = 0; i < 1000; ++i) first.push_back(Game_Call("randomR_next").Real());
        for (size_t i = 0; i < std::size(golden); ++i) EXPECT_EQ(first[i], golden[i]) << i;
        EXPECT_EQ(Game_Global("randomIndex").Real(), 0); // wrapped after the 1000th
        EXPECT_EQ(Game_Call("randomR_next").Real(), first[0]);
        for (double v : first) ASSERT_TRUE(v >= 0 && v < 9999999) << v;

        // An omitted seed is seed 0; the engine's own generator follows the seed.
        Game_Call("randomR_init");
        const double afterInit = Game_Builtin("random", {1.0}).Real();
        Game_Call("randomR_init", {0});
        EXPECT_EQ(Game_Builtin("random", {1.0}).Real(), afterInit);
        Game_Call("randomR_init", {12345});
        EXPECT_EQ(Game_Call("randomR_next").Real(), first[0]);
    }));
}

TEST(GameBoot, DrawsTakeOneStreamValueEach)
{
    ASSERT_TRUE(Game_RunBooted([] {
        struct Case {
            const char* function;
            std::vector<Value> args;
            double stream;
            double expected;
        } cases[] = {
            {"randomR", {0}, 1234.5, 0},            // 0 within the tolerance: 0, one value used
            {"randomR", {0.000001}, 1234.5, 0},     //
            {"randomR", {-10}, 1234.5, 4.5},        // the remainder keeps the draw's sign
            {"irandomR", {6}, 1235.9, 5},           // 0..5, never 6
            {"randomR_range", {5, 5}, 77.25, 5},    //
            {"randomR_range", {10, 0}, 77.25, 7.5}, // falling ranges
            {"irandomR_range", {0, 2}, 10.25, 0},   // 0.25 rounds to the even 0
            {"irandomR_range", {0, 2}, 10.75, 2},   //
            {"Prob", {30}, 29.99, 1},               //
            {"Prob", {30}, 30.0, 0},                // equal is not below
            {"Prob", {0}, 0.0, 0},                  //
        };
        for (const Case& c : cases) {
            SetStream({c.stream, 42});
            EXPECT_DOUBLE_EQ(Game_Call(c.function, c.args).Real(), c.expected) << c.function << " " << c.stream;
            EXPECT_EQ(Game_Global("randomIndex").Real(), 1) << c.function;
        }
    }));
}

TEST(GameBoot, WeightedPicksAndLuck)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value a = "a", b = "b", rare = "rare", common = "common";
        struct Case {
            double stream;
            Value expected;
            std::function<Value()> pick;
        } cases[] = {
            {1.0, a, [&] { return Game_Call("array_pick_weighted", {krs::ArrayOf(a, 1, b, 3)}); }},
            {1.5, b, [&] { return Game_Call("array_pick_weighted", {krs::ArrayOf(a, 1, b, 3)}); }},
            {0.0, a, [&] { return Game_Call("array_pick_weighted", {krs::ArrayOf(a, 0, b, 0)}); }},
            {0.99, a,
             [&] {
                 return Game_Call("pick_weighted", {a, 1, b, 3});
             }},
            {1.0, b,
             [&] {
                 return Game_Call("pick_weighted", {a, 1, b, 3});
             }},
            {0.0, b,
             [&] {
                 return Game_Call("pick_weighted", {a, 0, b, 0});
             }},
            {4.0, a,
             [&] {
                 return Game_Call("pick_weighted", {a, 5});
             }},
            {95, rare,
             [&] {
                 return Game_Call("pick_weighted_lucky", {common, 90, 1, rare, 10, 3});
             }},
            {50, common,
             [&] {
                 return Game_Call("pick_weighted_lucky", {common, 90, 1, rare, 10, 3});
             }},
            {5, true,
             [&] {
                 return Game_Call("chance", {10, 15});
             }},
            {20, false,
             [&] {
                 return Game_Call("chance", {10, 15});
             }},
        };
        Game_SetGlobal("infomode", false);
        Game_SetGlobal("playerx", 0);
        Game_SetGlobal("playery", 0);
        for (const Case& c : cases) {
            SetStream({c.stream, 42});
            EXPECT_TRUE(c.pick() == c.expected) << Text(c.expected) << " at " << c.stream;
            EXPECT_EQ(Game_Global("randomIndex").Real(), 1) << c.stream;
        }
        // A single pair is returned without a draw.
        SetStream({3, 42});
        EXPECT_EQ(Text(Game_Call("array_pick_weighted", {krs::ArrayOf(a, 5)})), "a");
        EXPECT_EQ(Game_Global("randomIndex").Real(), 0);
    }));
}

TEST(GameBoot, MathAndTimeHelpers)
{
    ASSERT_TRUE(Game_RunBooted([] {
        struct Case {
            const char* function;
            std::vector<Value> args;
            double expected;
        } numbers[] = {
            {"Approach", {3, 10, 4}, 7},
            {"Approach", {9, 10, 4}, 10},
            {"Approach", {10, 10, 4}, 10},
            {"Approach", {10, 3, 4}, 6},
            {"round_conventional", {2.5}, 3},
            {"round_conventional", {-2.5}, -2},
            {"round_conventional", {2.4999995}, 3},
            {"round_conventional", {2.4999}, 2},
            {"map_value", {5, 0, 10, 0, 100}, 50},
            {"map_value", {15, 0, 10, 0, 100}, 100},
            {"map_value", {3, 0, 0, 50, 10}, 10},
            {"map_value", {2, 0, 4, 50, 10}, 30},
        };
        for (const Case& c : numbers) EXPECT_DOUBLE_EQ(Game_Call(c.function, c.args).Real(), c.expected) << c.function;

        struct TextCase {
            const char* function;
            double steps;
            const char* expected;
        } texts[] = {
            {"ms", 0, "00:00"},          {"ms", 29, "00:00"},       {"ms", 30, "00:01"},
            {"ms", 18420, "05:07"},      {"ms", 45000, "12:30"},    {"hms", 216000, "01:00:00"},
            {"hms", 223500, "01:02:05"}, {"hms", 1800, "00:00:30"}, {"hms", 21600000, "100:00:00"},
        };
        for (const TextCase& c : texts) EXPECT_EQ(Text(Game_Call(c.function, {c.steps})), c.expected) << c.steps;
    }));
}

TEST(GameBoot, StructHelpers)
{
    ASSERT_TRUE(Game_RunBooted([] {
        auto get = [](const Value& s, const char* name) { return Game_Builtin("variable_struct_get", {s, name}); };
        auto set = [](const Value& s, const char* name, const Value& v) {
            Game_Builtin("variable_struct_set", {s, name, v});
        };

        Value source = krs::NewStruct();
        set(source, "a", 1);
        set(source, "b", krs::ArrayOf(1, 2));
        Value copy = Game_Call("copyStruct", {source});
        EXPECT_EQ(get(copy, "a").Real(), 1);
        EXPECT_EQ(get(copy, "b").raw.arr, get(source, "b").raw.arr); // shallow: the same array

        Value list = krs::ArrayOf();
        for (const char* name : {"beta", "Alpha", "alpha"}) {
            Value s = krs::NewStruct();
            set(s, "name", name);
            Game_Builtin("array_push", {list, s});
        }
        Value sorted = Game_Call("ArrayAlphabetizeByKey", {list, "name"});
        std::vector<std::string> order;
        for (int i = 0; i < 3; ++i) order.push_back(Text(get(krs::At(sorted, i), "name")));
        EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
        EXPECT_EQ(Text(get(krs::At(list, 0), "name")), "beta"); // the caller's array is left alone

        Value position = krs::New(krs::Script(Game_Script("Position")), 1, 2, 0);
        EXPECT_EQ(get(position, "pos_x").Real(), 1);
        EXPECT_EQ(get(position, "pos_xscale").Real(), 1);
        EXPECT_EQ(get(position, "pos_yscale").Real(), 1);
        EXPECT_EQ(get(position, "pos_state").Real(), -1);
    }));
}

TEST(GameBoot, AnErrorUnwindsTheGameFramesAndTheWithLoop)
{
    ASSERT_TRUE(Game_RunBooted([] {
        krs::Frame* outer = krs::CurrentFrame();
        const StackTraceFrame* head = g_StackTraceHead;
        // An odd-length list fails on its last pair with the runtime's index error.
        const std::string message = ScriptTest_RaisedBy(
            [] { Game_Call("array_pick_weighted", {krs::ArrayOf(Value("a"), 1, Value("b"), 2, Value("c"))}); });
        EXPECT_NE(message, "");
        EXPECT_EQ(krs::CurrentFrame(), outer);
        EXPECT_EQ(g_StackTraceHead, head);
        EXPECT_EQ(outer->self, AsSelf(g_GlobalObject));
        // A with loop over nothing runs no pass and leaves self alone.
        EXPECT_EQ(Game_Call("bbox_center_x", {-4}).Real(), 0);
        EXPECT_EQ(outer->self, AsSelf(g_GlobalObject));
    }));
}

TEST(GameBoot, FrameSkipperSkipsOnlyTheFrameAfterASlowOne)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const krs::Script callback(Game_Script("Frameskipper_callback"));
        struct Case {
            std::vector<double> deltas;
            std::vector<bool> drawn;
        } cases[] = {
            {{16667, 16667, 16667}, {true, true, true}},
            {{16667, 20000, 16667, 16667}, {true, false, true, true}},
            {{20000, 20000, 20000, 20000}, {false, true, false, true}},
            {{17500, 16667}, {false, true}}, // 17500 reaches the threshold within the tolerance
            {{17499, 16667}, {true, true}},
        };
        for (const Case& c : cases) {
            g_FrameStats.deltaTime = 16667; // a normal frame first: nothing skipped before the case starts
            try {
                callback();
            } catch (DVKRSException& e) {
                ADD_FAILURE() << e.Message();
                return;
            }
            std::vector<bool> drawn;
            for (double delta : c.deltas) {
                g_FrameStats.deltaTime = int64_t(delta);
                try {
                    callback();
                } catch (DVKRSException& e) {
                    ADD_FAILURE() << e.Message();
                    return;
                }
                drawn.push_back(g_GameState.drawingEnabled);
            }
            EXPECT_EQ(drawn, c.drawn) << c.deltas[0];
        }
    }));
}

} // namespace
