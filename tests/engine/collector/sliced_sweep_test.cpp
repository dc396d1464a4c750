// A cycle whose candidate scan and sweep run over several steps: what scripts
// do between the slices (allocate, read weak references, make a lost object
// reachable again, force a collection) must see what a one-step sweep shows.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/clock.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

class SteppingClock final : public ClockSource {
public:
    int64_t NowMicros() override { return now.fetch_add(5); }
    void WaitMicros(int64_t micros) override { now.fetch_add(micros); }
    std::atomic<int64_t> now{1000000};
};

DVObjectBase* SlicedSweepNewStruct()
{
    return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
}
bool SlicedSweepFreed(const DVObjectBase* object) { return object->tableIndex < 0; }

void SlicedSweepDrop(DVObjectBase* container, const char* name)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    container->AddValueByName(name, &undefined);
}

int g_slicedSweepDisposeCalls = 0;
RValue* CountDispose(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_slicedSweepDisposeCalls;
    return result;
}

class SlicedSweep : public ::testing::Test {
protected:
    static constexpr int kGarbage = 10000; // more than one scan slice of the table

    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        g_DisposeLookupEnabled = true;
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
        holder = SlicedSweepNewStruct();
        g_GlobalObject->AddObjectByName("sliced_holder", holder);
        // Young collections let the allocation pace of earlier tests die down.
        for (int i = 0; i < 400; ++i) GC_Step(0);
        for (int i = 0; i < kGarbage; ++i) garbage.push_back(SlicedSweepNewStruct());
        weak = new CWeakRef();
        weak->SetTarget(garbage.front()); // the lowest slot: swept last
        holder->AddObjectByName("weak", weak);
        Timing_SetClockSource(&clock);
        GC_SetTargetFrameTime(0);
    }

    void TearDown() override
    {
        GC_SetTargetFrameTime(1000000000);
        Timing_SetClockSource(nullptr);
        SlicedSweepDrop(g_GlobalObject, "sliced_holder");
        GC_CollectAll();
        GC_CollectAll();
    }

    // Steps until the sweep has committed but not reached the weak
    // reference's target yet.
    void StepIntoTheSweep()
    {
        for (int i = 0; i < 100 && !GC_IsDoomed(garbage.front()); ++i) GC_Step(-1);
        ASSERT_TRUE(GC_IsDoomed(garbage.front()));
        ASSERT_FALSE(SlicedSweepFreed(garbage.front()));
        ASSERT_EQ(GC_GetState(), 1);
    }

    void StepToTheEnd()
    {
        GC_Step(-1);
        for (int i = 0; i < 1000 && GC_GetState() != 0; ++i) GC_Step(-1);
        ASSERT_EQ(GC_GetState(), 0);
    }

    static void ExpectEveryIndexTrue()
    {
        for (int32_t slot = 0; slot < g_GCObjectTable.Size(); ++slot)
            if (g_GCObjectTable.IsOccupied(slot)) {
                ASSERT_EQ(g_GCObjectTable.At(slot)->tableIndex, slot);
            }
    }

    DVObjectBase* holder = nullptr;
    CWeakRef* weak = nullptr;
    std::vector<DVObjectBase*> garbage;
    SteppingClock clock;
};

TEST_F(SlicedSweep, WeakReferencesGoAtTheCommitAndAllocationsBetweenSlicesSurvive)
{
    StepIntoTheSweep();
    // Already gone for scripts, though its slice has not come yet.
    EXPECT_EQ(weak->LiveTarget(), nullptr);
    RValue read;
    RValue_InitUnset(&read);
    WeakRef_GetRef(read, reinterpret_cast<CInstance*>(static_cast<DVObjectBase*>(weak)), nullptr, 0, nullptr);
    EXPECT_EQ(read.Kind(), VALUE_UNDEFINED);

    // Made between slices, possibly in a slot the sweep just emptied.
    DVObjectBase* kept = SlicedSweepNewStruct();
    holder->AddObjectByName("kept", kept);
    DVObjectBase* lost = SlicedSweepNewStruct();
    StepToTheEnd();

    // The two allocations may have reused structs the sweep had already freed.
    for (DVObjectBase* object : garbage) ASSERT_TRUE(SlicedSweepFreed(object) || object == kept || object == lost);
    EXPECT_EQ(weak->target, nullptr);
    EXPECT_FALSE(SlicedSweepFreed(kept));
    EXPECT_FALSE(SlicedSweepFreed(lost)); // made during the cycle
    EXPECT_GE(GC_GetStatistics().objectsCollected, kGarbage);
    ExpectEveryIndexTrue();

    GC_SetTargetFrameTime(1000000000);
    GC_RequestCollection();
    GC_Step(-1);
    EXPECT_TRUE(SlicedSweepFreed(lost));
    EXPECT_FALSE(SlicedSweepFreed(kept));
}

TEST_F(SlicedSweep, ObjectReachedAgainThroughAWeakReferenceBeforeTheCommitSurvives)
{
    DVObjectBase* back = garbage.front();
    DVObjectBase* child = garbage[kGarbage / 2];
    back->AddObjectByName("child", child);

    GC_Step(-1); // tracing, and the scan of the table's first slices
    GC_Step(-1);
    ASSERT_EQ(GC_GetState(), 1);
    ASSERT_FALSE(GC_IsDoomed(back));
    // A script reads the weak reference and stores what it got.
    DVObjectBase* read = weak->LiveTarget();
    ASSERT_EQ(read, back);
    holder->AddObjectByName("back", read);
    StepToTheEnd();

    EXPECT_FALSE(SlicedSweepFreed(back));
    EXPECT_FALSE(SlicedSweepFreed(child));
    EXPECT_EQ(weak->target, back);
    EXPECT_TRUE(SlicedSweepFreed(garbage[1]));
    EXPECT_TRUE(SlicedSweepFreed(garbage.back()));
    ExpectEveryIndexTrue();
}

TEST_F(SlicedSweep, ForcedCollectionFinishesTheCommittedSweepFirst)
{
    // With the thread, what the first slices swept waits for the end of the sweep.
    GC_SetThreadMode(true);
    GC_StartThread();
    const int32_t recycled = DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT);
    StepIntoTheSweep();
    DVObjectBase* late = SlicedSweepNewStruct();
    GC_RequestCollection();
    GC_Step(-1);
    EXPECT_EQ(GC_GetState(), 0);
    for (DVObjectBase* object : garbage) ASSERT_TRUE(SlicedSweepFreed(object));
    EXPECT_TRUE(SlicedSweepFreed(late)); // the forced collection that followed took it
    EXPECT_EQ(weak->target, nullptr);
    EXPECT_FALSE(SlicedSweepFreed(holder));
    ExpectEveryIndexTrue();
    GC_CollectAll();
    GC_StopThread();
    GC_SetThreadMode(false);
    EXPECT_GE(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), recycled + kGarbage);
}

TEST_F(SlicedSweep, DisposeMethodFoundInAnyScanSliceStopsTheWholeSweep)
{
    g_slicedSweepDisposeCalls = 0;
    DVObjectBase* disposable = garbage.back(); // the highest slot: a later scan slice
    RValue method;
    Method_Create(&method, &CountDispose, nullptr);
    ASSERT_NE(disposable->AddValue(Variable_FindSlotByName(disposable, "@@Dispose@@"), &method), nullptr);
    StepToTheEnd();

    EXPECT_EQ(g_slicedSweepDisposeCalls, 1);
    for (DVObjectBase* object : garbage) ASSERT_FALSE(SlicedSweepFreed(object));
    EXPECT_EQ(weak->LiveTarget(), garbage.front());

    StepToTheEnd(); // the next cycle frees them all, without a second call
    EXPECT_EQ(g_slicedSweepDisposeCalls, 1);
    EXPECT_TRUE(SlicedSweepFreed(disposable));
    EXPECT_TRUE(SlicedSweepFreed(garbage.front()));
    EXPECT_EQ(weak->target, nullptr);
}

} // namespace
