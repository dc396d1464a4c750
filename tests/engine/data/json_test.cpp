// JSON: the text of script values and data structures, the special encodings, strict
// parsing, filters, and json_encode / json_decode trees.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/json.h"
#include "data/json_ds.h"
#include "engine/data/ds_fixture.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/string.h"
#include "script/variable_names.h"
#include "support/builtin_call.h"

namespace {

class Json : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        ScriptTest_StartGlobalObject();
        JSON_SetStrict(true);
    }
    void TearDown() override
    {
        JSON_SetStrict(true);
        DsTest::TearDown();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Json_AddFunctions, name, std::move(args));
    }
    static std::string Text(RValue value)
    {
        std::string text = RValue_StringText(&value) ? RValue_StringText(&value) : "<not a string>";
        RValue_FreeIfOwned(&value);
        return text;
    }
    static std::string Stringify(RValue value) { return Text(Call("json_stringify", {value})); }
    static RValue Parse(const char* text) { return Call("json_parse", {TestValue_String(text)}); }
    static RValue Int64(int64_t v)
    {
        RValue r;
        RValue_InitInt64(&r, v);
        return r;
    }
};

TEST_F(Json, AStructRoundTripsByteForByte)
{
    RValue parsed = Parse("{\"a\":1.0}");
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    const RValue* a = DVObjectBase_FindMemberByName(parsed.obj, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, VALUE_REAL);
    EXPECT_EQ(a->real, 1.0);
    EXPECT_EQ(Stringify(parsed), "{\"a\":1.0}");
    RValue pretty = Call("json_stringify", {parsed, TestValue_Bool(true)});
    EXPECT_EQ(Text(pretty), "{\n  \"a\":1.0\n}");
}

TEST_F(Json, ScalarsAndTheirSpecialForms)
{
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(0.1), "0.10000000000000001"},
        {Num(1), "1.0"},
        {TestValue_Bool(true), "true"},
        {Num(INFINITY), "\"@@infinity$$\""},
        {Num(-INFINITY), "\"@@-infinity$$\""},
        {Num(NAN), "\"@@nan$$\""},
        {Int64(2147483646), "2147483646"},
        {Int64(-2147483647), "-2147483647"},
        {Int64(2147483647), "2147483647.0"},
        {Int64(-2147483648), "-2147483648.0"},
        {Int64((int64_t(1) << 53) + 1), "\"@i64@20000000000001$i64$\""},
        {Int64(-((int64_t(1) << 53) + 1)), "\"@i64@ffdfffffffffffff$i64$\""},
        {TestValue_Kind(VALUE_UNDEFINED), "null"},
        {TestValue_Kind(VALUE_NULL), "null"},
    };
    for (Case& c : cases) EXPECT_EQ(Stringify(c.value), c.text) << c.text;
    RValue int32;
    RValue_InitInt32(&int32, 1);
    EXPECT_EQ(Stringify(int32), "1");
}

TEST_F(Json, SpecialStringsParseBack)
{
    RValue n = Parse("2147483647");
    EXPECT_EQ(n.kind, VALUE_REAL);
    EXPECT_EQ(n.real, 2147483647.0);
    RValue big = Parse("\"@i64@20000000000001$i64$\"");
    EXPECT_EQ(big.kind, VALUE_INT64);
    EXPECT_EQ(big.i64, (int64_t(1) << 53) + 1);
    RValue negative = Parse("\"@i64@ffdfffffffffffff$i64$\"");
    EXPECT_EQ(negative.i64, -((int64_t(1) << 53) + 1));
    RValue wide = Parse("\"@i64@fffffffffffffffffffff$i64$\"");
    EXPECT_EQ(wide.kind, VALUE_INT64) << "more digits than 64 bits hold still read safely";

    EXPECT_EQ(Text(Parse("\"@i64@$i64$\"")), "@i64@$i64$") << "ten characters stay a string";
    RValue one = Parse("\"@i64@1$i64$\"");
    EXPECT_EQ(one.kind, VALUE_INT64);
    EXPECT_EQ(one.i64, 1);
    EXPECT_EQ(Text(Parse("\"@i64@12\"")), "@i64@12");
    RValue inArray = Parse("[\"@i64@12\",\"@i64@1$i64$\"]");
    ASSERT_EQ(inArray.Kind(), VALUE_ARRAY);
    EXPECT_STREQ(RValue_StringText(inArray.arr->ElementAt(0)), "@i64@12");
    EXPECT_EQ(inArray.arr->ElementAt(1)->kind, VALUE_INT64);
    RValue_Free(&inArray);

    RValue inf = Parse("\"@@infinity$$\"");
    EXPECT_TRUE(std::isinf(inf.real) && inf.real > 0);
    RValue kept = Call("json_parse",
                       {TestValue_String("\"@@infinity$$\""), TestValue_Kind(VALUE_UNDEFINED), TestValue_Bool(true)});
    EXPECT_EQ(Text(kept), "@@infinity$$");
}

TEST_F(Json, CyclesBecomeNullAndSharedArraysAreWrittenTwice)
{
    RValue outer;
    RValue_InitUndefined(&outer);
    RValue_InitReal(Array_SlotForWrite(&outer, 0), 1);
    RValue_CopyConstruct(Array_SlotForWrite(&outer, 1), &outer);
    EXPECT_EQ(Stringify(outer), "[1.0,null]");
    RValue_Free(Array_SlotForWrite(&outer, 1));
    RValue_InitReal(Array_SlotForWrite(&outer, 1), 0);

    RValue inner, holder;
    RValue_InitUndefined(&inner);
    RValue_InitUndefined(&holder);
    RValue_InitReal(Array_SlotForWrite(&inner, 0), 5);
    RValue_CopyConstruct(Array_SlotForWrite(&holder, 0), &inner);
    RValue_CopyConstruct(Array_SlotForWrite(&holder, 1), &inner);
    EXPECT_EQ(Stringify(holder), "[[5.0],[5.0]]");
    RValue_Free(&outer);
    RValue_Free(&inner);
    RValue_Free(&holder);
}

TEST_F(Json, ValuesInsideStructuresAreNestedOnlyWhileFlagged)
{
    const int32_t outer = NewMap(), inner = NewMap(), list = NewList();
    RValue key = TestValue_String("k"), value = Num(2);
    Map(inner)->Add(&key, &value);
    RValue flaggedList = Flagged(list, KIND_TAG_NESTED_LIST);
    RValue flaggedInner = Flagged(inner, KIND_TAG_NESTED_MAP);
    List(list)->Add(&flaggedInner);
    Map(outer)->Add(&key, &flaggedList);
    EXPECT_EQ(Text(Call("json_encode", {Num(outer)})), "{\"k\":[{\"k\":2.0}]}");
    RValue plain = Num(list);
    Map(outer)->Set(&key, &plain);
    EXPECT_EQ(Text(Call("json_encode", {Num(outer)})), "{\"k\":0.0}") << "an unflagged handle is a number";
    RValue self = Flagged(outer, KIND_TAG_NESTED_MAP);
    Map(outer)->Set(&key, &self);
    EXPECT_EQ(Text(Call("json_encode", {Num(outer)})), "{\"k\":{\"k\":null}}")
        << "a map inside itself is cut where it closes";
    EXPECT_EQ(Text(Call("json_encode", {Num(99)})), "") << "a bad handle gives an empty string";
    Map(outer)->Delete(&key); // keep the self-flag from destroying the map twice over
    RValue_Free(&key);
}

TEST_F(Json, ReferencesAsText)
{
    const int32_t map = NewMap();
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_DS_MAP, uint32_t(map));
    EXPECT_EQ(Stringify(ref), "\"@ref ds_map(" + std::to_string(map) + ")\"");
    RValue back = Parse(("\"@ref ds_map(" + std::to_string(map) + ")\"").c_str());
    EXPECT_EQ(back.kind, VALUE_REF);
    EXPECT_EQ(back.bits, ref.bits);
    struct Case {
        const char* text;
        int32_t type, index;
    } cases[] = {
        {"\"@ref ds_map(77)\"", REFTYPE_DS_MAP, -1},
        {"\"@ref instance(100005)\"", REFTYPE_INSTANCE, -4},
        {"\"@ref sprite(no_such_sprite)\"", REFTYPE_SPRITE, -1},
    };
    for (const Case& c : cases) {
        RValue r = Parse(c.text);
        EXPECT_EQ(r.kind, VALUE_REF) << c.text;
        EXPECT_EQ(RefPayload_Type(r.bits), c.type) << c.text;
        EXPECT_EQ(RefPayload_Index(r.bits), c.index) << c.text;
    }
    EXPECT_EQ(Parse("\"@ref nothing(1)\"").kind, VALUE_UNDEFINED);
    EXPECT_EQ(Parse("\"@ref ds_map\"").kind, VALUE_UNDEFINED);
}

TEST_F(Json, ParseErrorsAndStrictness)
{
    EXPECT_EQ(ScriptTest_RaisedBy([] { Parse("[1] x"); }), "JSON parse error : extra characters at the end of JSON");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Parse(""); }), "JSON parse error : continue");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Parse("{\"a\":"); }), "JSON parse error : continue");
    EXPECT_NE(ScriptTest_RaisedBy([] { Parse("{]"); }), "");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("json_parse", {Num(1)}); }), "json_parse : expects a string argument");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("json_stringify", {}); }), "json_stringify expects a parameter");
    EXPECT_EQ(Parse("null").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Parse("[1]  \n").Kind(), VALUE_ARRAY);
    JSON_SetStrict(false);
    RValue loose = Parse("[1] x");
    EXPECT_EQ(loose.Kind(), VALUE_ARRAY);
    RValue_Free(&loose);

    RValue out;
    RValue_InitUndefined(&out);
    JSON_SetStrict(true);
    EXPECT_FALSE(JSON_Parse(&out, "[1] x"));
    EXPECT_STREQ(JSON_GetLastError(), "extra characters at the end of JSON");
    EXPECT_TRUE(JSON_Parse(&out, nullptr));
    EXPECT_TRUE(JSON_Parse(&out, "{\"b\":[true]}"));
    EXPECT_EQ(out.Kind(), VALUE_OBJECT);
}

std::vector<std::string> g_filterKeys;

RValue* DropMemberB(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    const char* key = RValue_StringText(argv[0]);
    g_filterKeys.push_back(key ? key : "?");
    if (key && std::string(key) == "b")
        RValue_InitUndefined(result);
    else
        RValue_CopyConstruct(result, argv[1]);
    return result;
}

TEST_F(Json, ParseFiltersSeeChildrenFirstAndMayReplaceValues)
{
    RValue filter;
    Method_Create(&filter, DropMemberB, nullptr);
    g_filterKeys.clear();
    RValue parsed = Call("json_parse", {TestValue_String("{\"a\":[1],\"b\":2}"), filter});
    EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"0", "a", "b", ""}));
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    const RValue* b = DVObjectBase_FindMemberByName(parsed.obj, "b");
    ASSERT_NE(b, nullptr) << "a member the filter turned undefined stays";
    EXPECT_EQ(b->Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(DVObjectBase_FindMemberByName(parsed.obj, "a")->Kind(), VALUE_ARRAY);

    g_filterKeys.clear();
    RValue array;
    RValue_InitUndefined(&array);
    RValue_InitReal(Array_SlotForWrite(&array, 0), 3);
    EXPECT_EQ(Text(Call("json_stringify", {array, TestValue_Bool(false), filter})), "[3.0]");
    EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"", "0"})) << "stringify filters the parent first";
    RValue_Free(&array);
}

TEST_F(Json, DecodeBuildsNestedStructuresInnerFirst)
{
    RValue handle = Call("json_decode", {TestValue_String("{\"a\":{\"b\":[1,true]}}")});
    ASSERT_EQ(handle.kind, VALUE_REF);
    EXPECT_EQ(RefPayload_Type(handle.bits), REFTYPE_DS_MAP);
    EXPECT_EQ(RefPayload_Index(handle.bits), 1) << "the inner map took slot 0 first";
    CDS_Map* inner = Map(0);
    ASSERT_NE(inner, nullptr);
    RValue b = TestValue_String("b");
    const RValue& listHandle = inner->Find(&b)->value;
    EXPECT_EQ(listHandle.kind, VALUE_REAL | KIND_TAG_NESTED_LIST);
    CDS_List* list = List(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItem(1)->kind, VALUE_REAL) << "a boolean becomes a number";
    EXPECT_EQ(Text(Call("json_encode", {handle})), "{\"a\":{\"b\":[1.0,1.0]}}");
    DS_DestroyMapSlot(1);
    EXPECT_EQ(Map(0), nullptr);
    EXPECT_EQ(List(0), nullptr);
    RValue_Free(&b);
}

TEST_F(Json, DecodeWrapsWhatIsNotAnObjectUnderDefault)
{
    struct Case {
        RValue input;
        const char* encoded;
    } cases[] = {
        {TestValue_String("not json {"), "{\"default\":\"not json {\"}"},
        {TestValue_String("null"), "{\"default\":\"null\"}"},
        {TestValue_String(""), "{\"default\":\"\"}"},
        {Num(7), "{\"default\":7.0}"},
        {TestValue_String("[2]"), "{\"default\":[2.0]}"},
        {TestValue_String("{\"x\":\"@@infinity$$\"}"), "{\"x\":\"@@infinity$$\"}"},
    };
    for (Case& c : cases) {
        RValue handle = Call("json_decode", {c.input});
        EXPECT_EQ(Text(Call("json_encode", {handle})), c.encoded);
    }
    RValue handle = Call("json_decode", {TestValue_String("{\"x\":\"@@infinity$$\"}")});
    RValue x = TestValue_String("x");
    const RValue& inf = Map(RefPayload_Index(handle.bits))->Find(&x)->value;
    EXPECT_TRUE(std::isinf(inf.real));
    RValue_Free(&x);
}

TEST_F(Json, MapTextRoutines)
{
    const int32_t map = NewMap();
    char* text = nullptr;
    DS_MapToJSONText(map, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "{ }");
    DS_MapToJSONText(99, &text);
    EXPECT_STREQ(text, "{ }") << "a bad map leaves the text";
    std::free(text);
    EXPECT_EQ(DS_MapFromJSONText("[1]", -1), -1);
    EXPECT_EQ(DS_MapFromJSONText("{", -1), -1);
    EXPECT_EQ(DS_MapFromJSONText("{\"a\":1}", map), -1);
    EXPECT_EQ(Map(map)->Size(), 1);
    const int32_t made = DS_MapFromJSONText("{\"z\":[1]}", -1);
    ASSERT_GE(made, 0);
    EXPECT_EQ(Map(made)->Size(), 1);
}

// Object keys read from JSON are names only as long as some object has a member under them: a
// stream of documents whose keys are all new leaves the name table no bigger than one release
// pass lets it grow, while a kept document and a name code asked for keep theirs.
TEST_F(Json, ParsedKeysAreReleasedWithTheirObjects)
{
    const bool threadMode = GC_GetThreadMode();
    const int64_t frameTime = GC_GetTargetFrameTime();
    GC_SetThreadMode(false);
    GC_SetTargetFrameTime(1000000000);
    auto document = [](const std::string& prefix, int keys) {
        std::string text = "{";
        for (int i = 0; i < keys; ++i)
            text += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
        return text + "}";
    };
    const char* keptText = "{\"kept_doc_a\":1.0,\"kept_doc_b\":{\"kept_doc_c\":\"x\"}}";
    RValue kept = Parse(keptText);
    g_GlobalObject->AddValueByName("json_kept_document", &kept);
    RValue asked = Parse("{\"asked_for_by_code\":2}");
    ASSERT_EQ(asked.Kind(), VALUE_OBJECT);
    const int32_t askedId = Variable_FindSlotByName(nullptr, "asked_for_by_code");
    const int32_t before = Variable_CountNames();

    for (int round = 0; round < 12; ++round) {
        RValue parsed = Parse(document("stream" + std::to_string(round) + "_", 1000).c_str());
        ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
        const RValue* last =
            DVObjectBase_FindMemberByName(parsed.obj, ("stream" + std::to_string(round) + "_999").c_str());
        ASSERT_NE(last, nullptr) << round;
        EXPECT_EQ(last->real, 999);
        GC_CollectAll();
    }
    // Without release the table would hold 12000 more names; a pass runs at 4096 key names.
    EXPECT_LT(Variable_CountNames() - before, 4096 + 1000);
    // The kept document's keys still name its members (their ids were not handed out again).
    const std::string keptNow = Stringify(kept);
    EXPECT_NE(keptNow.find("\"kept_doc_a\":1.0"), std::string::npos) << keptNow;
    EXPECT_NE(keptNow.find("\"kept_doc_b\":{\"kept_doc_c\":\"x\"}"), std::string::npos) << keptNow;
    EXPECT_EQ(Variable_FindSlot(nullptr, "asked_for_by_code"), askedId);
    EXPECT_EQ(Variable_FindSlot(nullptr, "stream0_5"), -1);

    // json_decode keys live in the maps and add no names.
    const int32_t beforeDecode = Variable_CountNames();
    RValue handle = Call("json_decode", {TestValue_String(document("decoded_", 500).c_str())});
    EXPECT_EQ(Variable_CountNames(), beforeDecode);
    EXPECT_NE(Text(Call("json_encode", {handle})).find("\"decoded_499\":499.0"), std::string::npos);

    RValue undefined;
    RValue_InitUndefined(&undefined);
    g_GlobalObject->AddValueByName("json_kept_document", &undefined);
    GC_SetThreadMode(threadMode);
    GC_SetTargetFrameTime(frameTime);
}

} // namespace
