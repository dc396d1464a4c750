#include "script/string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "script/array.h"
#include "script/errors.h"
#include "script/method.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

std::string TextOf(const RValue* v)
{
    char* start = nullptr;
    char* pos = nullptr;
    size_t cap = 0;
    RValue_AppendAsText(pos, start, cap, v);
    std::string s = start ? start : "";
    Code_Free(start);
    return s;
}

RValue StringReal(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

// An array record over caller-owned elements; enough for writing text.
struct TestArray {
    std::vector<RValue> items;
    RValueArray record{};
    RValue value{};
    explicit TestArray(std::vector<RValue> elems) : items(std::move(elems))
    {
        record.elements = items.data();
        record.length = record.capacity = static_cast<int32_t>(items.size());
        value.arr = &record;
        value.kind = VALUE_ARRAY;
    }
};

TEST(StringText, ScalarsFollowTheNumberLayout)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {2.5, "2.50"},
        {0.001, "0.00"},
        {-0.0, "0"},
        {-7.126, "-7.13"},
        {1e15, "1000000000000000"},
        {1e20, "100000000000000000000.00"}, // beyond int64: not integral
        {9.3e18, "9300000000000000000.00"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {std::nan(""), "NaN"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const Case& c : cases) {
        RValue v = StringReal(c.value);
        EXPECT_EQ(TextOf(&v), c.text) << c.value;
    }
}

TEST(StringText, OtherKinds)
{
    RValue v;
    EXPECT_EQ(TextOf(RValue_InitInt32(&v, -5)), "-5");
    EXPECT_EQ(TextOf(RValue_InitInt64(&v, 1LL << 40)), "1099511627776");
    EXPECT_EQ(TextOf(RValue_InitBool(&v, true)), "1");
    EXPECT_EQ(TextOf(RValue_InitBool(&v, false)), "0");
    EXPECT_EQ(TextOf(RValue_InitUndefined(&v)), "undefined");
    EXPECT_EQ(TextOf(RValue_InitObject(&v, nullptr)), "null");
    EXPECT_EQ(TextOf(RValue_InitRef(&v, REFTYPE_DS_LIST, 2)), "ref ds_list 2");
    EXPECT_EQ(TextOf(RValue_InitRef(&v, REFTYPE_SPRITE, 3)), "ref sprite 3"); // no asset of that name
    v.ptr = nullptr;
    v.kind = VALUE_PTR;
    EXPECT_EQ(TextOf(&v), "null");
    v.kind = VALUE_NULL;
    EXPECT_EQ(TextOf(&v), "");
    RValue_InitStringCopy(&v, "top");
    EXPECT_EQ(TextOf(&v), "top"); // unquoted outside containers
    RValue_Free(&v);
    DVObjectBase plain;
    EXPECT_EQ(TextOf(RValue_InitObject(&v, &plain)), ""); // no toString
}

TEST(StringText, NestedArraysQuoteStringsAndStopAtRecursion)
{
    RValue a;
    RValue_InitStringCopy(&a, "a");
    TestArray inner({StringReal(2.5)});
    TestArray outer({StringReal(1), a, inner.value});
    EXPECT_EQ(TextOf(&outer.value), "[ 1,\"a\",[ 2.50 ] ]");
    TestArray empty({});
    EXPECT_EQ(TextOf(&empty.value), "[  ]");

    TestArray self({StringReal(1), StringReal(0)});
    self.items[1] = self.value;
    EXPECT_EQ(TextOf(&self.value), "[ 1,\"Warning: recursive array found\" ]");
    // The guard is empty again: the same array writes in full next time.
    EXPECT_EQ(TextOf(&outer.value), "[ 1,\"a\",[ 2.50 ] ]");
    RValue_Free(&a);
}

TEST(StringText, UnsetRaisesAndLeavesTheGuardClean)
{
    g_ErrorProbe = true;
    g_ErrorRecorded = false;
    RValue unset;
    RValue_InitUnset(&unset);
    TestArray arr({StringReal(1), unset});
    TextOf(&arr.value);
    EXPECT_TRUE(g_ErrorRecorded);
    g_ErrorProbe = false;
    g_ErrorRecorded = false;
    TestArray ok({StringReal(2)});
    EXPECT_EQ(TextOf(&ok.value), "[ 2 ]");
}

TEST(StringValues, ConcatRepeatAndSharing)
{
    RValue ab, cd, none;
    RValue_InitStringCopy(&ab, "ab");
    RValue_InitStringCopy(&cd, "cd");
    RValue_InitStringCopy(&none, nullptr);
    RValueString* cdHolder = cd.str;

    RValue_ConcatAssign(&ab, &cd);
    EXPECT_STREQ(ab.str->Text(), "abcd");
    EXPECT_EQ(ab.str->Length(), 4u);
    EXPECT_EQ(cdHolder->refCount, 1);
    RValue_ConcatAssign(&ab, &none);
    EXPECT_STREQ(ab.str->Text(), "abcd");
    RValue_ConcatAssign(&none, &cd);
    EXPECT_STREQ(none.str->Text(), "cd");

    struct {
        double times;
        const char* text;
    } repeats[] = {{3, "cdcdcd"}, {0, ""}, {-2, ""}, {2.9, "cdcd"}};
    for (auto& r : repeats) {
        RValue n = StringReal(r.times);
        RValue_RepeatString(&n, &cd);
        ASSERT_EQ(n.Kind(), VALUE_STRING);
        EXPECT_STREQ(n.str->Text(), r.text) << r.times;
        RValue_Free(&n);
    }

    RValue shared;
    RValue_InitUndefined(&shared);
    RValue_SetStringShared(&shared, cdHolder);
    EXPECT_EQ(cdHolder->refCount, 2);
    RValue_SetStringShared(&shared, cdHolder); // re-sharing the same holder
    EXPECT_EQ(cdHolder->refCount, 2);
    RValue_SetStringCopy(&shared, shared.str->text); // copy of its own text
    EXPECT_STREQ(shared.str->Text(), "cd");
    EXPECT_EQ(cdHolder->refCount, 1);
    for (RValue* v : {&ab, &cd, &none, &shared}) RValue_Free(v);
}

TEST(StringValues, StaticTextIsNeverFreed)
{
    static const char text[] = "constant";
    RValue c;
    RValue_InitStaticString(&c, text);
    EXPECT_TRUE(c.str->IsStatic());
    EXPECT_EQ(c.str->Length(), 8u);
    EXPECT_EQ(c.str->text, text);
    RValue copy;
    RValue_CopyConstruct(&copy, &c);
    EXPECT_EQ(c.str->refCount, 2);
    RValue_Free(&copy);
    RValue_Free(&c); // frees the holder only; the text is the program's
    EXPECT_STREQ(text, "constant");
    RValue_InitStaticString(&c, nullptr);
    EXPECT_FALSE(c.str->IsStatic());
    EXPECT_EQ(c.str->Length(), 0u);
    RValue_Free(&c);
}

// Other threads (extensions, job workers) take and release references to a
// shared string at once; no count is lost and the last release frees it.
TEST(StringValues, ReferencesTakenAndReleasedOnManyThreads)
{
    RValue shared;
    RValue_InitStringCopy(&shared, "shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                RValue copy;
                RValue_CopyConstruct(&copy, &shared);
                RValue_Free(&copy);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared.str->refCount, 1);
    RValue_Free(&shared);
}

TEST(StringText, TextBufferGrowsAndAppendsValues)
{
    TextBuffer b;
    TextBuffer_Append(&b, "x=");
    EXPECT_EQ(b.capacity, 3); // 1.5 x 2
    RValue v = StringReal(0.5);
    TextBuffer_AppendValue(&b, &v);
    EXPECT_STREQ(b.data, "x=0.50");
    EXPECT_EQ(b.length, 6);
    TextBuffer_Free(&b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0);
}

TEST(StringNumbers, LayoutDigits)
{
    struct Case {
        const char* digits;
        int exponent;
        bool negative;
        const char* text;
    } cases[] = {
        {"1", 22, false, "1e+21"},
        {"15", 22, false, "1500000000000000000000"},
        {"15", 23, false, "1.5e+22"},
        {"1235", 3, false, "123.5"},
        {"1", 21, false, "100000000000000000000"},
        {"1", -6, false, "1e-7"},
        {"12", -3, true, "-0.00012"},
        {"5", 0, false, "0.5"},
    };
    char out[64];
    for (const Case& c : cases) {
        const char* end = c.digits + std::strlen(c.digits);
        ASSERT_NE(Number_LayoutDigits(out, c.digits, end, c.exponent, c.negative, sizeof out), nullptr);
        EXPECT_STREQ(out, c.text);
    }
    const char digits[] = "123";
    EXPECT_EQ(Number_LayoutDigits(out, digits, digits + 3, 1, false, 8), nullptr); // needs n + 6
    EXPECT_STREQ(Number_ToShortestText(0.1 + 0.2, out, sizeof out), "0.30000000000000004");
    EXPECT_STREQ(Number_ToShortestText(-1e21, out, sizeof out), "-1e+21");
    EXPECT_STREQ(Number_ToShortestText(0.0, out, sizeof out), "0");
}

TEST(StringChars, WhiteSpaceAndRadixDigits)
{
    for (uint32_t cp : {32u, 9u, 13u, 160u, 8232u, 8233u, 0x3000u, 0xFEFFu, 0x0903u, 0xE000u})
        EXPECT_TRUE(Char_IsWhiteSpace(cp)) << cp;
    for (uint32_t cp : {0u, 8u, 14u, 65u, 133u, 159u, 0x4E00u, 0x110000u}) EXPECT_FALSE(Char_IsWhiteSpace(cp)) << cp;
    EXPECT_TRUE(Char_IsDigitInRadix('f', 16));
    EXPECT_TRUE(Char_IsDigitInRadix('F', 16));
    EXPECT_FALSE(Char_IsDigitInRadix('g', 16));
    EXPECT_FALSE(Char_IsDigitInRadix('2', 2));
    EXPECT_TRUE(Char_IsDigitInRadix('z', 36));
}

} // namespace

namespace {

TEST(StringValues, MethodTextNamesTheFunction)
{
    CScriptRef named;
    named.functionName = "step";
    CScriptRef anonymous;
    RValue result;
    RValue_InitUndefined(&result);
    Method_ToStringNative(result, reinterpret_cast<CInstance*>(&named), nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&result), "function step");
    Method_ToStringNative(result, reinterpret_cast<CInstance*>(&anonymous), nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&result), "function");
    RValue_Free(&result);
}

TEST(StringValues, ConstantHolderIsStaticAndShared)
{
    static const char text[] = "hello";
    ScriptStringConstant constant(text);
    EXPECT_EQ(constant.Value()->str->text, text);
    EXPECT_TRUE(constant.Value()->str->IsStatic());
}

} // namespace

namespace {

void ToStringX(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    // A nested call writes its own text at the top level: unquoted.
    RValue inner;
    RValue_InitStringCopy(&inner, "X");
    TextBuffer b;
    TextBuffer_AppendValue(&b, &inner);
    RValue_SetStringCopy(&result, b.data);
    TextBuffer_Free(&b);
    RValue_Free(&inner);
    EXPECT_NE(self, nullptr);
}

// A struct whose own "toString" writes "X"; the caller deletes both.
DVObjectBase* StructWritingX(CScriptRef*& method)
{
    DVObjectBase* s = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    method = new CScriptRef();
    method->builtinNative = ToStringX;
    s->AddObjectByName("toString", method);
    return s;
}

TEST(StringText, StructsWriteTheirToStringResult)
{
    CScriptRef* method;
    DVObjectBase* s = StructWritingX(method);
    RValue sv;
    RValue_InitObject(&sv, s);
    EXPECT_EQ(TextOf(&sv), "X");
    TestArray arr({sv});
    EXPECT_EQ(TextOf(&arr.value), "[ X ]");

    DVObjectBase* holder = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    holder->prototype = s; // inherited toString runs with the holder as self
    RValue hv;
    RValue_InitObject(&hv, holder);
    EXPECT_EQ(TextOf(&hv), "X");
    delete holder;
    delete s;
    delete method;
}

TEST(StringText, ToStringIsFoundUnderNewNameTables)
{
    // The first text of a struct is written under the runtime's names, the
    // second after a game load gave "toString" another id.
    for (int pass = 0; pass < 2; ++pass) {
        ScriptTest_NameTablesScope names;
        Variable_ResetNames(0, 16);
        for (int i = 0; i < pass * 5; ++i) Variable_FindSlotByName(nullptr, ("loaded_" + std::to_string(i)).c_str());
        CScriptRef* method;
        DVObjectBase* s = StructWritingX(method);
        RValue sv;
        RValue_InitObject(&sv, s);
        EXPECT_EQ(TextOf(&sv), "X") << pass;
        delete s;
        delete method;
    }
}

} // namespace

namespace {

void ToStringOfSelf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue me;
    RValue_InitObject(&me, reinterpret_cast<DVObjectBase*>(self));
    TextBuffer b;
    TextBuffer_AppendValue(&b, &me);
    RValue_SetStringCopy(&result, b.data ? b.data : "");
    TextBuffer_Free(&b);
}

TEST(StringText, StructWritingItselfGetsTheRecursionWarning)
{
    DVObjectBase* s = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    CScriptRef* method = new CScriptRef();
    method->builtinNative = ToStringOfSelf;
    s->AddObjectByName("toString", method);
    RValue sv;
    RValue_InitObject(&sv, s);
    EXPECT_EQ(TextOf(&sv), "\"Warning: recursive struct found\"");
    delete s;
    delete method;
}

} // namespace
