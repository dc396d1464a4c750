// Values inside structures: nested destruction through flags (cycles included) and what
// the collector sees through a structure's proxy.
#include <gtest/gtest.h>

#include "engine/data/ds_fixture.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/string.h"

namespace {

class DsElements : public DsTest {};

bool MapLive(int32_t index) { return DS_GetTable(DS_TYPE_MAP)->At(index) != nullptr; }
bool ListLive(int32_t index) { return DS_GetTable(DS_TYPE_LIST)->At(index) != nullptr; }

void MapSet(int32_t map, const char* key, RValue value)
{
    RValue k;
    RValue_InitStringCopy(&k, key);
    DS_GetMap(map)->Set(&k, &value);
    RValue_Free(&k);
}

TEST_F(DsElements, ClearingFollowsFlaggedHandlesOnly)
{
    const int32_t holder = NewMap(), nested = NewMap(), plain = NewMap();
    MapSet(holder, "nested", Flagged(nested, KIND_TAG_NESTED_MAP));
    MapSet(holder, "plain", Num(plain));
    Map(holder)->Clear();
    EXPECT_FALSE(MapLive(nested));
    EXPECT_TRUE(MapLive(plain)) << "a number equal to a live handle is left alone";
    EXPECT_TRUE(MapLive(holder)) << "clearing keeps the map itself";
    EXPECT_EQ(Map(holder)->Size(), 0);
}

TEST_F(DsElements, BitThirtyNamesAListAndBitThirtyOneAMap)
{
    const int32_t list = NewList(), nestedList = NewList(), map = NewMap();
    ASSERT_EQ(nestedList, map + 1) << "list slot 1 and map slot 0 differ";
    RValue asList = Flagged(nestedList, KIND_TAG_NESTED_LIST);
    RValue asMap = Flagged(map, KIND_TAG_NESTED_MAP);
    List(list)->Add(&asList);
    List(list)->Add(&asMap);
    DS_DestroyListSlot(list);
    EXPECT_FALSE(ListLive(nestedList));
    EXPECT_FALSE(MapLive(map));
}

TEST_F(DsElements, TheSameNestedHandleTwiceIsDestroyedOnce)
{
    const int32_t list = NewList(), map = NewMap();
    RValue flagged = Flagged(map, KIND_TAG_NESTED_MAP);
    List(list)->Add(&flagged);
    List(list)->Add(&flagged);
    List(list)->Clear(); // under ASan a second destruction would be a use after free
    EXPECT_FALSE(MapLive(map));
    EXPECT_EQ(List(list)->Size(), 0);
}

TEST_F(DsElements, FlagCyclesDestroyEachStructureOnce)
{
    struct Case {
        const char* shape;
        bool mapHoldsItself, mapListPair, mapMapPair;
    } cases[] = {
        {"a map holding its own handle", true, false, false},
        {"a list and a map holding each other", false, true, false},
        {"two maps holding each other", false, false, true},
    };
    for (const Case& c : cases) {
        DS_DestroyAll();
        const int32_t a = NewMap(), b = NewMap(), list = NewList();
        if (c.mapHoldsItself) MapSet(a, "self", Flagged(a, KIND_TAG_NESTED_MAP));
        if (c.mapMapPair) {
            MapSet(a, "b", Flagged(b, KIND_TAG_NESTED_MAP));
            MapSet(b, "a", Flagged(a, KIND_TAG_NESTED_MAP));
        }
        if (c.mapListPair) {
            MapSet(a, "list", Flagged(list, KIND_TAG_NESTED_LIST));
            RValue back = Flagged(a, KIND_TAG_NESTED_MAP);
            List(list)->Add(&back);
        }
        EXPECT_TRUE(DS_DestroyMapSlot(a)) << c.shape;
        EXPECT_FALSE(MapLive(a)) << c.shape;
        EXPECT_EQ(MapLive(b), !c.mapMapPair) << c.shape;
        EXPECT_EQ(ListLive(list), !c.mapListPair) << c.shape;
    }
}

TEST_F(DsElements, ClearingAMapInACycleKeepsItAndDestroysTheOther)
{
    const int32_t a = NewMap(), b = NewMap();
    MapSet(a, "b", Flagged(b, KIND_TAG_NESTED_MAP));
    MapSet(b, "a", Flagged(a, KIND_TAG_NESTED_MAP));
    Map(a)->Clear();
    EXPECT_TRUE(MapLive(a));
    EXPECT_FALSE(MapLive(b));
    // The stamp is back: a flag naming a can destroy it later.
    const int32_t list = NewList();
    RValue flagged = Flagged(a, KIND_TAG_NESTED_MAP);
    List(list)->Add(&flagged);
    DS_DestroyListSlot(list);
    EXPECT_FALSE(MapLive(a));
}

TEST_F(DsElements, AFlaggedValueThatNamesNothingIsOnlyReleased)
{
    const int32_t list = NewList(), map = NewMap();
    RValue text;
    RValue_InitStringCopy(&text, "not a number");
    text.kind |= KIND_TAG_NESTED_MAP;
    RValue outOfRange = Flagged(999, KIND_TAG_NESTED_LIST);
    List(list)->Add(&text);
    List(list)->Add(&outOfRange);
    text.kind &= KIND_MASK;
    RValue_Free(&text);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { DS_DestroyListSlot(list); }), "");
    EXPECT_TRUE(MapLive(map));
}

class DsCollector : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        ScriptTest_StartGlobalObject();
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
    }
    void TearDown() override
    {
        DsTest::TearDown();
        GC_CollectAll();
    }
    static void FullCollection()
    {
        GC_RequestCollection();
        GC_Step(-1);
    }
    static bool Freed(const DVObjectBase* object) { return object->tableIndex < 0; }
};

TEST_F(DsCollector, AListKeepsAStructAliveUntilCleared)
{
    CDS_List* list = List(NewList());
    EXPECT_EQ(list->proxy, nullptr);
    RValue number = Num(1);
    list->Add(&number);
    EXPECT_EQ(list->proxy, nullptr) << "only collected kinds need a proxy";
    DVObjectBase* object = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue value;
    RValue_InitObject(&value, object);
    list->Add(&value);
    ASSERT_NE(list->proxy, nullptr);
    EXPECT_EQ(list->proxy->kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(list->proxy->dsKind, DS_TYPE_LIST);
    FullCollection();
    EXPECT_FALSE(Freed(object));
    DS_GCProxy* proxy = list->proxy;
    list->Clear();
    EXPECT_EQ(list->proxy, nullptr);
    EXPECT_EQ(proxy->dsKind, -1);
    FullCollection();
    EXPECT_TRUE(Freed(object));
}

TEST_F(DsCollector, AMapKeepsStructKeysAndValuesAlive)
{
    CDS_Map* map = Map(NewMap());
    DVObjectBase* key = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* value = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue k, v;
    RValue_InitObject(&k, key);
    RValue_InitObject(&v, value);
    map->Add(&k, &v);
    FullCollection();
    EXPECT_FALSE(Freed(key));
    EXPECT_FALSE(Freed(value));
    map->Delete(&k);
    FullCollection();
    EXPECT_TRUE(Freed(key));
    EXPECT_TRUE(Freed(value));
}

} // namespace
