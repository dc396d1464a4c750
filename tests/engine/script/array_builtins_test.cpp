#include "script/array_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "support/script_runtime.h"

namespace {

using ArrayArgs = std::vector<TestOwned>;

TestOwned ArrayCall(const char* name, const ArrayArgs& args)
{
    return TestCallBuiltin(ArrayBuiltins_Register, name, args);
}

TEST(ArrayBuiltins, NewArrayResults)
{
    struct Case {
        const char* name;
        ArrayArgs args;
        const char* expected;
    } cases[] = {
        {"array_create", {TestNum(3)}, "[0,0,0]"},
        {"array_create", {TestNum(2), TestStr("x")}, "[x,x]"},
        {"array_create", {TestNum(0), TestStr("x")}, "[]"},
        {"array_create", {TestNum(-2)}, "[]"},
        {"array_reverse", {TestNums({10, 20, 30, 40}), TestNum(3), TestNum(-2)}, "[30,40]"},
        {"array_reverse", {TestNums({10, 20, 30, 40}), TestNum(1), TestNum(2)}, "[30,20]"},
        {"array_reverse", {TestNums({})}, "[]"},
        {"array_concat", {TestNums({1}), TestNums({}), TestNums({2, 3})}, "[1,2,3]"},
        {"array_union", {TestNums({1, 2}), TestNums({2, 3}), TestArrayOf({TestOwned()})}, "[1,2,3,undefined]"},
        {"array_intersection", {TestNums({1, 2, 2, 3}), TestNums({2, 3}), TestNums({3, 2, 2})}, "[2,3]"},
        {"array_intersection", {TestNums({1, 2}), TestNums({2}), TestNums({1})}, "[]"},
        {"array_unique", {TestNums({1, 1, 2, 1, 3}), TestNum(-1), TestNum(-5)}, "[3,1,2]"},
    };
    for (const Case& c : cases) EXPECT_EQ(TestElements(ArrayCall(c.name, c.args).v), c.expected) << c.name;
}

TEST(ArrayBuiltins, IdentityKeys)
{
    TestOwned yes;
    RValue_InitBool(&yes.v, true);
    EXPECT_EQ(TestElements(ArrayCall("array_union", {TestNums({1, 2}), TestNums({2, 3}), TestArrayOf({yes})}).v),
              "[1,2,3]");
    EXPECT_EQ(TestElements(
                  ArrayCall("array_union", {TestArrayOf({TestStr("a")}), TestArrayOf({TestOwned(), TestOwned()})}).v),
              "[a,undefined]");
    EXPECT_EQ(ArrayCall("array_union", {TestNums({0}), TestNums({-0.0})}).v.arr->length, 2);
    EXPECT_EQ(ArrayCall("array_union", {TestArrayOf({TestStr("ab"), TestStr("ab")}), TestNums({})}).v.arr->length, 1);
    TestOwned a = TestStr("a"), b = TestStr("b");
    EXPECT_NE(RValue_Hash(&a.v), RValue_Hash(&b.v));
}

// Changes its first argument in place; the array shown afterwards.
std::string InPlace(const char* name, TestOwned array, ArrayArgs rest, std::string* result = nullptr)
{
    ArrayArgs args = {array};
    args.insert(args.end(), rest.begin(), rest.end());
    TestOwned r = ArrayCall(name, args);
    if (result) *result = TestText(r.v);
    return TestElements(array.v);
}

TEST(ArrayBuiltins, InPlaceChanges)
{
    struct Case {
        const char* name;
        std::vector<double> array;
        ArrayArgs rest;
        const char* after;
        const char* result;
    } cases[] = {
        {"array_delete", {1, 2, 3, 4}, {TestNum(-1), TestNum(-2)}, "[1,2]", "undefined"},
        {"array_delete", {1, 2, 3, 4}, {TestNum(1), TestNum(10)}, "[1]", "undefined"},
        {"array_insert", {1, 2, 3}, {TestNum(-1), TestNum(9)}, "[1,2,9,3]", "undefined"},
        {"array_insert", {1, 2}, {TestNum(5), TestNum(9)}, "[1,2,0,0,0,9]", "undefined"},
        {"array_insert", {1, 2}, {TestNum(0), TestNum(7), TestNum(8)}, "[7,8,1,2]", "undefined"},
        {"array_push", {1}, {TestNum(2), TestNum(3)}, "[1,2,3]", "undefined"},
        {"array_pop", {1, 2}, {}, "[1]", "2"},
        {"array_pop", {}, {}, "[]", "undefined"},
        {"array_shift", {1, 2, 3}, {}, "[2,3]", "1"},
        {"array_shift", {}, {}, "[]", "undefined"},
        {"array_reverse_ext", {10, 20, 30, 40}, {TestNum(-1), TestNum(-4)}, "[40,30,20,10]", "4"},
        {"array_reverse_ext", {10, 20, 30, 40}, {TestNum(1), TestNum(2)}, "[10,30,20,40]", "2"},
        {"array_unique_ext", {1, 1, 2, 2, 3}, {}, "[1,2,3,2,3]", "3"},
        {"array_resize", {1, 2, 3}, {TestNum(1)}, "[1]", "undefined"},
        {"array_resize", {1}, {TestNum(3)}, "[1,0,0]", "undefined"},
    };
    for (Case& c : cases) {
        std::string result;
        EXPECT_EQ(InPlace(c.name, TestNums(c.array), c.rest, &result), c.after) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(ArrayBuiltins, CopyReadsTheSourceAsItWas)
{
    TestOwned d = TestNums({0, 0, 0});
    ArrayCall("array_copy", {d, TestNum(-1), TestNums({7, 8}), TestNum(0), TestNum(2)});
    EXPECT_EQ(TestElements(d.v), "[0,0,7,8]");

    TestOwned same = TestNums({1, 2, 3, 4, 5});
    ArrayCall("array_copy", {same, TestNum(1), same, TestNum(0), TestNum(4)});
    EXPECT_EQ(TestElements(same.v), "[1,1,2,3,4]");
    ArrayCall("array_copy", {same, TestNum(0), same, TestNum(1), TestNum(4)});
    EXPECT_EQ(TestElements(same.v), "[1,2,3,4,4]");

    TestOwned clamp = TestNums({0});
    ArrayCall("array_copy", {clamp, TestNum(0), TestNums({5, 6}), TestNum(9), TestNum(1)});
    EXPECT_EQ(TestElements(clamp.v), "[6]");
}

TEST(ArrayBuiltins, Searches)
{
    TestOwned a = TestNums({10, 20, 30, 40});
    EXPECT_EQ(ArrayCall("array_get_index", {a, TestNum(20)}).v.real, 1);
    EXPECT_EQ(ArrayCall("array_get_index", {a, TestNum(20), TestNum(2)}).v.real, -1);
    EXPECT_EQ(ArrayCall("array_get_index", {a, TestNum(20), TestNum(-1), TestNum(-4)}).v.real, 1);
    EXPECT_EQ(ArrayCall("array_contains", {TestNums({}), TestNum(5)}).v.real, 0);
    EXPECT_EQ(ArrayCall("array_contains", {a, TestNum(40.000001)}).v.real, 1);
    struct Case {
        ArrayArgs values;
        bool requireAll;
        bool expected;
    } cases[] = {
        {{}, true, true},
        {{TestNum(5), TestNum(20)}, false, true},
        {{TestNum(5), TestNum(20)}, true, false},
        {{TestNum(20), TestNum(30)}, true, true},
        {{TestNum(20), TestNum(20)}, true, true},
    };
    for (const Case& c : cases) {
        TestOwned requireAll;
        RValue_InitBool(&requireAll.v, c.requireAll);
        EXPECT_EQ(ArrayCall("array_contains_ext", {a, TestArrayOf(c.values), requireAll}).v.real, c.expected ? 1 : 0);
    }
    // A value that occurs twice in the array does not stand in for a missing one.
    TestOwned yes;
    RValue_InitBool(&yes.v, true);
    EXPECT_EQ(ArrayCall("array_contains_ext", {TestNums({1, 1}), TestNums({1, 2}), yes}).v.real, 0);
}

TEST(ArrayBuiltins, LengthsAndEquality)
{
    EXPECT_EQ(ArrayCall("array_length", {TestNum(5)}).v.real, 0);
    EXPECT_EQ(ArrayCall("array_length", {TestNums({1, 2})}).v.real, 2);
    EXPECT_EQ(ArrayCall("array_length_2d", {TestNums({1}), TestNum(0)}).v.real, 0);
    EXPECT_EQ(ArrayCall("array_length_2d", {TestArrayOf({TestNums({1, 2, 3})}), TestNum(0)}).v.real, 3);
    EXPECT_EQ(ArrayCall("array_height_2d", {TestNums({1, 2})}).v.real, 2);
    EXPECT_EQ(ArrayCall("array_equals",
                        {TestArrayOf({TestNums({1}), TestStr("a")}), TestArrayOf({TestNums({1}), TestStr("a")})})
                  .v.real,
              1);
    EXPECT_EQ(ArrayCall("array_equals", {TestNums({1, 2}), TestNums({1})}).v.real, 0);
    EXPECT_EQ(TestText(ArrayCall("array_first", {TestNums({4, 5})}).v), "4");
    EXPECT_EQ(TestText(ArrayCall("array_last", {TestNums({4, 5})}).v), "5");
    EXPECT_EQ(TestText(ArrayCall("array_last", {TestNums({})}).v), "undefined");
}

int g_SortCalls;

void HalfComparison(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_SortCalls;
    RValue_InitReal(&result, 0.5);
}

void ByValueDescending(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, args[1].real - args[0].real);
}

void Throwing(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitUndefined(&result);
    Code_RaiseError("no order");
}

TEST(ArrayBuiltins, Sorting)
{
    TestOwned no, yes;
    RValue_InitBool(&no.v, false);
    RValue_InitBool(&yes.v, true);
    EXPECT_EQ(InPlace("array_sort", TestNums({3, 1, 2}), {no}), "[3,2,1]");
    EXPECT_EQ(InPlace("array_sort", TestArrayOf({TestStr("b"), TestStr("c"), TestStr("a")}), {yes}), "[a,b,c]");
    EXPECT_EQ(InPlace("array_sort", TestNums({1, 5, 2, 4, 3}), {TestMethodOf(ByValueDescending)}), "[5,4,3,2,1]");
    g_SortCalls = 0;
    EXPECT_EQ(InPlace("array_sort", TestNums({3, 1, 2}), {TestMethodOf(HalfComparison)}), "[3,1,2]");
    EXPECT_GT(g_SortCalls, 0);

    // A comparison that throws leaves the array whole.
    TestOwned a = TestArrayOf({TestStr("x"), TestStr("y"), TestStr("z")});
    EXPECT_EQ(ScriptTest_RaisedBy([&] { ArrayCall("array_sort", {a, TestMethodOf(Throwing)}); }), "no order");
    EXPECT_EQ(TestElements(a.v), "[x,y,z]");
}

TEST(ArrayBuiltins, ShufflesKeepTheElements)
{
    TestOwned shuffled = ArrayCall("array_shuffle", {TestNums({1, 2, 3, 4, 5}), TestNum(1), TestNum(3)});
    ASSERT_EQ(shuffled.v.arr->length, 3);
    double sum = 0;
    for (int32_t i = 0; i < 3; ++i) sum += shuffled.v.arr->elements[i].real;
    EXPECT_EQ(sum, 9);
    EXPECT_EQ(TestElements(ArrayCall("array_shuffle", {TestNums({})}).v), "[]");

    TestOwned a = TestNums({1, 2, 3, 4, 5});
    ArrayCall("array_shuffle_ext", {a, TestNum(3), TestNum(-2)});
    const std::string after = TestElements(a.v);
    EXPECT_TRUE(after == "[1,2,3,4,5]" || after == "[1,2,4,3,5]") << after;
}

TEST(ArrayBuiltins, ErrorsAndWarnings)
{
    struct Case {
        const char* name;
        ArrayArgs args;
        const char* message;
    } cases[] = {
        {"array_copy", {TestNums({})}, "array_copy :: takes 5 arguments"},
        {"array_delete", {TestNums({1})}, "array_delete :: takes 3 arguments."},
        {"array_delete",
         {TestNums({1}), TestNum(1), TestNum(1)},
         "array_delete :: index is not within the array bounds.\n"},
        {"array_insert", {TestNums({1}), TestNum(0)}, "array_insert :: takes at least 3 arguments."},
        {"array_equals", {TestNums({1})}, "array_equals :: takes 2 arguments"},
        {"array_concat", {TestNums({1})}, "array_concat :: needs at least 2 arguments to operate on"},
        {"array_union", {TestNums({1})}, "array_union :: needs at least 2 arguments to operate on"},
        {"array_intersection", {}, "array_intersection :: needs at least 2 arguments to operate on"},
        {"array_contains",
         {TestNums({}), TestNum(5), TestNum(1)},
         "array_contains :: index is not within the array bounds.\n"},
        {"array_reverse", {TestNums({1, 2}), TestNum(-3)}, "array_reverse :: index is not within the array bounds.\n"},
    };
    g_ErrorOnWarning = true;
    for (const Case& c : cases) EXPECT_EQ(ScriptTest_RaisedBy([&] { ArrayCall(c.name, c.args); }), c.message) << c.name;
    g_ErrorOnWarning = false;
}

} // namespace
