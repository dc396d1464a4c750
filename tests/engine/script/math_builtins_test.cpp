#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/math_builtins.h"
#include "script/operators.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

void RegisterAll()
{
    MathBuiltins_RegisterMath();
    MathBuiltins_RegisterGeometry();
}

RValue MathCall(const char* name, std::vector<RValue> args)
{
    return TestBuiltins_Call(RegisterAll, name, std::move(args));
}

double MathReal(const char* name, std::vector<double> args)
{
    std::vector<RValue> values;
    for (double d : args) values.push_back(TestValue_Real(d));
    RValue r = MathCall(name, values);
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.real;
}

constexpr double kMathInf = std::numeric_limits<double>::infinity();
constexpr double kMathNaN = std::numeric_limits<double>::quiet_NaN();

struct MathCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

TEST(MathBuiltins, PinnedResults)
{
    const MathCase cases[] = {
        {"round", {0.5}, 0},
        {"round", {1.5}, 2},
        {"round", {2.5}, 2},
        {"round", {-2.5}, -2},
        {"round", {1e19}, 0},
        {"round", {kMathInf}, kMathInf},
        {"sign", {kMathNaN}, -1},
        {"sign", {-0.0}, 0},
        {"sign", {-3}, -1},
        {"frac", {-1.25}, -0.25},
        {"abs", {-2}, 2},
        {"sqr", {3}, 9},
        {"log2", {8}, 3},
        {"logn", {3, 81}, 4},
        {"power", {2, 10}, 1024},
        {"clamp", {5, 10, 2}, 2},
        {"clamp", {-1, 0, 4}, 0},
        {"lerp", {2, 4, 0.5}, 3},
        {"mean", {}, 0},
        {"mean", {1, 2, 6}, 3},
        {"median", {}, 0},
        {"median", {4, 1, 3, 2}, 3},
        {"median", {3, 1, 2}, 2},
        {"min", {}, 0},
        {"max", {}, 0},
        {"radtodeg", {3.141592653589793}, 180},
        {"arccos", {1 + 0.5e-5}, 0},
        {"darcsin", {-1}, -90},
        {"sqrt", {-0.000001}, 0},
        {"sqrt", {16}, 4},
        {"point_direction", {0, 0, 0, 1}, 270},
        {"point_direction", {0, 0, 0, -1}, 90},
        {"point_direction", {0, 0, 1, 1}, 315},
        {"point_direction", {0, 0, -1, 0}, 180},
        {"point_direction", {3, 3, 3, 3}, 0},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 60}, 5},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {0, 180}, -180},
        {"angle_difference", {180, 0}, -180},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalized", {2, 0, 0, 5}, 0},
        {"dot_product_3d_normalised", {0, 0, 3, 0, 0, 1}, 1},
    };
    for (const MathCase& c : cases) {
        double got = MathReal(c.name, c.args);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.name;
        else
            EXPECT_TRUE(got == c.expected || std::fabs(got - c.expected) < 1e-5) << c.name << " gave " << got;
    }
}

TEST(MathBuiltins, SignsOfZerosAndNaNs)
{
    EXPECT_FALSE(std::signbit(MathReal("round", {-0.5})));
    double x = MathReal("lengthdir_x", {10, 90});
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(std::signbit(x));
    EXPECT_TRUE(std::isnan(MathReal("dot_product_normalised", {0, 0, 1, 0})));
    EXPECT_EQ(MathReal("ln", {0}), -kMathInf);
}

TEST(MathBuiltins, LengthdirSnapsOnlySmallExcesses)
{
    EXPECT_EQ(Math_LengthDirX(3.00005f, 0), 3.0f);
    EXPECT_EQ(Math_LengthDirX(2.99995f, 0), 2.99995f);
    EXPECT_EQ(Math_LengthDirY(-3.00005f, 90), 3.0f);
}

TEST(MathBuiltins, DomainErrors)
{
    const struct {
        const char* name;
        double arg;
        const char* message;
    } cases[] = {
        {"arccos", 1.1, "Error in function arccos()."},          {"darccos", 2, "Error in function arccos()."},
        {"arcsin", kMathNaN, "Error in function arcsin()."},     {"darcsin", -1.5, "Error in function arcsin()."},
        {"sqrt", -0.1, "Cannot apply sqrt to negative number."}, {"sqrt", kMathNaN, "Cannot apply sqrt to NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptTest_RaisedBy([&] { MathCall(c.name, {TestValue_Real(c.arg)}); }), c.message) << c.name;
}

TEST(MathBuiltins, MinAndMaxKeepTheArgumentKind)
{
    RValue seven;
    RValue_InitStringCopy(&seven, "7");
    RValue best = MathCall("max", {seven, TestValue_Real(3)});
    ASSERT_EQ(best.Kind(), VALUE_STRING);
    EXPECT_STREQ(best.str->Text(), "7");
    RValue_FreeIfOwned(&best);

    RValue least = MathCall("min", {TestValue_Real(3), seven, TestValue_Real(3)});
    EXPECT_EQ(least.Kind(), VALUE_REAL);
    RValue_FreeIfOwned(&seven);

    // Ties keep the earlier argument: tell the two 3s apart by kind.
    RValue three32;
    RValue_InitInt32(&three32, 3);
    RValue tie = MathCall("max", {TestValue_Real(1), three32, TestValue_Real(3)});
    EXPECT_EQ(tie.Kind(), VALUE_INT32);

    RValue values[] = {TestValue_Real(2), TestValue_Real(9), TestValue_Real(-1)};
    RValue* pointers[] = {&values[0], &values[1], &values[2]};
    RValue out;
    RValue_InitUndefined(&out);
    EXPECT_EQ(Math_Max(&out, 3, pointers)->real, 9);
    EXPECT_EQ(Math_Min(&out, 3, pointers)->real, -1);
}

TEST(MathBuiltins, Epsilon)
{
    double saved = ComparisonEpsilon;
    EXPECT_EQ(MathReal("math_get_epsilon", {}), 0.00001);
    MathCall("math_set_epsilon", {TestValue_Real(0)});
    EXPECT_EQ(MathReal("math_get_epsilon", {}), 1e-11);
    for (double ignored : {1.0, -1.0, kMathNaN}) {
        MathCall("math_set_epsilon", {TestValue_Real(ignored)});
        EXPECT_EQ(MathReal("math_get_epsilon", {}), 1e-11);
    }
    MathCall("math_set_epsilon", {TestValue_Real(0.25)});
    EXPECT_EQ(MathReal("arccos", {1.2}), 0); // widened domain
    ComparisonEpsilon = saved;
}

TEST(MathBuiltins, AliasesShareOneNative)
{
    EXPECT_EQ(TestBuiltins_Native(RegisterAll, "dot_product_normalised"),
              TestBuiltins_Native(RegisterAll, "dot_product_normalized"));
    EXPECT_EQ(TestBuiltins_Native(RegisterAll, "dot_product_3d_normalised"),
              TestBuiltins_Native(RegisterAll, "dot_product_3d_normalized"));
}

} // namespace
