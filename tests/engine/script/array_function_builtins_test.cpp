#include "script/array_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "script/errors.h"
#include "support/script_runtime.h"

namespace {

using ArrayFunctionArgs = std::vector<TestOwned>;

TestOwned ArrayFunctionCall(const char* name, const ArrayFunctionArgs& args)
{
    return TestCallBuiltin(ArrayBuiltins_Register, name, args);
}

std::vector<std::string> g_Calls;

void Record(int32_t argc, RValue* args)
{
    std::string call;
    for (int32_t i = 0; i < argc; ++i) call += (i ? "," : "") + TestText(args[i]);
    g_Calls.push_back(call);
}

void AboveTwo(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Record(argc, args);
    RValue_InitBool(&result, args[0].real > 2);
}

void NotAboveTwo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(&result, !(args[0].real > 2));
}

void TimesTenPlusIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, args[0].real * 10 + args[1].real);
}

void Add(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Record(argc, args);
    RValue_InitReal(&result, args[0].real + args[1].real);
}

void Square(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Record(argc, args);
    RValue_InitReal(&result, args[0].real * args[0].real);
}

TEST(ArrayFunctionBuiltins, VisitsTheRange)
{
    const TestOwned above = TestMethodOf(AboveTwo), notAbove = TestMethodOf(NotAboveTwo),
                    map = TestMethodOf(TimesTenPlusIndex);
    struct Case {
        const char* name;
        ArrayFunctionArgs args;
        const char* expected;
    } cases[] = {
        {"array_filter", {TestNums({1, 2, 3, 4}), above}, "[3,4]"},
        {"array_filter", {TestNums({1, 2, 3, 4}), above, TestNum(-1), TestNum(-4)}, "[4,3]"},
        {"array_copy_while", {TestNums({1, 2, 3, 4}), above}, "[]"},
        {"array_copy_while", {TestNums({1, 2, 3, 4}), notAbove}, "[1,2]"},
        {"array_find_index", {TestNums({1, 2, 3, 4}), above}, "2"},
        {"array_find_index", {TestNums({}), above}, "-1"},
        {"array_all", {TestNums({}), above}, "1"},
        {"array_all", {TestNums({3, 1}), above}, "0"},
        {"array_any", {TestNums({}), above}, "0"},
        {"array_any", {TestNums({1, 3}), above}, "1"},
        {"array_map", {TestNums({1, 2, 3}), map, TestNum(1)}, "[21,32]"},
        {"array_foreach", {TestNums({1, 2}), above}, "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(TestElements(ArrayFunctionCall(c.name, c.args).v), c.expected) << c.name;
}

TEST(ArrayFunctionBuiltins, InPlaceForms)
{
    const TestOwned above = TestMethodOf(AboveTwo), map = TestMethodOf(TimesTenPlusIndex);
    TestOwned a = TestNums({1, 2, 3, 4});
    EXPECT_EQ(TestText(ArrayFunctionCall("array_filter_ext", {a, above}).v), "2");
    EXPECT_EQ(TestElements(a.v), "[3,4,3,4]");

    TestOwned b = TestNums({1, 2, 3, 4});
    EXPECT_EQ(TestText(ArrayFunctionCall("array_filter_ext", {b, above, TestNum(-1), TestNum(-4)}).v), "2");
    EXPECT_EQ(TestElements(b.v), "[1,2,3,4]");

    TestOwned c = TestNums({1, 2, 3});
    EXPECT_EQ(TestText(ArrayFunctionCall("array_map_ext", {c, map, TestNum(1)}).v), "2");
    EXPECT_EQ(TestElements(c.v), "[1,21,32]");
}

TEST(ArrayFunctionBuiltins, ReduceAndCreate)
{
    const TestOwned add = TestMethodOf(Add), square = TestMethodOf(Square);
    g_Calls.clear();
    EXPECT_EQ(TestText(ArrayFunctionCall("array_reduce", {TestNums({1, 2, 3}), add}).v), "6");
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"1,2,1", "3,3,2"}));
    g_Calls.clear();
    EXPECT_EQ(TestText(ArrayFunctionCall("array_reduce", {TestNums({}), add, TestNum(10)}).v), "10");
    EXPECT_EQ(
        TestText(ArrayFunctionCall("array_reduce", {TestNums({1, 2, 3}), add, TestNum(0), TestNum(0), TestNum(0)}).v),
        "0");
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  ArrayFunctionCall("array_reduce", {TestNums({}), add});
              }),
              "array_reduce :: called with both empty array and no initial value");

    EXPECT_EQ(TestElements(ArrayFunctionCall("array_create_ext", {TestNum(3), square}).v), "[0,1,4]");
    g_Calls.clear();
    EXPECT_EQ(TestElements(ArrayFunctionCall("array_create_ext", {TestNum(0), square}).v), "[]");
    EXPECT_TRUE(g_Calls.empty());
}

TEST(ArrayFunctionBuiltins, RefusedOffsets)
{
    const TestOwned above = TestMethodOf(AboveTwo);
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"array_all", "array_all :: index is not within the array bounds.\n"},
        {"array_foreach", "array_for_each :: index is not within the array bounds.\n"},
        {"array_map_ext", "array_map_ext :: index is not within the array bounds.\n"},
    };
    g_ErrorOnWarning = true;
    for (const Case& c : cases)
        EXPECT_EQ(ScriptTest_RaisedBy([&] {
                      ArrayFunctionCall(c.name, {TestNums({1}), above, TestNum(2)});
                  }),
                  c.message);
    g_ErrorOnWarning = false;
    EXPECT_EQ(ScriptTest_RaisedBy([] { ArrayFunctionCall("array_map", {TestNums({1})}); }),
              "array_map : requires at least 2 arguments");
    // The reduce message goes to the console, not through the warning path.
    g_ErrorOnWarning = true;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  TestOwned r = ArrayFunctionCall("array_reduce",
                                                  {TestNums({1, 2, 3}), TestMethodOf(Add), TestNum(0), TestNum(5)});
                  EXPECT_EQ(r.v.Kind(), VALUE_UNDEFINED);
              }),
              "");
    g_ErrorOnWarning = false;
}

// A callback that empties the array it visits: later visits see undefined.
RValue* g_Shrunk;
void Shrink(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValueArray* a = g_Shrunk->arr;
    while (a->length > 0) {
        RValue_Free(&a->elements[a->length - 1]);
        --a->length;
    }
    RValue_InitBool(&result, true);
}

TEST(ArrayFunctionBuiltins, CallbackThatShrinksTheArray)
{
    TestOwned a = TestArrayOf({TestStr("a"), TestStr("b"), TestStr("c")});
    g_Shrunk = &a.v;
    TestOwned r = ArrayFunctionCall("array_filter", {a, TestMethodOf(Shrink)});
    EXPECT_EQ(TestElements(r.v), "[undefined,undefined,undefined]");
    EXPECT_EQ(TestElements(a.v), "[]");
}

} // namespace
