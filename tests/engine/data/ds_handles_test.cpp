// Handle tables: slot reuse and growth, ds_exists, the precision and the census.
#include <gtest/gtest.h>

#include "engine/data/ds_fixture.h"
#include "platform/threads.h"
#include "script/text_format.h"
#include "support/builtin_call.h"

namespace {

class DsHandles : public DsTest {};

RValue Ref(int32_t code, int32_t index)
{
    RValue v;
    RValue_InitRef(&v, code, uint32_t(index));
    return v;
}

TEST_F(DsHandles, TheLowestFreeSlotIsReusedAndTheUsedLengthStays)
{
    EXPECT_EQ(NewList(), 0);
    EXPECT_EQ(NewList(), 1);
    EXPECT_EQ(NewList(), 2);
    EXPECT_TRUE(DS_DestroyListSlot(1));
    EXPECT_FALSE(DS_DestroyListSlot(1)) << "a free slot stays free";
    EXPECT_EQ(NewList(), 1);
    int32_t last = 0, length = 0;
    EXPECT_EQ(DS_CountLists(&last, &length), 3);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(length, DS_GetTable(DS_TYPE_LIST)->used);
}

TEST_F(DsHandles, TablesGrowSixteenSlotsAtATime)
{
    DS_Table* table = DS_GetTable(DS_TYPE_MAP);
    while (table->used < table->capacity || table->capacity == 0) NewMap(1);
    const int32_t capacity = table->capacity;
    EXPECT_EQ(capacity % 16, 0);
    EXPECT_EQ(NewMap(1), capacity);
    EXPECT_EQ(table->capacity, capacity + 16);
    for (int32_t i = table->used; i < table->capacity; ++i) EXPECT_EQ(table->slots[i], nullptr);
}

TEST_F(DsHandles, ExistsChecksKindReferenceTypeAndSlot)
{
    ASSERT_EQ(NewMap(), 0);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    struct Case {
        RValue value;
        int32_t type;
        bool exists;
        const char* why;
    } cases[] = {
        {Ref(REFTYPE_DS_MAP, 0), DS_TYPE_MAP, true, "a live map's handle"},
        {Ref(REFTYPE_DS_MAP, 0), DS_TYPE_LIST, false, "a map reference asked as a list"},
        {Num(0), DS_TYPE_LIST, false, "list slot 0 is free"},
        {Num(0), DS_TYPE_MAP, true, "a plain number names a slot"},
        {Ref(REFTYPE_DS_GRID, 0), DS_TYPE_MAP, false, "another kind's reference"},
        {Ref(REFTYPE_SPRITE, 0), DS_TYPE_MAP, false, "another group's reference"},
        {undefined, DS_TYPE_MAP, false, "undefined"},
        {Num(-1), DS_TYPE_MAP, false, "a negative index"},
        {Num(0), 7, false, "no such kind"},
    };
    for (Case& c : cases) {
        RValue result = TestBuiltins_Call(DsHandles_AddFunctions, "ds_exists", {c.value, Num(c.type)});
        EXPECT_EQ(result.Kind(), VALUE_BOOL) << c.why;
        EXPECT_EQ(result.real != 0.0, c.exists) << c.why;
    }
    NewList();
    RValue zero = Num(0);
    EXPECT_TRUE(DS_Exists(&zero, DS_TYPE_LIST)) << "a number names list slot 0 whatever was meant";
}

TEST_F(DsHandles, ReferenceChecksAskTheTables)
{
    TestBuiltins_Native(DsHandles_AddFunctions, "ds_exists");
    const int32_t map = NewMap();
    EXPECT_TRUE(Ref_IsValid(REFTYPE_DS_MAP, map));
    EXPECT_FALSE(Ref_IsValid(REFTYPE_DS_LIST, map));
    DS_DestroyMapSlot(map);
    EXPECT_FALSE(Ref_IsValid(REFTYPE_DS_MAP, map));
}

TEST_F(DsHandles, PrecisionIsTheAbsoluteValue)
{
    RValue result = TestBuiltins_Call(DsHandles_AddFunctions, "ds_set_precision", {Num(-0.5)});
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(DS_GetPrecision(), 0.5);
    CDS_List* list = List(NewList());
    RValue one = Num(1), near = Num(1.4);
    list->Add(&one);
    EXPECT_EQ(list->FindIndex(&near), 0);
    CDS_Map* map = Map(NewMap());
    map->Add(&one, &one);
    EXPECT_FALSE(map->Exists(&near)) << "a map key must match by hash first";
}

TEST_F(DsHandles, GetListRaisesForAFreeSlot)
{
    const int32_t list = NewList();
    EXPECT_EQ(DS_GetList(list), List(list));
    DS_DestroyListSlot(list);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { DS_GetList(list); }), "Data structure with index does not exist.");
    EXPECT_EQ(ScriptTest_RaisedBy([] { DS_GetList(-1); }), "Data structure with index does not exist.");
}

TEST_F(DsHandles, DestroyAllEmptiesEveryTableAndResetsAsyncLoad)
{
    static int32_t asyncLoad = 0;
    DS_SetDestroyAllHook([] { asyncLoad = -1; });
    const int32_t a = NewList(), b = NewMap(), c = NewMap();
    asyncLoad = c;
    DS_DestroyAll();
    DS_SetDestroyAllHook(nullptr);
    EXPECT_EQ(asyncLoad, -1);
    for (auto [type, index] : {std::pair{DS_TYPE_LIST, a}, {DS_TYPE_MAP, b}, {DS_TYPE_MAP, c}}) {
        RValue handle = Num(index);
        EXPECT_FALSE(DS_Exists(&handle, type));
    }
    int32_t last = 0;
    EXPECT_EQ(DS_CountMaps(&last, nullptr), 0);
    EXPECT_EQ(last, -1);
}

TEST_F(DsHandles, DsMutexIsRecursiveAndMadeOnceAcrossThreads)
{
    struct Run {
        static void Body(void*)
        {
            for (int i = 0; i < 1000; ++i) {
                DsMutexLock outer;
                DsMutexLock inner;
            }
        }
    };
    Thread threads[4];
    for (Thread& t : threads) t.Start("ds", Run::Body, nullptr);
    for (Thread& t : threads) t.Join();
    DsMutexLock outer;
    DsMutexLock inner;
    SUCCEED();
}

} // namespace
