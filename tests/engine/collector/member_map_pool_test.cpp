// Emptied member maps go back to a pool, and the next object that needs a map
// takes one from there. A reused map must come back empty, a grown map must
// not come back, and the maps the collector thread empties must reach the
// pool on the main thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "script/gc.h"
#include "script/hashmap.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

DVObjectBase* NewStruct() { return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT); }

int32_t Slot(const char* name) { return Variable_FindSlotByName(nullptr, name); }

class MemberMapPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
        MemberMap_FreePooled();
    }
    void TearDown() override
    {
        GC_CollectAll();
        GC_SetTargetFrameTime(100);
    }

    // Releases an unreachable struct the way a sweep without the thread does.
    static void Release(DVObjectBase* object)
    {
        GC_ForgetObject(object);
        GC_ReleaseObject(object, false);
    }
};

TEST_F(MemberMapPool, ReleasedStructGivesItsEmptiedMapToTheNextObjectThatNeedsOne)
{
    const int32_t a = Slot("pool_a"), b = Slot("pool_b"), c = Slot("pool_c");
    DVObjectBase* first = NewStruct();
    first->AddReal(a, 1.0);
    first->AddString(b, "text");
    CVarHashMap* map = first->members;
    ASSERT_NE(map, nullptr);
    Release(first);
    EXPECT_EQ(first->members, nullptr);
    EXPECT_EQ(MemberMap_PooledCount(), 1);

    DVObjectBase* second = NewStruct();
    EXPECT_EQ(second->members, nullptr); // no map until a member is added
    second->AddReal(c, 3.0);
    EXPECT_EQ(second->members, map);
    EXPECT_EQ(MemberMap_PooledCount(), 0);
    EXPECT_EQ(second->members->count, 1);
    EXPECT_EQ(second->FindOwnSlot(a), nullptr);
    EXPECT_EQ(second->FindOwnSlot(b), nullptr);
    ASSERT_NE(second->FindOwnSlot(c), nullptr);
    EXPECT_EQ(second->FindOwnSlot(c)->real, 3.0);
    // The reused map grows like a new one.
    for (int32_t i = 0; i < 20; ++i) second->AddReal(Slot(("pool_n" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(second->members->count, 21);
    EXPECT_EQ(second->FindOwnSlot(c)->real, 3.0);
    Release(second);
}

TEST_F(MemberMapPool, GrownMapIsDeletedNotPooled)
{
    DVObjectBase* object = NewStruct();
    for (int32_t i = 0; i < 20; ++i) object->AddReal(Slot(("pool_g" + std::to_string(i)).c_str()), i);
    ASSERT_GT(object->members->capacity, CVarHashMap::DefaultCapacity);
    Release(object);
    EXPECT_EQ(object->members, nullptr);
    EXPECT_EQ(MemberMap_PooledCount(), 0);
}

TEST_F(MemberMapPool, MapFreedOffTheMainThreadBypassesThePool)
{
    DVObjectBase* object = NewStruct();
    object->AddReal(Slot("pool_a"), 1.0);
    CVarHashMap* map = object->members;
    GC_ForgetObject(object);
    GC_UnregisterObject(object);
    std::thread([map] { MemberMap_Discard(map); }).join();
    object->members = nullptr;
    EXPECT_EQ(MemberMap_PooledCount(), 0);
    delete object;
}

TEST_F(MemberMapPool, MapsTheCollectorThreadEmptiedReachThePool)
{
    constexpr int kGarbage = 200;
    const int32_t a = Slot("pool_a"), b = Slot("pool_b");
    GC_SetThreadMode(true);
    GC_StartThread();
    std::vector<DVObjectBase*> garbage;
    for (int i = 0; i < kGarbage; ++i) {
        DVObjectBase* object = NewStruct();
        object->AddReal(a, i);
        garbage.push_back(object);
    }
    // Unforced steps hand what they sweep to the thread.
    for (int i = 0; i < 50 && garbage.back()->tableIndex >= 0; ++i) GC_Step(-1);
    for (DVObjectBase* object : garbage) ASSERT_LT(object->tableIndex, 0);
    GC_StopThread(); // waits for the thread, then the main thread's release
    GC_SetThreadMode(false);
    EXPECT_GE(MemberMap_PooledCount(), kGarbage);
    for (int i = 0; i < kGarbage; ++i) {
        DVObjectBase* object = NewStruct();
        object->AddReal(b, i);
        ASSERT_EQ(object->members->count, 1) << i;
        ASSERT_EQ(object->FindOwnSlot(a), nullptr) << i;
    }
}

TEST_F(MemberMapPool, MapsPastThePoolsLimitGoBackToTheThreadToBeDeleted)
{
    // A full pool: the main thread releases more live structs at once than it holds.
    const int32_t a = Slot("pool_a");
    std::vector<DVObjectBase*> filler;
    const int32_t room = MemberMap_PoolRoom();
    for (int32_t i = 0; i < room + 16; ++i) {
        DVObjectBase* object = NewStruct();
        object->AddReal(a, 1);
        filler.push_back(object);
    }
    for (DVObjectBase* f : filler) Release(f);
    const int32_t full = MemberMap_PooledCount();
    ASSERT_EQ(MemberMap_PoolRoom(), 0);
    // The thread empties the maps of a sweep; the pool takes none of them:
    // they go back to the thread, which deletes them (or its stop does).
    constexpr int kGarbage = 200;
    GC_SetThreadMode(true);
    for (int round = 0; round < 2; ++round) {
        GC_StartThread();
        std::vector<DVObjectBase*> garbage;
        for (int i = 0; i < kGarbage; ++i) {
            DVObjectBase* object = NewStruct();
            object->AddReal(a, i);
            garbage.push_back(object);
        }
        for (int i = 0; i < 50 && garbage.back()->tableIndex >= 0; ++i) GC_Step(-1);
        for (DVObjectBase* object : garbage) ASSERT_LT(object->tableIndex, 0) << "round " << round;
        GC_StopThread();
        EXPECT_EQ(MemberMap_PooledCount(), full) << "round " << round;
    }
    GC_SetThreadMode(false);
    EXPECT_EQ(MemberMap_PooledCount(), full);
    // Pooled maps still come back empty.
    DVObjectBase* object = NewStruct();
    object->AddReal(a, 5);
    EXPECT_EQ(object->members->count, 1);
}

} // namespace
