#include "script/operators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "error_capture.h"
#include "script/array.h"
#include "script/object.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// Value makers for the tables. Strings are made when a case runs.
struct V {
    enum Make { Real, Int32, Int64, Bool, Text, Undefined, Unset, Ptr, Ref } make;
    double real = 0;
    int64_t integer = 0;
    const char* text = nullptr;

    RValue Build() const
    {
        RValue v;
        switch (make) {
        case Real: RValue_InitReal(&v, real); break;
        case Int32: RValue_InitInt32(&v, int32_t(integer)); break;
        case Int64: RValue_InitInt64(&v, integer); break;
        case Bool: RValue_InitBool(&v, integer != 0); break;
        case Text: RValue_InitStringCopy(&v, text); break;
        case Undefined: RValue_InitUndefined(&v); break;
        case Unset: RValue_InitUnset(&v); break;
        case Ptr:
            v.ptr = reinterpret_cast<void*>(uintptr_t(integer));
            v.flags = 0;
            v.kind = VALUE_PTR;
            break;
        case Ref: RValue_InitRef(&v, REFTYPE_SPRITE, uint32_t(integer)); break;
        }
        return v;
    }
};
V R(double x) { return {V::Real, x}; }
V I32(int64_t x) { return {V::Int32, 0, x}; }
V I64(int64_t x) { return {V::Int64, 0, x}; }
V B(bool x) { return {V::Bool, 0, x ? 1 : 0}; }
V S(const char* t) { return {V::Text, 0, 0, t}; }
V Undef() { return {V::Undefined}; }
V Unset() { return {V::Unset}; }
V P(int64_t x) { return {V::Ptr, 0, x}; }
V OperatorsRef(int64_t index) { return {V::Ref, 0, index}; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// What a value reads as, for comparing results: kind and payload as text.
std::string Show(const RValue& v)
{
    switch (v.Kind()) {
    case VALUE_REAL: return "real " + std::to_string(v.real);
    case VALUE_INT32: return "int32 " + std::to_string(v.i32);
    case VALUE_INT64: return "int64 " + std::to_string(v.i64);
    case VALUE_STRING: return std::string("string ") + RValue_StringText(&v);
    default: return "kind " + std::to_string(v.Kind());
    }
}
std::string OperatorsExpect(const V& v)
{
    RValue built = v.Build();
    std::string s = Show(built);
    RValue_FreeIfOwned(&built);
    return s;
}

using OperatorsInPlace = RValue* (*)(RValue*, const RValue*);

struct ArithmeticCase {
    const char* op;
    V lhs;
    V rhs;
    V result;          // ignored when an error is expected
    const char* error; // "" when none
};

OperatorsInPlace OperatorFor(const std::string& op)
{
    if (op == "+=") return RValue_AddAssign;
    if (op == "-=") return RValue_SubAssign;
    if (op == "*=") return RValue_MulAssign;
    if (op == "/=") return RValue_DivAssign;
    return RValue_ModAssign;
}

TEST(Operators, InPlaceTable)
{
    const ArithmeticCase cases[] = {
        {"+=", I32(7), R(2.5), R(9.5), ""},
        {"+=", I32(7), I64(1), I64(8), ""},
        {"+=", I32(7), S("3"), I32(10), ""},
        {"+=", I32(INT_MAX), I32(1), I32(INT_MIN), ""},
        {"+=", I64(5), R(0.5), R(5.5), ""},
        {"+=", I64(5), I32(-7), I64(-2), ""},
        {"+=", R(1), S("2"), R(3), ""},
        {"+=", B(true), R(1), R(2), ""},
        {"+=", S("ab"), S("cd"), S("abcd"), ""},
        {"+=", S("ab"), R(1), {}, "unable to add a number to string"},
        {"+=", Undef(), R(1), {}, "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"-=", S("5"), R(2), R(3), ""},
        {"-=", I32(7), R(0.5), R(6.5), ""},
        {"-=", I32(7), I64(10), I64(-3), ""},
        {"-=", I32(INT_MIN), I32(1), I32(INT_MAX), ""},
        {"-=", I64(1), B(true), I64(0), ""},
        {"-=", R(1), I32(3), R(-2), ""},
        {"*=", R(3), S("ab"), S("ababab"), ""},
        {"*=", I32(2), S("xy"), S("xyxy"), ""},
        {"*=", S("ab"), R(3), {}, "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
        {"*=", I32(-2), I64(3), I64(-6), ""},
        {"*=", I32(3), I32(4), I32(12), ""},
        {"*=", I32(3), R(0.5), R(1.5), ""},
        {"*=", I64(3), I32(4), I64(12), ""},
        {"*=", I64(3), R(0.5), R(1.5), ""},
        {"*=", B(true), R(4), R(4), ""},
        {"/=", I32(7), I32(2), I32(3), ""},
        {"/=", I32(-7), I32(2), I32(-3), ""},
        {"/=", I32(1), I32(0), {}, "divide by zero"},
        {"/=", I32(1), I64(0), {}, "divide by zero"},
        {"/=", I64(1), I32(0), {}, "divide by zero"},
        {"/=", I32(INT_MIN), I32(-1), I32(INT_MIN), ""},
        {"/=", I64(INT64_MIN), I64(-1), I64(INT64_MIN), ""},
        {"/=", I32(7), I64(2), I64(3), ""},
        {"/=", I32(7), R(2), R(3.5), ""},
        {"/=", R(1), R(0), R(kInf), ""},
        {"/=", S("9"), R(2), R(4.5), ""},
        {"/=", I64(1), P(8), {}, "invalid type for /= lhs=1 (type=10), rhs=0x8 (type=3)"},
        {"%=", I32(-7), I32(2), I32(-1), ""},
        {"%=", R(7.5), I32(2), R(1.5), ""},
        {"%=", R(-7.5), R(2), R(-1.5), ""},
        {"%=", I32(1), I32(0), {}, "unable to mod by 0"},
        {"%=", I64(1), I64(0), {}, "unable to mod by 0"},
        {"%=", R(1), R(0), {}, "unable to mod by 0"},
        {"%=", R(1), R(kNaN), {}, "unable to mod by 0"},
        {"%=", S("1"), R(0), {}, "unable to mod by 0"},
        {"%=", I32(INT_MIN), I32(-1), I32(0), ""},
        {"%=", I64(INT64_MIN), I64(-1), I64(0), ""},
        {"%=", I32(7), I64(4), I64(3), ""},
        {"%=", I32(7), R(2.5), R(2), ""},
        {"%=", S("7"), R(4), R(3), ""},
    };
    for (const ArithmeticCase& c : cases) {
        RValue lhs = c.lhs.Build(), rhs = c.rhs.Build();
        const std::string before = Show(lhs);
        const std::string error = RaisedBy([&] { OperatorFor(c.op)(&lhs, &rhs); });
        const std::string where = before + " " + c.op + " " + Show(rhs);
        if (*c.error) {
            EXPECT_EQ(error, c.error) << where;
        } else {
            EXPECT_EQ(error, "") << where;
            EXPECT_EQ(Show(lhs), OperatorsExpect(c.result)) << where;
        }
        RValue_FreeIfOwned(&lhs);
        RValue_FreeIfOwned(&rhs);
    }
}

TEST(Operators, NumberLeftOperandsTakeIntsAndReals)
{
    struct Case {
        V lhs;
        bool viaInt; // AddAssignInt with 2, else AddAssignReal with 0.5
        V result;
        const char* error;
    };
    const Case cases[] = {
        {I32(1), true, I32(3), ""},
        {I64(1), true, I64(3), ""},
        {R(1), true, R(3), ""},
        {B(true), true, R(3), ""},
        {I32(1), false, R(1.5), ""},
        {I64(1), false, R(1.5), ""},
        {S("a"), true, {}, "unable to add a number to string"},
        {S("a"), false, {}, "unable to add a number to string"},
        {Undef(), true, {}, "invalid type for += lhs=undefined (type=5), rhs=2 (type=0)"},
    };
    for (const Case& c : cases) {
        RValue v = c.lhs.Build();
        const std::string where = Show(v);
        const std::string error =
            RaisedBy([&] { c.viaInt ? RValue_AddAssignInt(&v, 2) : RValue_AddAssignReal(&v, 0.5); });
        EXPECT_EQ(error, c.error) << where;
        if (!*c.error) {
            EXPECT_EQ(Show(v), OperatorsExpect(c.result)) << where;
        }
        RValue_FreeIfOwned(&v);
    }
}

TEST(Operators, IncrementAndDecrement)
{
    struct Case {
        V value;
        V up;
        V down;
    };
    const Case cases[] = {
        {S("4"), R(5), R(3)},      {I32(INT_MAX), I32(INT_MIN), I32(INT_MAX - 1)},
        {I64(9), I64(10), I64(8)}, {B(true), R(2), R(0)},
        {R(0.5), R(1.5), R(-0.5)},
    };
    for (const Case& c : cases) {
        RValue up = c.value.Build(), down = c.value.Build();
        RValue_Increment(&up);
        RValue_Decrement(&down);
        EXPECT_EQ(Show(up), OperatorsExpect(c.up));
        EXPECT_EQ(Show(down), OperatorsExpect(c.down));
        RValue_FreeIfOwned(&up);
        RValue_FreeIfOwned(&down);
    }
    RValue u;
    RValue_InitUndefined(&u);
    EXPECT_EQ(RaisedBy([&] { RValue_Increment(&u); }),
              "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
    EXPECT_EQ(RaisedBy([&] { RValue_Decrement(&u); }),
              "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");

    RValue v, old;
    RValue_InitInt32(&v, 4);
    RValue_PostIncrement(&v, &old);
    EXPECT_EQ(old.i32, 4);
    EXPECT_EQ(v.i32, 5);
}

TEST(Operators, TwoOperandForms)
{
    RValue a, b, dst;
    RValue_InitReal(&a, 1.5);
    RValue_InitInt32(&b, 2);
    EXPECT_EQ(Show(*RValue_Add(&dst, &a, &b)), "real " + std::to_string(3.5));
    EXPECT_EQ(a.real, 1.5);
    EXPECT_EQ(Show(*RValue_MulInt(&dst, &b, 3)), "int32 6");
    EXPECT_EQ(Show(*RValue_SubReal(&dst, &b, 0.5)), "real " + std::to_string(1.5));
    EXPECT_EQ(Show(*RValue_AddReal(&dst, &b, 0.5)), "real " + std::to_string(2.5));
    EXPECT_EQ(Show(*RValue_IntSub(&dst, 10, &b)), "real " + std::to_string(8.0));
    EXPECT_EQ(Show(*RValue_RealDiv(&dst, 1.0, &b)), "real " + std::to_string(0.5));

    // A left string that cannot take the right operand: the destination is released.
    RValue text = S("left").Build();
    EXPECT_EQ(RaisedBy([&] { RValue_Add(&dst, &text, &a); }), "unable to add a number to string");
    EXPECT_EQ(text.str->refCount, 1);
    EXPECT_EQ(dst.Kind(), VALUE_UNDEFINED);
    RValue_Free(&text);
}

TEST(Operators, IntegerDivisionByAConstant)
{
    struct Case {
        V value;
        int64_t divisor;
        V result;
    };
    const Case cases[] = {
        {I32(7), 2, I32(3)}, {I32(-7), 2, I32(-3)}, {I64(1LL << 40), 1 << 20, I64(1 << 20)},
        {R(7.9), 2, R(3)},   {S("9"), 4, R(2)},     {I64(INT64_MIN), -1, I64(INT64_MIN)},
    };
    for (const Case& c : cases) {
        RValue v = c.value.Build(), dst;
        RValue_IntDivide(&dst, &v, c.divisor);
        EXPECT_EQ(Show(dst), OperatorsExpect(c.result)) << Show(v);
        RValue_FreeIfOwned(&v);
    }
    RValue v, dst;
    RValue_InitInt32(&v, 1);
    EXPECT_EQ(RaisedBy([&] { RValue_IntDivide(&dst, &v, 0); }), "divide by zero");
}

struct CompareCase {
    V a;
    V b;
    int equality; // result with ordering false
    int ordered;  // result with ordering true
};

TEST(Compare, KindPairTable)
{
    const CompareCase cases[] = {
        {R(0.1 + 0.2), R(0.3), 0, 0},
        {R(1), R(1.00002), -1, -1},
        {R(2), B(true), 1, 1},
        {R(kNaN), R(kNaN), -2, -2},
        {R(kNaN), R(1), -2, -2},
        {R(kInf), R(kInf), 0, 0},
        {R(-kInf), R(kInf), -1, -1},
        {R(5), I64(5), 0, 0},
        {I64(5), R(5.5), -1, -1},
        {R(kNaN), I64(1), 1, 1},
        {R(100000000.0), I32(100000001), -1, -1},
        {I32(100000001), R(100000000.0), 1, 1},
        {R(kNaN), I32(1), 1, 1},
        {OperatorsRef(3), R(3), 0, 0},
        {I32(-1), I32(1), -1, -1},
        {I32(INT_MIN), I32(1), -1, -1},
        {I32(5), OperatorsRef(5), 0, 0},
        {OperatorsRef(1), OperatorsRef(2), -1, -1},
        {I32(3), I64(3), 0, 0},
        {I64(-4), I32(3), -1, -1},
        {I64(INT64_MIN), I64(1), -1, -1},
        {I32(1), B(true), 0, 0},
        {B(false), I32(1), -1, -1},
        {B(true), I64(2), -1, -1},
        {I64(0), B(false), 0, 0},
        {S("5"), R(5), 0, 0},
        {R(5), S("5"), 0, 0},
        {S("12"), I32(12), 0, 0},
        {I32(11), S("12"), -1, -1},
        {I64(12), S("13"), -1, -1},
        {S("abc"), S("abd"), -1, -1},
        {S("10"), S("9"), -1, -1},
        {S("b"), S("a"), 1, 1},
        {S("same"), S("same"), 0, 0},
        {S("\xc3\xa9"), S("z"), 1, 1},
        {Undef(), Undef(), 0, 0},
        {Undef(), R(0), -2, -2},
        {I32(0), Undef(), -2, -2},
        {Undef(), S(""), 1, 1},
        {P(8), P(8), 0, 0},
        {P(8), P(16), 1, 1},
        {P(16), P(8), -1, -1},
        {R(1), P(8), -1, -1},
        {P(8), R(1), 1, 1},
        {Unset(), S("x"), 1, 1},
    };
    for (const CompareCase& c : cases) {
        RValue a = c.a.Build(), b = c.b.Build();
        const std::string where = Show(a) + " vs " + Show(b);
        EXPECT_EQ(RValue_Compare(&a, &b, 0.00001, false), c.equality) << where;
        EXPECT_EQ(RValue_Compare(&a, &b, 0.00001, true), c.ordered) << where;
        RValue_FreeIfOwned(&a);
        RValue_FreeIfOwned(&b);
    }
}

TEST(Compare, TextsThatAreNoNumbersDifferQuietlyAndRaiseWhenOrdered)
{
    RValue x = S("x").Build(), five;
    RValue_InitReal(&five, 5);
    int r = 0;
    EXPECT_EQ(RaisedBy([&] { r = RValue_Compare(&x, &five, 0.00001, false); }), "");
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(RValue_Equal(&x, &five));
    EXPECT_EQ(RaisedBy([&] { RValue_Less(&x, &five); }), "unable to convert string \"x\" to float");
    RValue_Free(&x);
}

TEST(Compare, ObjectsAndArraysCompareByIdentity)
{
    DVObjectBase* one = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* two = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue s1, s2;
    RValue_InitObject(&s1, one);
    RValue_InitObject(&s2, two);
    EXPECT_TRUE(RValue_Equal(&s1, &s1));
    EXPECT_FALSE(RValue_Equal(&s1, &s2));

    RValue a1, a2, undef, number, missing;
    Array_FromReals(&a1, 1, 1.0);
    Array_FromReals(&a2, 1, 1.0);
    RValue_InitUndefined(&undef);
    RValue_InitReal(&number, 1);
    missing.arr = nullptr;
    missing.flags = 0;
    missing.kind = VALUE_ARRAY;
    EXPECT_TRUE(RValue_Equal(&a1, &a1));
    EXPECT_FALSE(RValue_Equal(&a1, &a2));
    EXPECT_EQ(RValue_Compare(&missing, &missing, 0, false), 1);
    EXPECT_EQ(RValue_Compare(&a1, &undef, 0, false), 1);
    EXPECT_EQ(RValue_Compare(&undef, &missing, 0, false), 0);
    EXPECT_EQ(RValue_Compare(&a1, &number, 0, false), 1);
    EXPECT_EQ(RValue_Compare(&s1, &a1, 0, false), 1);
    EXPECT_EQ(RaisedBy([&] { RValue_Less(&a1, &number); }), "Illegal array use");
    EXPECT_EQ(RaisedBy([&] { RValue_Greater(&s1, &a1); }), "Illegal array use");
}

TEST(Compare, UnsetAgainstValuesRaises)
{
    RValue unset, number, array;
    RValue_InitUnset(&unset);
    RValue_InitReal(&number, 0);
    Array_FromReals(&array, 0);
    for (const RValue* other : {&number, &array, &unset}) {
        EXPECT_EQ(RaisedBy([&] { RValue_Equal(&unset, other); }), "Cannot compare unset variables");
        EXPECT_EQ(RaisedBy([&] { RValue_Equal(other, &unset); }), "Cannot compare unset variables");
    }
}

TEST(Compare, OperatorFormsReadTheResult)
{
    RValue undef, zero, nan, one, two;
    RValue_InitUndefined(&undef);
    RValue_InitReal(&zero, 0);
    RValue_InitReal(&nan, kNaN);
    RValue_InitInt32(&one, 1);
    RValue_InitReal(&two, 2);

    EXPECT_TRUE(RValue_Equal(&undef, &undef));
    EXPECT_FALSE(RValue_Equal(&undef, &zero));
    EXPECT_TRUE(RValue_NotEqual(&undef, &zero));
    EXPECT_FALSE(RValue_Less(&undef, &zero));
    EXPECT_FALSE(RValue_LessEqual(&undef, &zero));
    EXPECT_FALSE(RValue_GreaterEqual(&undef, &zero));
    EXPECT_FALSE(RValue_Greater(&undef, &zero));
    EXPECT_FALSE(RValue_Equal(&nan, &nan));
    EXPECT_TRUE(RValue_NotEqual(&nan, &nan));

    EXPECT_TRUE(RValue_EqualInt(&one, 1));
    EXPECT_TRUE(RValue_NotEqualInt(&one, 2));
    EXPECT_TRUE(RValue_EqualInt32(&one, 1));
    EXPECT_TRUE(RValue_EqualInt64(&one, 1));
    EXPECT_TRUE(RValue_NotEqualInt64(&one, 2));
    EXPECT_TRUE(RValue_Less(&one, &two));
    EXPECT_TRUE(RValue_LessInt(&one, 2));
    EXPECT_TRUE(RValue_LessReal(&one, 1.5));
    EXPECT_TRUE(RValue_LessEqual(&two, &two));
    EXPECT_TRUE(RValue_LessEqualInt(&one, 1));
    EXPECT_TRUE(RValue_LessEqualInt32(&one, 1));
    EXPECT_TRUE(RValue_Greater(&two, &one));
    EXPECT_TRUE(RValue_GreaterInt(&two, 1));
    EXPECT_TRUE(RValue_GreaterReal(&two, 1.5));
    EXPECT_TRUE(RValue_GreaterInt32(&two, 1));
    EXPECT_TRUE(RValue_IntGreater(3, &two));
    EXPECT_TRUE(RValue_GreaterEqual(&one, &one));
    EXPECT_TRUE(RValue_GreaterEqualInt(&one, 1));
    EXPECT_TRUE(RValue_GreaterEqualInt32(&one, 1));
    EXPECT_FALSE(RValue_GreaterEqualInt64Six(&one));

    // The comparisons follow the runtime's epsilon.
    const double saved = ComparisonEpsilon;
    RValue near;
    RValue_InitReal(&near, 1.05);
    EXPECT_FALSE(RValue_EqualInt(&near, 1));
    ComparisonEpsilon = 0.1;
    EXPECT_TRUE(RValue_EqualInt(&near, 1));
    ComparisonEpsilon = saved;
}

} // namespace
