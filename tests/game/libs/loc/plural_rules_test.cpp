// Plural rules: rule lines parsed into rule sets with their error texts and
// warnings, membership in ranges and sets, the fallback "one" rule, and the
// branch a plural or select block picks.
#include <gtest/gtest.h>

#include "rules_harness.h"

namespace {

using krs::Value;

// A block as the message parser builds it: [kind, argument index, key, branch, ..., other-branch].
Value Block(double kind, const std::vector<Value>& pairs)
{
    Value block = krs::ArrayOf(kind, 0);
    for (const Value& v : pairs) Game_Builtin("array_push", {block, v});
    Game_Builtin("array_push", {block, Value("OTHER")});
    return block;
}

std::string Pick(const Value& block, const Value& value, bool missing)
{
    return Rules_Text(Rules_Call("cmn_loc_plural_handle_message", {block, value, missing}));
}

TEST(PluralRules, BlocksPickTheLastMatchingBranch)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const Value plural = Block(1, {Value("one"), Value("ONE")});
        const Value exactThenOne = Block(1, {Value(1), Value("EXACT"), Value("one"), Value("ONE")});
        const Value oneThenExact = Block(1, {Value("one"), Value("ONE"), Value(1), Value("EXACT")});
        const Value select = Block(2, {Value("a"), Value("A"), Value("b"), Value("B"), Value("a"), Value("A2")});
        const struct {
            Value block;
            Value value;
            bool missing; // default text: the fallback rules
            const char* expected;
        } cases[] = {
            {plural, 1, true, "ONE"},
            {plural, 1.000005, true, "ONE"},
            {plural, 0, true, "OTHER"},
            {plural, 2, true, "OTHER"},
            {plural, 1.5, true, "OTHER"},
            {plural, 1, false, "OTHER"}, // the language's own rules are empty
            {exactThenOne, 1, true, "ONE"},
            {oneThenExact, 1, true, "EXACT"},
            {exactThenOne, 1, false, "EXACT"},
            {select, Value("b"), false, "B"},
            {select, Value("c"), false, "OTHER"},
            {select, Value("a"), false, "A2"},
            {Block(3, {Value("one"), Value("ONE"), Value(1), Value("EXACT")}), 1, true, "OTHER"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Pick(c.block, c.value, c.missing), c.expected)
                << Rules_Text(Game_Builtin("string", {c.value})) << " missing " << c.missing;

        // A language's own rules decide once it has some.
        const Value rules = Game_Builtin("variable_struct_get", {Game_Global("cmn_loc_current"), "plural_rules"});
        Rules_Call("cmn_loc_plural_parse_lines", {Value("one: # % 10 = 1"), rules});
        EXPECT_EQ(Pick(plural, 21, false), "ONE");
        EXPECT_EQ(Pick(plural, 21, true), "OTHER");
    }));
}

TEST(PluralRules, RuleLinesParseOrFailWithTheirTexts)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const struct {
            const char* line;
            const char* error;
        } failures[] = {
            {"   ", "Empty input"},
            {"1: # = 1", "Expected a name"},
            {"one # = 1", "Expected a \":\""},
            {"one: # = 1 x", "Trailing data \"x\""},
            {"one:", "Expected an expression, got `` at column 5"},
            {"one: # in 1..2", "Expected a range/set after in, got `1` at column 11"},
            {"one: # in", "Malformed operator chain"},
            {"one: # in {}", "Expected an expression, got `}` at column 12"},
            {"one: # in {1,", "Unclosed set"},
            {"one: # in {1;2}", "Expected a `,` or a `}` in a set, got `;` at column 13"},
            {"one: # in {(1+2)}", "Expected a `..` between the range values, got `)` at column 16"},
            {"one: # in [1.2]", "Expected a `..` between the range values, got `]` at column 15"},
            {"one: # in [1..2", "Expected a `]` or `)` for range end, got `` at column 16"},
            {"one: # in [1..2] + 1", "Malformed operator chain"},
            {"one: [1..2] in [1..2]", "Expected an expression, got `[` at column 6"},
        };
        for (const auto& f : failures) {
            EXPECT_TRUE(Rules_Call("cmn_loc_plural_parse", {Value(f.line)}).IsUndefined()) << f.line;
            EXPECT_EQ(Rules_Text(Game_Global("cmn_loc_plural_parse_error")), f.error) << f.line;
        }
        // The label stays from a line that failed after it.
        Rules_Call("cmn_loc_plural_parse", {Value("few # = 1")});
        EXPECT_EQ(Rules_Text(Game_Global("cmn_loc_plural_parse_label")), "few");

        const Value rule = Rules_Call("cmn_loc_plural_parse", {Value(" two :#==2 ")});
        ASSERT_FALSE(rule.IsUndefined());
        EXPECT_EQ(Rules_Text(Game_Global("cmn_loc_plural_parse_label")), "two");
        EXPECT_EQ(Rules_Text(Game_Global("cmn_loc_plural_parse_error")), "?");
        EXPECT_EQ(Rules_Call("cmn_loc_plural_exec", {rule, 2}).Real(), 1);
        EXPECT_EQ(Rules_Call("cmn_loc_plural_exec", {rule, 3}).Real(), 0);
    }));
}

TEST(PluralRules, LinesFillTheSetAndWarnForEachBadLine)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const Value map = Game_Builtin("ds_map_create");
        const Value kept = Rules_Compile("7");
        Game_Builtin("ds_map_set", {map, "many", kept});
        Game_Builtin("ds_map_set", {map, "two", kept});
        Rules_Call("cmn_loc_plural_parse_lines",
                   {Value("one: # = 2\n\n   \nbad line\r\ntwo: # = 2\none: # = 1\none: # in 1..2"), map});
        EXPECT_EQ(Rules_Warnings(),
                  (std::vector<std::string>{"Error parsing \"bad line\": Expected a \":\"",
                                            "Error parsing \"one: # in 1..2\": Expected a range/set after in, got "
                                            "`1` at column 11"}));
        EXPECT_EQ(Game_Builtin("ds_map_size", {map}).Real(), 3);
        const Value one = Game_Builtin("ds_map_find_value", {map, "one"});
        EXPECT_EQ(Rules_Eval(one, 1).Real(), 1); // redefined: the later line wins
        EXPECT_EQ(Rules_Eval(one, 2).Real(), 0);
        EXPECT_EQ(Rules_Eval(Game_Builtin("ds_map_find_value", {map, "two"}), 2).Real(), 1);
        EXPECT_EQ(Game_Builtin("ds_map_find_value", {map, "many"}).raw.obj, kept.raw.obj); // not named: kept

        // The fallback set gains rules beside its "one".
        Rules_Call("cmn_loc_lang_set_default_plural_rules", {Value("other: # > 1")});
        const Value fallback = Game_Global("cmn_loc_plural_fallback_map");
        EXPECT_EQ(Game_Builtin("ds_map_size", {fallback}).Real(), 2);
        EXPECT_EQ(Rules_Eval(Game_Builtin("ds_map_find_value", {fallback, "one"}), 1).Real(), 1);
        EXPECT_EQ(Rules_Eval(Game_Builtin("ds_map_find_value", {fallback, "other"}), 5).Real(), 1);
    }));
}

TEST(PluralRules, MembershipInRangesAndSets)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const struct {
            const char* line;
            std::vector<double> members, others;
        } cases[] = {
            {"one: # = 1", {1, 1.000005}, {0, 2, 1.0001}},
            {"few: # % 10 in [2..4] and # % 100 not in [12..14]", {2, 3, 4, 22, 103}, {12, 13, 14, 1, 5}},
            {"many: # in {0, [5..20], 100}", {0, 5, 6.5, 20, 100}, {1, 4.9, 21, 99}},
            {"r: # in [1..3]", {1, 2.5, 3, 0.999995}, {0.99998, 3.1}},
            {"r: # in (1..3)", {2, 1.1}, {1, 3}},
            {"r: # in [1..3)", {1}, {3}},
            {"r: # in (1..4]", {4, 4.000005}, {1, 1.000005}},
            {"r: # in [3..1]", {}, {1, 2, 3}},
            {"r: # not in [3..1]", {1, 2, 3}, {}},
            {"r: # in {1, [3..4], # * 0}", {0, 1, 3, 3.5, 4}, {2, 5}},
            {"r: # in { 1 , ( 1 .. 2 ) }", {1, 1.5}, {2, 0}},
            {"r: # not in [1..2]", {0, 3}, {1, 2}},
            {"r: # !in [1..2]", {0, 3}, {1, 2}},
            {"r: # ! in [1..2]", {0, 3}, {1, 2}},
            {"r: # in [# - 1..# + 1]", {-3.5, 0, 7}, {}},
            {"r: # in [1..2] in [1..1]", {1, 2}, {0, 3}}, // (# in R1) in R2
            {"r: is_int(#) and # in [2..4]", {2, 3}, {2.5, 5}},
        };
        for (const auto& c : cases) {
            const Value rule = Rules_Call("cmn_loc_plural_parse", {Value(c.line)});
            ASSERT_FALSE(rule.IsUndefined()) << c.line << ": " << Rules_Text(Game_Global("cmn_loc_plural_parse_error"));
            for (double n : c.members) EXPECT_EQ(Rules_Eval(rule, n).Real(), 1) << c.line << " with " << n;
            for (double n : c.others) EXPECT_EQ(Rules_Eval(rule, n).Real(), 0) << c.line << " with " << n;
        }
    }));
}

} // namespace
