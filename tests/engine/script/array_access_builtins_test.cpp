#include "script/array_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "script/errors.h"
#include "support/script_runtime.h"

namespace {

using ArrayAccessArgs = std::vector<TestOwned>;

TestOwned ArrayAccessCall(const char* name, const ArrayAccessArgs& args)
{
    return TestCallBuiltin(ArrayBuiltins_Register, name, args);
}

TEST(ArrayAccessBuiltins, ReadsAndStores)
{
    TestOwned a = TestNums({3, 4});
    EXPECT_EQ(TestText(ArrayAccessCall("array_get", {a, TestNum(1)}).v), "4");
    EXPECT_EQ(TestText(ArrayAccessCall("@@array_get@@", {a, TestNum(0)}).v), "3");

    TestOwned grown = TestNums({0});
    ArrayAccessCall("array_set", {grown, TestNum(5), TestNum(1)});
    EXPECT_EQ(TestElements(grown.v), "[0,0,0,0,0,1]");

    TestOwned b = TestNums({3});
    EXPECT_EQ(TestText(ArrayAccessCall("array_set_pre", {b, TestNum(0), TestNum(7)}).v), "7");
    TestOwned c = TestNums({3});
    EXPECT_EQ(TestText(ArrayAccessCall("array_set_post", {c, TestNum(0), TestNum(7)}).v), "3");
    EXPECT_EQ(TestElements(c.v), "[7]");

    TestOwned d = TestNums({});
    ArrayAccessCall("array_set_2D", {d, TestNum(2), TestNum(1), TestNum(9)});
    EXPECT_EQ(TestElements(d.v), "[0,0,[0,9]]");
    TestOwned e = TestNums({5});
    ArrayAccessCall("array_set_2D", {e, TestNum(0), TestNum(0), TestNum(9)});
    EXPECT_EQ(TestElements(e.v), "[[9]]");
    EXPECT_EQ(TestText(ArrayAccessCall("@@array_get_2D@@", {e, TestNum(0), TestNum(0)}).v), "9");
    EXPECT_EQ(TestText(ArrayAccessCall("array_set_2D_post", {e, TestNum(0), TestNum(0), TestNum(4)}).v), "9");
    EXPECT_EQ(TestText(ArrayAccessCall("array_set_2D_pre", {e, TestNum(0), TestNum(1), TestNum(6)}).v), "6");
    EXPECT_EQ(TestElements(e.v), "[[4,6]]");

    // A slot reference is followed.
    TestOwned ref;
    ref.v.ptr = &b.v;
    ref.v.kind = VALUE_PTR;
    EXPECT_EQ(TestText(ArrayAccessCall("array_set_pre", {ref, TestNum(1), TestNum(8)}).v), "8");
    EXPECT_EQ(TestElements(b.v), "[7,8]");
    ref.v.kind = VALUE_UNDEFINED;
}

TEST(ArrayAccessBuiltins, Errors)
{
    struct Case {
        const char* name;
        ArrayAccessArgs args;
        const char* message;
        const char* after;
    } cases[] = {
        {"array_get",
         {TestNums({1, 2, 3, 4}), TestNum(-1)},
         "array_get :: Index [2147483647] out of range [4]",
         "[1,2,3,4]"},
        {"array_get", {TestNums({1, 2, 3, 4}), TestNum(4)}, "array_get :: Index [4] out of range [4]", "[1,2,3,4]"},
        {"array_get", {TestNum(1), TestNum(0)}, "array_get :: argument 0 is not an array 0(00000000)", "1"},
        {"array_set",
         {TestNums({1}), TestNum(-1), TestNum(1)},
         "array_set :: variable Index [-1] out of range [1]",
         "[1]"},
        {"array_set", {TestNum(1), TestNum(0), TestNum(1)}, "array_set :: argument 0 is not an array", "1"},
        {"array_set", {TestNums({1}), TestNum(0)}, "array_set :: takes 3 arguments", "[1]"},
        {"array_set_post",
         {TestNums({3}), TestNum(2), TestNum(7)},
         "array_set_post :: variable Index [2] out of range [1]",
         "[3]"},
        {"array_set_post", {TestNums({3})}, "array_set_post :: takes 3 arguments", "[3]"},
        {"@@array_get_2D@@",
         {TestNums({5}), TestNum(0), TestNum(0)},
         "array_get_2D :: first referenced entry is not an array",
         "[5]"},
        {"@@array_get_2D@@", {TestNum(5), TestNum(0), TestNum(0)}, "array_get_2D :: argument 0 is not an array", "5"},
        {"array_set_2D", {TestNums({5}), TestNum(0)}, "array_set_2d :: takes 4 arguments", "[5]"},
        {"array_set_2D_pre",
         {TestNum(5), TestNum(0), TestNum(0), TestNum(0)},
         "array_set_2d_pre :: argument 0 is not an array",
         "5"},
        {"array_set_2D_post",
         {TestArrayOf({TestNums({1})}), TestNum(0), TestNum(2), TestNum(7)},
         "array_set_2d_post :: variable Index [2] out of range [1]",
         "[[1,0,7]]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptTest_RaisedBy([&] { ArrayAccessCall(c.name, c.args); }), c.message) << c.name;
        EXPECT_EQ(TestElements(c.args[0].v), c.after) << c.name;
    }
}

} // namespace
