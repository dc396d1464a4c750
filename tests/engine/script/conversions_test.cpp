#include "script/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "script/errors.h"
#include "script/object.h"
#include "script/string.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

constexpr double kConversionsInf = std::numeric_limits<double>::infinity();
constexpr double kConversionsNaN = std::numeric_limits<double>::quiet_NaN();

// A string value that releases its text at the end of the test.
struct ConversionsStr {
    RValue v;
    explicit ConversionsStr(const char* text) { RValue_InitStringCopy(&v, text); }
    ~ConversionsStr() { RValue_Free(&v); }
};

class Conversions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_StrictNumbers = true;
    }
    void TearDown() override { g_StrictNumbers = true; }
};

} // namespace

TEST_F(Conversions, StringToReal)
{
    struct Case {
        const char* text;
        bool strict;
        bool ok;
        double value;
    } cases[] = {
        {"0x1F", true, true, 31},      {"0b1010", true, true, 10},     {"1_000", true, false, 1},
        {"1_000", false, true, 1},     {"0xff_FF", true, true, 65535}, {"0xff_ff", true, false, 255},
        {"0xff_ff", false, true, 255}, {"0b1_01", true, true, 5},      {"0b__11", true, false, 0},
        {"ref 12", true, true, 12},    {"12abc", true, false, 12},     {"12abc", false, true, 12},
        {"", true, false, 0},          {"0x", true, false, 0},         {"0b", false, false, 0},
        {"-2.5", true, true, -2.5},    {"1e3", true, true, 1000},      {"ref x", false, false, 0},
        {"abc", false, false, 0},
    };
    for (const Case& c : cases) {
        g_StrictNumbers = c.strict;
        double value = -1;
        EXPECT_EQ(String_ToReal(c.text, &value), c.ok) << c.text << " strict " << c.strict;
        EXPECT_EQ(value, c.value) << c.text << " strict " << c.strict;
    }
}

TEST_F(Conversions, StringToBool)
{
    struct Case {
        const char* text;
        bool ok, value;
    } cases[] = {
        {"TRUE", true, true}, {"False", true, false}, {"0.7", true, true},
        {"0.5", true, false}, {"yes", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        bool value = !c.value;
        EXPECT_EQ(String_ToBool(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(Conversions, NumbersAtTheEdges)
{
    RValue v = TestValue_Real(0.5);
    EXPECT_FALSE(RValue_ToBool(&v));
    v = TestValue_Real(0.51);
    EXPECT_TRUE(RValue_ToBool(&v));
    v = TestValue_Real(kConversionsNaN);
    EXPECT_FALSE(RValue_ToBool(&v));
    EXPECT_EQ(RValue_ToInt32(&v), INT32_MIN);
    EXPECT_EQ(RValue_ToInt64(&v), 0);
    EXPECT_TRUE(std::isnan(RValue_ToReal(&v)));

    struct Case {
        double real;
        int32_t i32;
        int64_t i64;
    } cases[] = {
        {3.9, 3, 3},
        {-3.9, -3, -3},
        {3e10, INT32_MIN, 30000000000},
        {kConversionsInf, INT32_MIN, INT64_MAX},
        {-kConversionsInf, INT32_MIN, INT64_MIN},
        {1e30, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases) {
        v = TestValue_Real(c.real);
        EXPECT_EQ(RValue_ToInt32(&v), c.i32) << c.real;
        EXPECT_EQ(RValue_ToInt64(&v), c.i64) << c.real;
        EXPECT_EQ(RValue_ToReal(&v), c.real);
    }

    RValue b;
    RValue_InitBool(&b, true);
    EXPECT_EQ(RValue_ToInt32(&b), 1);
    RValue i;
    RValue_InitInt32(&i, -7);
    EXPECT_EQ(RValue_ToInt64(&i), -7);
    EXPECT_EQ(RValue_ToPtr(&i), -7);
    EXPECT_FALSE(RValue_ToBool(&i));
    RValue r;
    RValue_InitRef(&r, REFTYPE_DS_LIST, 4);
    EXPECT_EQ(RValue_ToReal(&r), 4.0);
    EXPECT_TRUE(RValue_ToBool(&r));
}

TEST_F(Conversions, Strings)
{
    ConversionsStr yes("TRUE"), frac("0.7"), hex("ff"), num("42"), under("1_000");
    EXPECT_TRUE(RValue_ToBool(&yes.v));
    EXPECT_TRUE(RValue_ToBool(&frac.v));
    EXPECT_EQ(RValue_ToReal(&frac.v), 0.7);
    EXPECT_EQ(RValue_ToPtr(&hex.v), 255);
    EXPECT_EQ(RValue_ToInt32(&num.v), 42);
    EXPECT_EQ(RValue_ToInt64(&num.v), 42);
    EXPECT_EQ(RValue_ToInt32(&under.v), 1000);

    RValue missing = TestValue_Kind(VALUE_STRING);
    EXPECT_FALSE(RValue_ToBool(&missing));
    EXPECT_EQ(RValue_ToReal(&missing), 0.0);
    EXPECT_EQ(RValue_ToInt32(&missing), 0);
}

TEST_F(Conversions, FailuresRaiseTheirMessages)
{
    enum class To { Bool, Real, Int32, Int64, Ptr, Hash };
    auto convert = [](To to, const RValue* v) {
        switch (to) {
        case To::Bool: RValue_ToBool(v); break;
        case To::Real: RValue_ToReal(v); break;
        case To::Int32: RValue_ToInt32(v); break;
        case To::Int64: RValue_ToInt64(v); break;
        case To::Ptr: RValue_ToPtr(v); break;
        case To::Hash: RValue_Hash(v); break;
        }
    };
    ConversionsStr yes("yes"), abc("abc"), word("12ab");
    RValue undefinedValue = TestValue_Kind(VALUE_UNDEFINED), unset = TestValue_Kind(VALUE_UNSET),
           array = TestValue_Kind(VALUE_ARRAY), nullValue = TestValue_Kind(VALUE_NULL);
    struct Case {
        To to;
        const RValue* value;
        const char* message;
    } cases[] = {
        {To::Bool, &yes.v, "unable to convert string \"yes\" to bool"},
        {To::Bool, &array, "bool argument is array"},
        {To::Bool, &unset, "bool argument is unset"},
        {To::Bool, &nullValue, "bool argument incorrect type 12"},
        {To::Real, &abc.v, "unable to convert string \"abc\" to number"},
        {To::Real, &undefinedValue, "REAL argument incorrect type undefined"},
        {To::Real, &unset, "REAL argument is unset"},
        {To::Int32, &word.v, "unable to convert string \"12ab\" to integer"},
        {To::Int32, &undefinedValue, "I32 argument is undefined"},
        {To::Int32, &array, "I32 argument is array"},
        {To::Int32, &nullValue, "I32 argument incorrect type 12"},
        {To::Int64, &array, "INT64 argument is array"},
        {To::Int64, &undefinedValue, "I64 argument is undefined"},
        {To::Int64, &unset, "I64 argument is unset"},
        {To::Ptr, &undefinedValue, "PTR argument is undefined"},
        {To::Ptr, &nullValue, "PTR argument incorrect type 12"},
        {To::Hash, &unset, "HASH argument is unset"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptTest_RaisedBy([&] { convert(c.to, c.value); }), c.message) << int(c.to);
}

TEST_F(Conversions, ProbingOnlyRecords)
{
    RValue array = TestValue_Kind(VALUE_ARRAY);
    ErrorProbeScope probe;
    EXPECT_EQ(RValue_ToInt32(&array), 0);
    EXPECT_TRUE(probe.Failed());
}

TEST_F(Conversions, StrictParsingOfLongIntegers)
{
    ConversionsStr word("12ab");
    g_StrictNumbers = false;
    EXPECT_EQ(RValue_ToInt64(&word.v), 12);
    g_StrictNumbers = true;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { RValue_ToInt64(&word.v); }), "unable to convert string \"12ab\" to int64");
}

TEST_F(Conversions, HashAndKindNames)
{
    ConversionsStr empty(""), text("abc");
    RValue missing = TestValue_Kind(VALUE_STRING), undefinedValue = TestValue_Kind(VALUE_UNDEFINED);
    RValue i;
    RValue_InitInt32(&i, -1);
    EXPECT_EQ(RValue_Hash(&empty.v), 0xFFFFFFFFull);
    EXPECT_EQ(RValue_Hash(&missing), 0u);
    EXPECT_EQ(RValue_Hash(&undefinedValue), 1u);
    EXPECT_EQ(RValue_Hash(&i), ~0ull);
    EXPECT_EQ(RValue_Hash(&text.v), RValue_Hash32(&text.v));
    RValue r = TestValue_Real(-3.7);
    EXPECT_EQ(RValue_Hash32(&r), uint32_t(-3));

    DVObjectBase* object = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue s;
    RValue_InitObject(&s, object);
    EXPECT_STREQ(RValue_KindName(&s), "struct");
    object->kind = OBJECT_KIND_METHOD;
    EXPECT_STREQ(RValue_KindName(&s), "method");
    object->kind = OBJECT_KIND_STRUCT;
    RValue unset = TestValue_Kind(VALUE_UNSET), ref = TestValue_Kind(VALUE_REF);
    EXPECT_STREQ(RValue_KindName(&unset), "unknown");
    EXPECT_STREQ(RValue_KindName(&ref), "ref");
    EXPECT_STREQ(RValue_KindName(&i), "int32");
}
