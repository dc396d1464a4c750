// Rule expressions compiled from text and evaluated: operands, unary operators,
// operator precedence and chaining, the runtime's arithmetic and comparison,
// short-circuit logic, the function calls, and every compile error text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rules_harness.h"
#include "support/script_runtime.h"

namespace {

using krs::Value;

struct EvalCase {
    const char* text;
    double operand;
    double expected;
};

TEST(RuleExpressions, EvaluateToTheirValues)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const EvalCase cases[] = {
            // Operands and unary operators.
            {"#", 7, 7},
            {"#", 0.5, 0.5},
            {"42", 3, 42},
            {"1.5", 3, 1.5},
            {"-3", 3, -3},
            {"- 3", 3, -3},
            {"-(3)", 3, -3},
            {"--#", 3, 3},
            {"not #", 0, 1},
            {"not #", 0.500005, 1}, // not above 0.5 within the tolerance
            {"not #", 0.50002, 0},
            {"!#", 1, 0},
            {"not not #", 4, 1},
            {"not # = 1", 0, 1},
            {"not # = 1", 1, 0},
            {"-# * 2", 3, -6},
            {"((#))", 4, 4},
            // Precedence: levels combine low to high, one level left to right.
            {"# % 10 = 1", 21, 1},
            {"# % 10 = 1", 11, 1},
            {"# % 100 != 11", 111, 0},
            {"# - 1 - 2", 10, 7},
            {"2 * # + 1", 3, 7},
            {"# = 1 or # = 2 and # = 3", 1, 1},
            {"# = 1 or # = 2 and # = 3", 2, 0},
            {"1 < # < 3", 100, 1},
            {"not # = 0 and # < 5", 3, 1},
            {"not # = 0 and # < 5", 0, 0},
            // Arithmetic and comparison of the runtime.
            {"-7 % 3", 0, -1},
            {"7 mod 3", 0, 1},
            {"7 div 2", 0, 3},
            {"-7 div 2", 0, -3},
            {"7.9 div 2", 0, 3},
            {"7 div 0", 0, 0}, // no fault
            {"1 / 4", 0, 0.25},
            {"# = 1.000005", 1, 1},
            {"# == 1.0001", 1, 0},
            {"# <> 1", 2, 1},
            {"# <= 2", 2.000005, 1},
            {"# >= 3", 2.99, 0},
            {"# > 2", 2.000005, 0},
            {"# != #", nan, 1}, // NaN is unordered: only != holds
            {"# = #", nan, 0},
            {"# < 1 || # > 1", nan, 0},
            // Logic: true above 0.5, the right side only when needed.
            {"0 and # % 0", 5, 0},
            {"1 or # % 0", 5, 1},
            {"0.6 and 0.6", 0, 1},
            {"0.5 or 0.5", 0, 0},
            {"1 && 0", 0, 0},
            // Functions.
            {"is_int(#)", 2, 1},
            {"is_int(#)", 2.5, 0},
            {"is_int(#)", 2.000001, 0}, // no tolerance
            {"is_int(# / 10)", 20, 1},
            {"is_int(-#)", 3, 1},
            {"abs(# - 5)", 3, 2},
            {"sign(# - 5)", 3, -1},
            {"sign(# - 5)", 5, 0},
            {"sign(# - 5)", 9, 1},
            {"min(#, 10)", 12, 10},
            {"max(#, 10)", 12, 12},
            {"max(min(#, 10), 2)", 0, 2},
            {"abs ( # )", -4, 4},
            {"abs(#) = 1", -1, 1},
            {"abs(# - 5) > 2", 9, 1},
            // Spaces anywhere between tokens, none needed.
            {"  #   %   10  =  1  ", 21, 1},
            {"#%10=1", 21, 1},
        };
        for (const EvalCase& c : cases) {
            std::string error;
            const Value node = Rules_Compile(c.text, &error);
            ASSERT_FALSE(node.IsUndefined()) << c.text << ": " << error;
            const Value result = Rules_Eval(node, c.operand);
            ASSERT_EQ(result.Kind(), VALUE_REAL) << c.text;
            EXPECT_DOUBLE_EQ(result.Real(), c.expected) << c.text << " with " << c.operand;
        }
    }));
}

TEST(RuleExpressions, FailWithTheirErrorTexts)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const struct {
            const char* text;
            const char* error;
        } cases[] = {
            {"# = ?", "Expected an expression, got `?` at column 5"},
            {"n = 1", "Expected an expression, got `n` at column 1"},
            {"= 1", "Expected an expression, got `=` at column 1"},
            {"", "Expected an expression, got `` at column 1"},
            {"# +", "Malformed operator chain"},
            {"# + )", "Expected an expression, got `)` at column 5"},
            {"(#", "Expected a `)`, got `` at column 3"},
            {"(# + 1 ]", "Expected a `)`, got `]` at column 8"},
            {"-(n)", "Expected an expression, got `n` at column 3"},
            {"# in", "Malformed operator chain"},
            {"foo(#)", "Expected an expression, got `foo` at column 3"},
            {"ABS(#)", "Expected an expression, got `ABS` at column 3"},
            {"abs #", "Expected an opening `(` after `abs`, got `#` at column 5"},
            {"min(#;1)", "Expected a \")\" or \",\" after an argument in \"min\" call, got `;` at column 6"},
            {"abs()", "Expected an expression, got `)` at column 5"},
            {"min(#)", "Function \"min\" expects 2 argument(s), got 1"},
            {"abs(#, 1)", "Function \"abs\" expects 1 argument(s), got 2"},
            {"abs(", "Function \"abs\" expects 1 argument(s), got 0"},
            {"abs(n)", "Expected an expression, got `n` at column 5"},
        };
        for (const auto& c : cases) {
            Game_SetGlobal("cmn_loc_lp_builder_error_text", Value("stale"));
            std::string error;
            EXPECT_TRUE(Rules_Compile(c.text, &error).IsUndefined()) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
        }
        // A success leaves the last error where it was.
        Game_SetGlobal("cmn_loc_lp_builder_error_text", Value("earlier"));
        std::string error;
        EXPECT_FALSE(Rules_Compile("abs(# - 1) + 2 * #", &error).IsUndefined());
        EXPECT_EQ(error, "earlier");
    }));
}

TEST(RuleExpressions, ModByZeroRaisesTheRuntimeErrorWhenEvaluated)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const Value node = Rules_Compile("# % (# - 5)");
        ASSERT_FALSE(node.IsUndefined());
        EXPECT_EQ(Rules_Eval(node, 7).Real(), 1);
        EXPECT_NE(ScriptTest_RaisedBy([&] { Rules_Eval(node, 5); }).find("unable to mod by 0"), std::string::npos);
    }));
}

TEST(RuleExpressions, OperatorNodesOnlyForBinaryCodes)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const Value two = Rules_Compile("2"), operand = Rules_Compile("#");
        for (double code : {80.0, 81.0, 5.0, 113.0})
            EXPECT_TRUE(Rules_Call("cmn_loc_lp_binop_create", {operand, code, two}).IsUndefined()) << code;
        const struct {
            double code;
            double expected; // for the operand 7 and the right side 2
        } cases[] = {{0, 14}, {1, 3.5}, {2, 1},  {3, 3},  {16, 9}, {17, 5}, {64, 0},
                     {65, 1}, {66, 0},  {67, 0}, {68, 1}, {69, 1}, {96, 1}, {112, 1}};
        for (const auto& c : cases) {
            const Value node = Rules_Call("cmn_loc_lp_binop_create", {operand, c.code, two});
            ASSERT_FALSE(node.IsUndefined()) << c.code;
            EXPECT_DOUBLE_EQ(Rules_Eval(node, 7).Real(), c.expected) << c.code;
        }
    }));
}

TEST(RuleExpressions, FunctionTableIsBuiltByTheFirstCall)
{
    ASSERT_TRUE(Rules_RunBooted([] {
        const Value marker = krs::NewStruct();
        Game_SetGlobal("mt_cmn_loc_lp_api", marker);
        ASSERT_FALSE(Rules_Compile("# % 10 in [1..2] or not #").IsUndefined());
        EXPECT_EQ(Game_Global("cmn_loc_lp_api_map").Real(), -1);

        ASSERT_FALSE(Rules_Compile("abs(#)").IsUndefined());
        const Value map = Game_Global("cmn_loc_lp_api_map");
        ASSERT_NE(map.Real(), -1);
        const struct {
            const char* name;
            double argCount;
        } rows[] = {{"is_int", 1}, {"abs", 1}, {"sign", 1}, {"min", 2}, {"max", 2}};
        EXPECT_EQ(Game_Builtin("ds_map_size", {map}).Real(), 5);
        for (const auto& row : rows) {
            const Value record = Game_Builtin("ds_map_find_value", {map, row.name});
            EXPECT_EQ(Game_Builtin("variable_struct_get", {record, "arg_count"}).Real(), row.argCount) << row.name;
            // The class record reaches every record through the shared static struct.
            const Value statics = Game_Builtin("static_get", {record});
            const Value cls = Game_Builtin("variable_struct_get", {statics, "__class__"});
            EXPECT_EQ(cls.Kind(), VALUE_OBJECT) << row.name;
            EXPECT_EQ(cls.raw.obj, marker.raw.obj) << row.name;
        }
        // Later calls use the same table.
        ASSERT_FALSE(Rules_Compile("max(#, 1)").IsUndefined());
        EXPECT_EQ(Game_Global("cmn_loc_lp_api_map").Real(), map.Real());
    }));
}

} // namespace
