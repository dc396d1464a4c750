#include "script/args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "instances/instance.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/string.h"
#include "support/script_runtime.h"

namespace {

RValue ArgsRef(int32_t type, uint32_t index)
{
    RValue v;
    RValue_InitRef(&v, type, index);
    return v;
}

// Two argument slots: the value under test goes into slot 1, so messages say
// "argument 2" (counted from 1) or "argument 1" (counted from 0).
struct ArgsArgs {
    RValue v[2];
    explicit ArgsArgs(const RValue& value)
    {
        RValue_InitUndefined(&v[0]);
        v[1] = value;
    }
};

const BuiltinEntry kTestBuiltin = {"test_fn", nullptr, -1};

class ArgReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_RunningBuiltin = &kTestBuiltin;
    }
    void TearDown() override { g_RunningBuiltin = nullptr; }
};

} // namespace

TEST_F(ArgReaders, WrongKindsRaiseTheirMessages)
{
    enum class Reader { Bool, Real, Float, Int32, UInt32, Int64, NumberOrPtr, Ptr, String, Struct, Array, Method };
    auto read = [](Reader reader, RValue* args) {
        switch (reader) {
        case Reader::Bool: Arg_GetBool(args, 1); break;
        case Reader::Real: Arg_GetReal(args, 1); break;
        case Reader::Float: Arg_GetFloat(args, 1); break;
        case Reader::Int32: Arg_GetInt32(args, 1); break;
        case Reader::UInt32: Arg_GetUInt32(args, 1); break;
        case Reader::Int64: Arg_GetInt64(args, 1); break;
        case Reader::NumberOrPtr: Arg_GetNumberOrPtr(args, 1); break;
        case Reader::Ptr: Arg_GetPtr(args, 1); break;
        case Reader::String: Arg_GetString(args, 1); break;
        case Reader::Struct: Arg_GetStruct(args, 1); break;
        case Reader::Array: Arg_GetArray(args, 1); break;
        case Reader::Method: Arg_GetMethod(args, 1, nullptr, nullptr); break;
        }
    };
    RValue text;
    RValue_InitStringCopy(&text, "-5");
    struct Case {
        Reader reader;
        RValue value;
        const char* message;
    } cases[] = {
        {Reader::Bool, text, "test_fn argument 2 incorrect type (string) expecting a Boolean (DVGB)"},
        {Reader::Bool, TestValue_Kind(VALUE_UNSET),
         "test_fn argument 2 incorrect type (unknown) expecting a Boolean (DVGB)"},
        {Reader::Real, text, "test_fn argument 2 incorrect type (string) expecting a Number (DVGR)"},
        {Reader::Real, TestValue_Kind(VALUE_UNDEFINED),
         "test_fn argument 2 incorrect type (undefined) expecting a Number (DVGR)"},
        {Reader::Float, TestValue_Kind(VALUE_ARRAY),
         "test_fn argument 2 incorrect type (array) expecting a Number (DVGF)"},
        {Reader::Int32, TestValue_Kind(VALUE_PTR),
         "test_fn argument 2 incorrect type (ptr) expecting a Number (DVGI32)"},
        {Reader::UInt32, TestValue_Kind(VALUE_NULL),
         "test_fn argument 2 incorrect type (null) expecting a Number (DVGU32)"},
        {Reader::Int64, TestValue_Kind(VALUE_UNDEFINED),
         "test_fn argument 2 incorrect type (undefined) expecting a Number"},
        {Reader::NumberOrPtr, TestValue_Bool(true),
         "test_fn argument 2 incorrect type (bool) expecting a Number or Pointer"},
        {Reader::Ptr, TestValue_Real(1), "test_fn argument 2 incorrect type (number) expecting a Pointer"},
        {Reader::String, TestValue_Kind(VALUE_NULL),
         "test_fn argument 2 incorrect type (null) expecting a String (DVGS)"},
        {Reader::Struct, TestValue_Real(1), "test_fn argument 2 incorrect type (number) needs to be a struct"},
        {Reader::Array, TestValue_Real(1), "test_fn :: argument 1 is not an array"},
        {Reader::Method, text, "test_fn :: argument 1 is neither a method or a function"},
    };
    for (const Case& c : cases) {
        ArgsArgs args(c.value);
        EXPECT_EQ(ScriptTest_RaisedBy([&] { read(c.reader, args.v); }), c.message);
    }
    RValue_Free(&text);
}

TEST_F(ArgReaders, NoRunningBuiltinIsUnknownFunction)
{
    g_RunningBuiltin = nullptr;
    ArgsArgs args(TestValue_Kind(VALUE_UNDEFINED));
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetReal(args.v, 1); }),
              "Unknown Function argument 2 incorrect type (undefined) expecting a Number (DVGR)");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Builtin_RequireInstanceSelf(nullptr); }),
              "Unknown Function() must be called in an instance context");
}

TEST_F(ArgReaders, NumbersAtTheEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RValue v[1];
    v[0] = TestValue_Real(4294967295.0);
    EXPECT_EQ(Arg_GetInt32(v, 0), -1);
    v[0] = TestValue_Real(nan);
    EXPECT_EQ(Arg_GetInt32(v, 0), 0);
    v[0] = TestValue_Real(-1.0);
    EXPECT_EQ(Arg_GetUInt32(v, 0), 0xFFFFFFFFu);
    v[0] = TestValue_Real(3e9);
    EXPECT_EQ(Arg_GetUInt32(v, 0), 3000000000u);
    v[0] = TestValue_Real(0.5);
    EXPECT_FALSE(Arg_GetBool(v, 0));
    RValue_InitBool(&v[0], false);
    v[0].real = nan;
    EXPECT_TRUE(Arg_GetBool(v, 0));
    v[0] = ArgsRef(REFTYPE_SPRITE, 3);
    EXPECT_EQ(Arg_GetReal(v, 0), 3.0);
    EXPECT_EQ(Arg_GetNumberOrPtr(v, 0), 3);
    RValue_InitInt32(&v[0], -2);
    EXPECT_EQ(Arg_GetInt64(v, 0), -2);
    EXPECT_FALSE(Arg_GetBool(v, 0));
}

TEST_F(ArgReaders, NumericStrings)
{
    struct Case {
        const char* text;
        double real;
    } cases[] = {{"12", 12}, {"0x10", 16}, {"1e2", 100}};
    for (const Case& c : cases) {
        RValue v[1];
        RValue_InitStringCopy(&v[0], c.text);
        EXPECT_EQ(Arg_GetReal(v, 0), c.real) << c.text;
        EXPECT_EQ(Arg_GetInt32(v, 0), int32_t(c.real)) << c.text;
        EXPECT_EQ(Arg_GetFloat(v, 0), float(c.real)) << c.text;
        RValue_Free(&v[0]);
    }
    RValue v[1];
    RValue_InitStringCopy(&v[0], "-5");
    EXPECT_EQ(Arg_GetFloat(v, 0), -5.0f);
    EXPECT_NE(ScriptTest_RaisedBy([&] { Arg_GetReal(v, 0); }), "");
    RValue_Free(&v[0]);

    RValue_InitStringCopy(&v[0], "0x100000000");
    EXPECT_EQ(Arg_GetInt64(v, 0), 4294967296);
    RValue_Free(&v[0]);
    RValue_InitStringCopy(&v[0], "12 apples");
    EXPECT_TRUE(std::isnan(Arg_GetReal(v, 0)));
    RValue_Free(&v[0]);
}

TEST_F(ArgReaders, StringsOfOtherValues)
{
    RValue v[1];
    v[0] = TestValue_Real(2.5);
    EXPECT_STREQ(Arg_GetString(v, 0), "2.50");
    v[0] = TestValue_Kind(VALUE_UNDEFINED);
    EXPECT_STREQ(Arg_GetString(v, 0), "undefined");
    v[0] = TestValue_Kind(VALUE_STRING);
    EXPECT_STREQ(Arg_GetString(v, 0), "");
    RValue_InitStringCopy(&v[0], "own");
    const char* own = Arg_GetString(v, 0);
    EXPECT_EQ(own, v[0].str->text); // not copied
    RValue_Free(&v[0]);
}

TEST_F(ArgReaders, StructsAndInstances)
{
    DVObjectBase* object = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue v[1];
    RValue_InitObject(&v[0], object);
    EXPECT_EQ(Arg_GetStruct(v, 0), object);

    CInstance* instance = new CInstance(100007, nullptr);
    RValue_InitObject(&v[0], instance);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetStruct(v, 0); }), "test_fn argument 1 cannot be an instance");
    EXPECT_EQ(Arg_GetInt32(v, 0), 100007);
    EXPECT_EQ(Arg_GetInt64(v, 0), 100007);
    EXPECT_EQ(Arg_GetFloat(v, 0), 100007.0f);
    EXPECT_TRUE(Arg_GetBool(v, 0));
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Builtin_RequireInstanceSelf(instance); }), "");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Builtin_RequireInstanceSelf(reinterpret_cast<CInstance*>(object)); }),
              "test_fn() must be called in an instance context");
    delete instance;
}

TEST_F(ArgReaders, References)
{
    RValue list[1] = {ArgsRef(REFTYPE_DS_LIST, 2)};
    RValue map[1] = {ArgsRef(REFTYPE_DS_MAP, 2)};
    RValue number[1] = {TestValue_Real(5)};
    RValue undefinedValue[1] = {TestValue_Kind(VALUE_UNDEFINED)};

    EXPECT_EQ(Arg_GetRefOfType(list, 0, REFTYPE_DS_LIST), int64_t(RefPayload_Make(REFTYPE_DS_LIST, 2)));
    EXPECT_EQ(Arg_GetRefOfType(number, 0, REFTYPE_DS_LIST), 5);
    EXPECT_EQ(Arg_GetRefOfType(map, 0, REFTYPE_DS_LIST, true), 0xFFFFFFFF);
    EXPECT_EQ(Arg_GetRefOfType(undefinedValue, 0, REFTYPE_DS_LIST, true), 0xFFFFFFFF);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetRefIndex(map, 0, REFTYPE_DS_LIST, 10); }),
              "test_fn argument 1 incorrect type (ds_map) expecting a ds_list");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetRefOfType(undefinedValue, 0, REFTYPE_BUFFER); }),
              "test_fn argument 1 incorrect type (undefined) expecting a buffer");

    EXPECT_EQ(Arg_GetRefIndex(list, 0, REFTYPE_DS_LIST, 3), 2);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetRefIndex(number, 0, REFTYPE_DS_LIST, 3); }),
              "test_fn argument 1 invalid reference to (ds_list) - requested 5 max is 3");
    void* table[3] = {&table, &table, nullptr};
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetRefIndex(list, 0, REFTYPE_DS_LIST, 3, table); }),
              "test_fn argument 1 invalid reference to (ds_list) - requested 2 max is 3");
    EXPECT_EQ(Arg_GetRefIndex(number, 0, REFTYPE_DS_LIST, 3, nullptr, true), 5);

    auto even = [](int32_t i) { return i % 2 == 0; };
    EXPECT_EQ(Arg_GetRefChecked(list, 0, REFTYPE_DS_LIST, even), 2);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetRefChecked(number, 0, REFTYPE_DS_LIST, even); }),
              "test_fn argument 1 invalid reference to (ds_list) - requested 5");
}

TEST_F(ArgReaders, MethodsAndCallableNumbers)
{
    Function_Add(
        "args_test_callable", [](RValue&, CInstance*, CInstance*, int32_t, RValue*) {}, 0, false);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("args_test_callable", &id));

    RValue v[1];
    RValue_InitReal(&v[0], id);
    RValue* method = Arg_GetMethod(v, 0, nullptr, nullptr);
    ASSERT_NE(method, nullptr);
    ASSERT_EQ(method->Kind(), VALUE_OBJECT);
    EXPECT_EQ(method->obj->kind, OBJECT_KIND_METHOD);

    // A method value comes back as it is.
    RValue same[1] = {*method};
    EXPECT_EQ(Arg_GetMethod(same, 0, nullptr, nullptr), &same[0]);

    RValue_InitReal(&v[0], 99999);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Arg_GetMethod(v, 0, nullptr, nullptr); }),
              "test_fn :: argument 0 is neither a method or a function");
}
