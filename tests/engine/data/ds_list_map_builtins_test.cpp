// The ds_list and ds_map builtins and the native list and map operations.
#include <gtest/gtest.h>

#include <string>

#include "data/ds_list_map_builtins.h"
#include "engine/data/ds_fixture.h"
#include "platform/console.h"
#include "script/array.h"
#include "script/string.h"
#include "support/builtin_call.h"

namespace {

std::string g_dsListMapConsole;

class DsBuiltins : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        g_dsListMapConsole.clear();
        Console_SetCallback([](const char* text) { g_dsListMapConsole += text; });
    }
    void TearDown() override
    {
        Console_SetCallback(nullptr);
        DsTest::TearDown();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(DsListMap_AddFunctions, name, std::move(args));
    }
    static RValue Str(const char* text) { return TestValue_String(text); }
    static RValue Undefined()
    {
        RValue v;
        RValue_InitUndefined(&v);
        return v;
    }
    // A list or map handle made by its create builtin.
    static RValue Create(const char* name, std::vector<RValue> args = {})
    {
        RValue handle = Call(name, std::move(args));
        EXPECT_EQ(handle.Kind(), VALUE_REF);
        return handle;
    }
};

TEST_F(DsBuiltins, CreateReturnsReferencesOfTheKind)
{
    RValue list = Create("ds_list_create"), map = Create("ds_map_create");
    EXPECT_EQ(RefPayload_Type(list.bits), REFTYPE_DS_LIST);
    EXPECT_EQ(RefPayload_Type(map.bits), REFTYPE_DS_MAP);
    EXPECT_EQ(RefPayload_Index(list.bits), 0);
    EXPECT_EQ(Map(0)->mask, 255);
    RValue sized = Create("ds_map_create", {Num(4)});
    EXPECT_EQ(Map(RefPayload_Index(sized.bits))->mask, 3);
    RValue refused = Create("ds_map_create", {Num(0)});
    EXPECT_EQ(Map(RefPayload_Index(refused.bits))->mask, 255) << "a count below 1 gives the default";
}

TEST_F(DsBuiltins, ListValuesComeBackWithoutFlags)
{
    RValue list = Create("ds_list_create");
    Call("ds_list_add", {list, Num(10), Num(20), Str("x")});
    EXPECT_EQ(Call("ds_list_size", {list}).real, 3.0);
    EXPECT_EQ(Call("ds_list_empty", {list}).real, 0.0);
    RValue marked = Call("ds_list_mark_as_map", {list, Num(0)});
    EXPECT_EQ(marked.kind, VALUE_REAL);
    EXPECT_EQ(marked.real, 10.0);
    RValue isMap = Call("ds_list_is_map", {list, Num(0)});
    EXPECT_EQ(isMap.Kind(), VALUE_BOOL);
    EXPECT_EQ(isMap.real, 1.0);
    EXPECT_EQ(Call("ds_list_is_list", {list, Num(0)}).real, 0.0);
    EXPECT_EQ(Call("ds_list_find_value", {list, Num(0)}).kind, VALUE_REAL) << "read back without the flag";
    Call("ds_list_mark_as_list", {list, Num(0)});
    EXPECT_EQ(List(0)->GetItem(0)->kind, VALUE_REAL | KIND_TAG_NESTED_MAP | KIND_TAG_NESTED_LIST)
        << "marking sets a bit and clears nothing";

    EXPECT_EQ(Call("ds_list_find_value", {list, Num(3)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_list_is_map", {list, Num(3)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_list_mark_as_map", {list, Num(-1)}).real, -1.0);
    EXPECT_EQ(Call("ds_list_size", {list}).real, 3.0);
    RValue text = Call("ds_list_find_value", {list, Num(2)});
    EXPECT_STREQ(RValue_StringText(&text), "x");
    RValue_Free(&text);
    EXPECT_EQ(Call("ds_list_find_index", {list, Num(20)}).real, 1.0);
}

TEST_F(DsBuiltins, ListSetWarnsOnANegativePositionAndExtendsPastTheEnd)
{
    RValue list = Create("ds_list_create");
    Call("ds_list_set", {list, Num(-1), Num(1)});
    EXPECT_NE(g_dsListMapConsole.find("LIST 0 index is negative (-1)"), std::string::npos) << g_dsListMapConsole;
    EXPECT_EQ(List(0)->Size(), 0);
    Call("ds_list_set", {list, Num(5), Num(1)});
    EXPECT_EQ(List(0)->Size(), 6);
    EXPECT_EQ(Call("ds_list_set_post", {list, Num(5), Num(2)}).real, 1.0);
    EXPECT_EQ(Call("ds_list_set_pre", {list, Num(5), Num(3)}).real, 3.0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("ds_list_set_post", {list, Num(-2), Num(1)});
              }),
              "DS_LIST index is negative (-2)\n");
}

TEST_F(DsBuiltins, ListEditsSortCopyAndClear)
{
    RValue list = Create("ds_list_create");
    Call("ds_list_add", {list, Num(3), Num(1), Num(2)});
    Call("ds_list_insert", {list, Num(0), Num(9)});
    Call("ds_list_replace", {list, Num(1), Num(4)});
    Call("ds_list_delete", {list, Num(3)});
    Call("ds_list_sort", {list, TestValue_Bool(true)});
    std::vector<double> items;
    for (int32_t i = 0; i < List(0)->Size(); ++i) items.push_back(List(0)->GetItem(i)->real);
    EXPECT_EQ(items, (std::vector<double>{1, 4, 9}));
    RValue copy = Create("ds_list_create");
    Call("ds_list_copy", {copy, list});
    EXPECT_EQ(List(1)->Size(), 3);
    Call("ds_list_clear", {list});
    EXPECT_EQ(List(0)->Size(), 0);
    Call("ds_list_destroy", {list});
    Call("ds_list_destroy", {list});
    EXPECT_EQ(List(0), nullptr) << "destroying a free slot in range does nothing";
}

TEST_F(DsBuiltins, BadHandlesRaiseTheInvalidReferenceError)
{
    RValue list = Create("ds_list_create");
    Call("ds_list_destroy", {list});
    EXPECT_NE(ScriptTest_RaisedBy([&] {
                  Call("ds_list_size", {list});
              }).find("argument 1 invalid reference to (ds_list) - requested 0 max is"),
              std::string::npos);
    EXPECT_NE(ScriptTest_RaisedBy([] {
                  Call("ds_map_destroy", {Num(-1)});
              }).find("argument 1 invalid reference to (ds_map) - requested -1 max is"),
              std::string::npos);
    RValue map = Create("ds_map_create");
    EXPECT_NE(ScriptTest_RaisedBy([&] { Call("ds_list_size", {map}); }).find("incorrect type"), std::string::npos);
}

TEST_F(DsBuiltins, MapAddReplaceSetAndFind)
{
    RValue map = Create("ds_map_create");
    EXPECT_EQ(Call("ds_map_add", {map, Str("k"), Num(1)}).real, 1.0);
    EXPECT_EQ(Call("ds_map_add", {map, Str("k"), Num(2)}).real, 0.0);
    EXPECT_EQ(Call("ds_map_find_value", {map, Str("k")}).real, 1.0);
    EXPECT_EQ(Call("ds_map_replace", {map, Str("k"), Num(3)}).real, 1.0);
    EXPECT_EQ(Call("ds_map_replace", {map, Str("j"), Num(3)}).real, 0.0);
    EXPECT_EQ(Call("ds_map_set_post", {map, Str("new"), Num(5)}).real, 5.0);
    EXPECT_EQ(Call("ds_map_set_post", {map, Str("new"), Num(6)}).real, 5.0);
    EXPECT_EQ(Call("ds_map_set_pre", {map, Str("new"), Num(7)}).real, 7.0);
    EXPECT_EQ(Call("ds_map_exists", {map, Str("new")}).real, 1.0);
    Call("ds_map_delete", {map, Str("new")});
    EXPECT_EQ(Call("ds_map_exists", {map, Str("new")}).real, 0.0);
    EXPECT_EQ(Call("ds_map_find_value", {map, Str("none")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_map_size", {map}).real, 2.0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("ds_map_set", {map, TestValue_Kind(VALUE_NULL), Num(1)});
              }),
              "Illegal key type for ds_map");
}

TEST_F(DsBuiltins, MapIterationBuiltinsHandBackKeys)
{
    RValue map = Create("ds_map_create", {Num(1)});
    for (double k : {5.0, 6.0, 7.0}) Call("ds_map_add", {map, Num(k), Num(k * 10)});
    EXPECT_EQ(Call("ds_map_find_first", {map}).real, 5.0);
    EXPECT_EQ(Call("ds_map_find_last", {map}).real, 7.0);
    EXPECT_EQ(Call("ds_map_find_next", {map, Num(5)}).real, 6.0);
    EXPECT_EQ(Call("ds_map_find_previous", {map, Num(6)}).real, 5.0);
    EXPECT_EQ(Call("ds_map_find_next", {map, Num(7)}).Kind(), VALUE_UNDEFINED);
    RValue empty = Create("ds_map_create");
    EXPECT_EQ(Call("ds_map_find_first", {empty}).Kind(), VALUE_UNDEFINED);
}

TEST_F(DsBuiltins, NestedFlagsComeFromTheAddAndReplaceBuiltins)
{
    RValue map = Create("ds_map_create"), inner = Create("ds_map_create"), list = Create("ds_list_create");
    RValue flaggedArg = list;
    flaggedArg.kind |= 0x10000000u | KIND_TAG_NESTED_MAP;
    EXPECT_EQ(Call("ds_map_add_list", {map, Str("l"), flaggedArg}).real, 1.0);
    EXPECT_EQ(Call("ds_map_add_map", {map, Str("m"), inner}).real, 1.0);
    CDS_Map* m = Map(0);
    RValue l = Str("l"), mk = Str("m");
    EXPECT_EQ(m->Find(&l)->value.kind, VALUE_REF | KIND_TAG_NESTED_LIST) << "bits 28-31 cleared, then bit 30";
    EXPECT_EQ(m->Find(&mk)->value.kind, VALUE_REF | KIND_TAG_NESTED_MAP);
    EXPECT_EQ(inner.kind, VALUE_REF) << "the caller's value keeps no flag";
    EXPECT_EQ(Call("ds_map_is_list", {map, Str("l")}).real, 1.0);
    EXPECT_EQ(Call("ds_map_is_map", {map, Str("m")}).real, 1.0);
    EXPECT_EQ(Call("ds_map_is_map", {map, Str("none")}).Kind(), VALUE_UNDEFINED);

    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("ds_map_replace_map", {map, Str("m"), map});
              }),
              "Unable to use same map for replace");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("ds_map_replace_map", {map, Str("m"), Num(9)});
              }),
              "Invalid map index for value");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("ds_map_replace_list", {map, Str("l"), Num(9)});
              }),
              "Invalid list index for value");
    RValue other = Create("ds_list_create");
    EXPECT_EQ(Call("ds_map_replace_list", {map, Str("l"), other}).real, 1.0);
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Map(1), nullptr) << "the nested map goes with its holder";
    EXPECT_EQ(List(1), nullptr) << "the replacing list goes with its holder";
    EXPECT_NE(List(0), nullptr) << "the replaced list was only released";
    RValue_Free(&l);
    RValue_Free(&mk);
}

TEST_F(DsBuiltins, MapDestroyWarnsForAFreeSlot)
{
    RValue map = Create("ds_map_create");
    Call("ds_map_destroy", {map});
    EXPECT_EQ(g_dsListMapConsole, "");
    Call("ds_map_destroy", {map});
    EXPECT_NE(g_dsListMapConsole.find("ds_map_destroy::Attempting to destroy a dsmap that is already null at index 0"),
              std::string::npos)
        << g_dsListMapConsole;
}

TEST_F(DsBuiltins, KeysAndValuesToArray)
{
    RValue map = Create("ds_map_create", {Num(1)});
    RValue none = Call("ds_map_keys_to_array", {map});
    ASSERT_EQ(none.Kind(), VALUE_ARRAY);
    EXPECT_EQ(none.arr->Length(), 0);
    RValue_Free(&none);
    Call("ds_map_add", {map, Str("a"), Num(1)});
    Call("ds_map_add", {map, Str("b"), Num(2)});
    RValue given;
    RValue_InitUndefined(&given);
    for (int32_t i = 0; i < 3; ++i) RValue_InitReal(Array_SlotForWrite(&given, i), 100 + i);
    RValue values = Call("ds_map_values_to_array", {map, given});
    ASSERT_EQ(values.Kind(), VALUE_ARRAY);
    ASSERT_EQ(values.arr->Length(), 5);
    EXPECT_EQ(values.arr->ElementAt(0)->real, 100.0);
    EXPECT_EQ(values.arr->ElementAt(3)->real, 1.0);
    EXPECT_EQ(values.arr->ElementAt(4)->real, 2.0);
    RValue keys = Call("ds_map_keys_to_array", {map});
    EXPECT_STREQ(RValue_StringText(keys.arr->ElementAt(0)), "a");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("ds_map_keys_to_array", {map, Num(1)}); }), "expected array got number\n");
    RValue_Free(&values);
    RValue_Free(&keys);
    RValue_Free(&given);
}

TEST_F(DsBuiltins, MapCopyClearAndEmpty)
{
    RValue a = Create("ds_map_create"), b = Create("ds_map_create");
    Call("ds_map_set", {a, Str("x"), Num(1)});
    Call("ds_map_copy", {b, a});
    Call("ds_map_copy", {a, a});
    EXPECT_EQ(Call("ds_map_size", {a}).real, 1.0);
    EXPECT_EQ(Call("ds_map_find_value", {b, Str("x")}).real, 1.0);
    Call("ds_map_clear", {a});
    EXPECT_EQ(Call("ds_map_empty", {a}).real, 1.0);
}

TEST_F(DsBuiltins, DirectMapAddAndNativeOperations)
{
    const int32_t map = CreateDsMap(0);
    RValue key = Str("k"), value = Num(4);
    EXPECT_TRUE(DS_MapAdd(map, &key, &value));
    EXPECT_FALSE(DS_MapAdd(map, &key, &value));
    EXPECT_EQ(ScriptTest_RaisedBy([&] { DS_MapAdd(5, &key, &value); }), "Data structure with index 5, does not exist");
    RValue_Free(&key);

    EXPECT_TRUE(DsMapAddString(map, "s", "text"));
    EXPECT_FALSE(DsMapAddString(map, "s", "again"));
    EXPECT_TRUE(DsMapAddNumber(map, "n", 2.5));
    EXPECT_TRUE(DsMapAddInt64(map, "i", int64_t(1) << 40));
    EXPECT_FALSE(DsMapAddNumber(map + 1, "n", 1));
    RValue i = Str("i");
    EXPECT_EQ(DS_GetMap(map)->Find(&i)->value.kind, VALUE_INT64);
    RValue_Free(&i);

    const int32_t list = DsListNew();
    DsListAppendInt64(list, 7);
    DsListAppendMap(list, 7);
    RValue handle = Num(list);
    EXPECT_EQ(Call("ds_list_is_map", {handle, Num(1)}).real, 1.0);
    DsMapAddListHandle(map, "list", list);
    RValue l = Str("list");
    EXPECT_EQ(DS_GetMap(map)->Find(&l)->value.kind, VALUE_REAL | KIND_TAG_NESTED_LIST);
    RValue_Free(&l);
    EXPECT_NE(ScriptTest_RaisedBy([] { DsMapAddListHandle(0, "bad", 99); }).find("invalid reference to (ds_list)"),
              std::string::npos);
    DsMapClearAll(map);
    EXPECT_EQ(DS_GetMap(map)->Size(), 0);
    EXPECT_EQ(List(list), nullptr) << "the flagged list went with the clear";
}

} // namespace
