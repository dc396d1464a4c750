#include "script/string_builtins.h"
#include "script/value_builtins.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "script/errors.h"
#include "support/script_runtime.h"

namespace {

using Args = std::vector<TestOwned>;

TestOwned StringCall(const char* name, const Args& args) { return TestCallBuiltin(Math_RegisterBuiltins, name, args); }

std::string StringText(const char* name, const Args& args) { return TestText(StringCall(name, args).v); }

double Number(const char* name, const Args& args)
{
    TestOwned r = StringCall(name, args);
    EXPECT_EQ(r.v.Kind(), VALUE_REAL) << name;
    return r.v.real;
}

TEST(StringBuiltins, TextResults)
{
    struct Case {
        const char* name;
        Args args;
        const char* expected;
    } cases[] = {
        {"string_char_at", {TestStr("abc"), TestNum(0)}, "a"},
        {"string_char_at", {TestStr("abc"), TestNum(4)}, ""},
        {"string_char_at", {TestStr("h\xC3\xA9llo"), TestNum(2)}, "\xC3\xA9"},
        {"string_copy", {TestStr("hello"), TestNum(2), TestNum(3)}, "ell"},
        {"string_copy", {TestStr("hello"), TestNum(9), TestNum(3)}, ""},
        {"string_copy", {TestStr("h\xC3\xA9llo"), TestNum(2), TestNum(-1)}, ""},
        {"string_delete", {TestStr("hello"), TestNum(2), TestNum(2)}, "hlo"},
        {"string_delete", {TestStr("hello"), TestNum(-1), TestNum(-2)}, "hel"},
        {"string_insert", {TestStr("XY"), TestStr("abc"), TestNum(2)}, "aXYbc"},
        {"string_insert", {TestStr("XY"), TestStr("abc"), TestNum(10)}, "abcXY"},
        {"string_replace_all", {TestStr("aaa"), TestStr("aa"), TestStr("b")}, "ba"},
        {"string_replace", {TestStr("abab"), TestStr("b"), TestStr("")}, "aab"},
        {"string_replace", {TestStr("abc"), TestStr(""), TestStr("x")}, "abc"},
        {"string_repeat", {TestStr("ab"), TestNum(3)}, "ababab"},
        {"string_repeat", {TestStr("ab"), TestNum(-1)}, ""},
        {"string_letters",
         {
             TestStr("a1-\xC3\xA9Z"),
         },
         "aZ"},
        {"string_digits",
         {TestStr("a1-\xC3\xA9"
                  "2")},
         "12"},
        {"string_lettersdigits", {TestStr("a1-\xC3\xA9Z")}, "a1Z"},
        {"string_trim", {TestStr("  \t x \n")}, "x"},
        {"string_trim", {TestStr("\xC2\xA0 \xC2\xA0")}, ""},
        {"string_trim_start", {TestStr("  x ")}, "x "},
        {"string_trim_end", {TestStr("  x ")}, "  x"},
        {"string_trim", {TestStr("xxaxx"), TestArrayOf({TestStr("x")})}, "a"},
        {"string_trim", {TestStr("abcab"), TestArrayOf({TestStr("ab"), TestStr("c")})}, ""},
        {"string_trim_start", {TestStr("x"), TestArrayOf({TestStr("")})}, "x"},
        {"string_join", {TestStr(", "), TestNum(1), TestStr("a")}, "1, a"},
        {"string_join", {TestStr(",")}, ""},
        {"string_join_ext",
         {TestStr("-"), TestArrayOf({TestNum(1), TestNum(2), TestNum(3)}), TestNum(-1), TestNum(-2)},
         "3-2"},
        {"string_join_ext", {TestStr("-"), TestArrayOf({})}, ""},
        {"string_concat", {TestNum(1), TestNum(2)}, "12"},
        {"string_concat_ext", {TestArrayOf({TestStr("a"), TestStr("b"), TestStr("c")}), TestNum(1)}, "bc"},
        {"string_format", {TestNum(3.14159), TestNum(5), TestNum(2)}, "    3.14"},
        {"string_format", {TestNum(-1.5), TestNum(3), TestNum(1)}, " -1.5"},
        {"string_format", {TestStr("x"), TestNum(5), TestNum(2)}, "x"},
        {"string_hash_to_newline", {TestStr("a#b\\#c")}, "a\r\nb#c"},
        {"string", {TestStr("{0}+{1}={{}}"), TestNum(1), TestStr("b")}, "1+b={}"},
        {"@@string@@", {TestStr("{{{0}"), TestNum(1)}, "{{1"},
        {"string", {TestNum(2.5)}, "2.50"},
        {"string_ext", {TestStr("{1}{0}"), TestArrayOf({TestStr("a"), TestNum(7)})}, "7a"},
    };
    ScriptTest_ThrowErrors();
    for (const Case& c : cases)
        EXPECT_EQ(StringText(c.name, c.args), c.expected) << c.name << " " << TestText(c.args[0].v);
}

TEST(StringBuiltins, NumberResults)
{
    struct Case {
        const char* name;
        Args args;
        double expected;
    } cases[] = {
        {"string_length", {TestStr("h\xC3\xA9llo")}, 5},
        {"string_length", {TestNum(123)}, 3},
        {"string_byte_length", {TestStr("h\xC3\xA9llo")}, 6},
        {"string_ord_at", {TestStr("abc"), TestNum(4)}, 0},
        {"string_ord_at", {TestStr("abc"), TestNum(5)}, -1},
        {"string_ord_at", {TestStr("\xC3\xA9"), TestNum(1)}, 233},
        {"string_byte_at", {TestStr("abc"), TestNum(10)}, 99},
        {"string_byte_at", {TestStr(""), TestNum(1)}, 0},
        {"string_pos", {TestStr(""), TestStr("")}, 1},
        {"string_pos", {TestStr("lo"), TestStr("hello")}, 4},
        {"string_pos", {TestStr("o"), TestStr("h\xC3\xA9llo")}, 5},
        {"string_pos", {TestStr("x"), TestStr("hello")}, 0},
        {"string_pos_ext", {TestStr("l"), TestStr("hello"), TestNum(4)}, 4},
        {"string_pos_ext", {TestStr(""), TestStr("ab"), TestNum(9)}, 3},
        {"string_last_pos", {TestStr("l"), TestStr("hello")}, 4},
        {"string_last_pos", {TestStr("l"), TestStr("\xC3\xA9l\xC3\xA9")}, 2},
        {"string_last_pos", {TestStr(""), TestStr("")}, 0},
        {"string_last_pos_ext", {TestStr("l"), TestStr("hello"), TestNum(3)}, 3},
        {"string_last_pos_ext", {TestStr("h"), TestStr("hello"), TestNum(0)}, 0},
        {"string_last_pos_ext", {TestStr("o"), TestStr("hello"), TestNum(20)}, 5},
        {"string_count", {TestStr("aa"), TestStr("aaaa")}, 3},
        {"string_count", {TestStr(""), TestStr("abc")}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.name, c.args), c.expected) << c.name << " " << TestText(c.args[1 % c.args.size()].v);
}

TEST(StringBuiltins, BoolsAndSharedResults)
{
    EXPECT_EQ(StringCall("string_starts_with", {TestStr("abc"), TestStr("")}).v.real, 1.0);
    EXPECT_EQ(StringCall("string_starts_with", {TestStr("abc"), TestStr("b")}).v.real, 0.0);
    EXPECT_EQ(StringCall("string_ends_with", {TestStr("abc"), TestStr("bc")}).v.real, 1.0);
    EXPECT_EQ(StringCall("string_ends_with", {TestStr("c"), TestStr("bc")}).v.real, 0.0);

    TestOwned a = TestStr("a");
    EXPECT_EQ(StringCall("string_concat", {a}).v.str, a.v.str);
    EXPECT_EQ(StringCall("string", {a}).v.str, a.v.str);
}

TEST(StringBuiltins, SetByteAtCopiesAndCuts)
{
    EXPECT_EQ(StringText("string_set_byte_at", {TestStr("abc"), TestNum(2), TestNum(0x178)}), "axc");
    EXPECT_EQ(StringText("string_set_byte_at", {TestStr("abc"), TestNum(2), TestNum(0)}), "a");
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  StringCall("string_set_byte_at", {TestStr("abc"), TestNum(4), TestNum(65)});
              }),
              "string_set_byte_at : index beyond end of string");
}

TEST(StringBuiltins, Splits)
{
    struct Case {
        const char* name;
        Args args;
        std::vector<std::string> parts;
    } cases[] = {
        {"string_split", {TestStr("a,,b"), TestStr(",")}, {"a", "", "b"}},
        {"string_split", {TestStr("a,,b"), TestStr(","), TestNum(1)}, {"a", "b"}},
        {"string_split", {TestStr("a,b,c"), TestStr(","), TestNum(0), TestNum(1)}, {"a", "b,c"}},
        {"string_split", {TestStr(""), TestStr(",")}, {""}},
        {"string_split", {TestStr(""), TestStr(","), TestNum(1)}, {}},
        {"string_split", {TestStr("a::b"), TestStr("::")}, {"a", "b"}},
        {"string_split_ext", {TestStr("a-b+c"), TestArrayOf({TestStr("+"), TestStr("-")})}, {"a", "b", "c"}},
        {"string_split_ext", {TestStr("a-b"), TestArrayOf({})}, {"a-b"}},
    };
    for (const Case& c : cases) {
        TestOwned r = StringCall(c.name, c.args);
        ASSERT_EQ(r.v.Kind(), VALUE_ARRAY);
        std::vector<std::string> parts;
        for (int32_t i = 0; i < r.v.arr->length; ++i) parts.push_back(TestText(r.v.arr->elements[i]));
        EXPECT_EQ(parts, c.parts) << c.name << " " << TestText(c.args[0].v);
    }
    // An empty delimiter keeps the value itself.
    TestOwned five = StringCall("string_split", {TestNum(5), TestStr("")});
    ASSERT_EQ(five.v.arr->length, 1);
    EXPECT_EQ(five.v.arr->elements[0].Kind(), VALUE_REAL);
    EXPECT_EQ(five.v.arr->elements[0].real, 5.0);
}

TEST(StringBuiltins, CaseMappingUnderTheUtf8Locale)
{
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(StringText("string_lower", {TestStr("\xC3\x80"
                                                  "B")}),
              "\xC3\xA0"
              "b");
    EXPECT_EQ(StringText("string_upper", {TestStr("stra\xC3\x9F"
                                                  "e")}),
              "STRA\xC3\x9F"
              "E");
    EXPECT_EQ(StringText("string_upper", {TestStr("\xF0\x9F\x98\x80"
                                                  "a")}),
              "\xF0\x9F\x98\x80"
              "A");
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(StringBuiltins, ErrorsAndWarnings)
{
    struct Case {
        const char* name;
        Args args;
        const char* message;
    } cases[] = {
        {"string_trim", {}, "string_trim :: function expects either 1 or 2 arguments"},
        {"string_trim_start", {}, "string_trim_start:: function expects either 1 or 2 arguments"},
        {"string_trim_end",
         {TestStr("a"), TestArrayOf({TestNum(1)})},
         "string_trim_end :: argument1 should be an array of strings"},
        {"string_split_ext", {TestStr("a"), TestStr("b")}, "string_split_ext :: argument 1 is not an array"},
        {"string_join_ext", {TestStr("a"), TestStr("b")}, "string_join_ext :: argument 1 is not an array"},
        {"string_concat", {}, "string_concat :: needs at least 1 argument to operate on"},
        {"string_concat_ext", {TestStr("a")}, "string_concat_ext :: argument 0 is not an array"},
        {"string_ext", {TestNum(1), TestArrayOf({})}, "string_ext :: argument 0 is not a string"},
        {"string_ext", {TestStr("a"), TestNum(1)}, "string_ext :: argument 1 is not an array"},
        // Warnings, raised here so that they can be read.
        {"string_delete",
         {TestStr("hello"), TestNum(6), TestNum(1)},
         "string_delete :: index is not within the string bounds.\n"},
        {"string_concat_ext",
         {TestArrayOf({TestStr("a")}), TestNum(3)},
         "string_concat_ext :: index is not within the array bounds.\n"},
    };
    g_ErrorOnWarning = true;
    for (const Case& c : cases)
        EXPECT_EQ(ScriptTest_RaisedBy([&] { StringCall(c.name, c.args); }), c.message) << c.name;
    g_ErrorOnWarning = false;
    EXPECT_EQ(StringText("string_delete", {TestStr("hello"), TestNum(6), TestNum(1)}), "hello");
}

std::vector<std::string> g_Visits;

void RecordVisit(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string visit;
    for (int32_t i = 0; i < argc; ++i) visit += (i ? "@" : "") + TestText(args[i]);
    g_Visits.push_back(visit);
    RValue_InitUndefined(&result);
}

TEST(StringBuiltins, ForeachVisitsCharactersEitherWay)
{
    struct Case {
        Args range;
        std::vector<std::string> visits;
    } cases[] = {
        {{}, {"a@1", "\xC3\xA9@2", "c@3"}},
        {{TestNum(-1), TestNum(-2)}, {"c@3", "\xC3\xA9@2"}},
        {{TestNum(2), TestNum(5)}, {"\xC3\xA9@2", "c@3"}},
        {{TestNum(4)}, {}},
    };
    TestOwned f = TestMethodOf(RecordVisit);
    for (const Case& c : cases) {
        g_Visits.clear();
        Args args = {TestStr("a\xC3\xA9"
                             "c"),
                     f};
        args.insert(args.end(), c.range.begin(), c.range.end());
        StringCall("string_foreach", args);
        EXPECT_EQ(g_Visits, c.visits);
    }
}

TEST(StringBuiltins, FormatIsSizedToItsResult)
{
    const std::string wide = StringText("string_format", {TestNum(1.0), TestNum(300), TestNum(2)});
    EXPECT_EQ(wide.size(), 303u);
    EXPECT_EQ(wide.substr(wide.size() - 4), "1.00");
    EXPECT_EQ(StringText("string_format", {TestNum(1e300), TestNum(0), TestNum(0)}).size(), 301u);
}

} // namespace
