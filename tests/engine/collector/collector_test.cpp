// The collector sweeps every object of the process, so its tests run in an
// executable of their own with a global object set up as at start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/threads.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

class CollectorSteppingClock final : public ClockSource {
public:
    int64_t NowMicros() override { return now.fetch_add(tick); }
    void WaitMicros(int64_t micros) override { now.fetch_add(micros); }
    std::atomic<int64_t> now{1000000};
    int64_t tick = 0;
};

DVObjectBase* CollectorNewStruct()
{
    return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
}

void Store(DVObjectBase* container, const char* name, DVObjectBase* object)
{
    container->AddObjectByName(name, object);
}

void Drop(DVObjectBase* container, const char* name)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    container->AddValueByName(name, &undefined);
}

bool Freed(const DVObjectBase* object) { return object->tableIndex < 0; }

void FullCollection()
{
    GC_RequestCollection();
    GC_Step(-1);
}

class Collector : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScriptTest_StartGlobalObject();
        g_DisposeLookupEnabled = true;
    }

    void SetUp() override
    {
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
        holder = CollectorNewStruct();
        Store(g_GlobalObject, "holder", holder);
    }

    void TearDown() override
    {
        Drop(g_GlobalObject, "holder");
        GC_CollectAll();
        GC_CollectAll();
        Timing_SetClockSource(nullptr);
    }

    DVObjectBase* holder = nullptr;
    CollectorSteppingClock clock;
};

TEST_F(Collector, UnreachableStructIsFreedAfterARequestedCollection)
{
    DVObjectBase* kept = CollectorNewStruct();
    DVObjectBase* lost = CollectorNewStruct();
    Store(holder, "kept", kept);
    const int32_t recycled = DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT);

    FullCollection();
    EXPECT_FALSE(Freed(kept));
    EXPECT_TRUE(Freed(lost));
    EXPECT_EQ(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), recycled + 1);
    // A collected struct is what the next allocation reuses.
    EXPECT_EQ(CollectorNewStruct(), lost);

    const GCStatistics stats = GC_GetStatistics();
    EXPECT_EQ(stats.generationCollected, 3);
    EXPECT_GE(stats.objectsCollected, 1);
}

TEST_F(Collector, YoungObjectStoredIntoAnOlderOneSurvivesYoungCollections)
{
    // An old container: made while loading and kept by the global object.
    GC_SetLoadingGameData(true);
    DVObjectBase* old = CollectorNewStruct();
    GC_SetLoadingGameData(false);
    Store(holder, "old", old);
    FullCollection(); // the holder and its members move up to where the old one is reached

    DVObjectBase* young = CollectorNewStruct();
    ASSERT_EQ(young->generation, 0);
    Store(old, "young", young);
    EXPECT_TRUE(young->flags & OBJFLAG_REMEMBERED);
    for (int g : {0, 1, 2}) {
        DVObjectBase* garbage = CollectorNewStruct();
        GC_Step(g);
        EXPECT_FALSE(Freed(young)) << "generation " << g;
        EXPECT_TRUE(Freed(garbage)) << "generation " << g;
    }
    Drop(old, "young");
    FullCollection();
    EXPECT_TRUE(Freed(young));
}

TEST_F(Collector, StoreDuringTracingAndObjectsMadeMidCycleSurviveTheCycle)
{
    // A step traces at least a share of the objects allocated lately before it
    // looks at the clock; young collections let the pace of earlier tests'
    // bursts (a million links) die down.
    for (int i = 0; i < 400; ++i) GC_Step(0);
    clock.tick = 5;
    Timing_SetClockSource(&clock);
    GC_SetTargetFrameTime(0);

    // Enough reachable objects that a zero budget cannot trace them at once.
    DVObjectBase* tail = holder;
    for (int i = 0; i < 400; ++i) {
        DVObjectBase* next = CollectorNewStruct();
        Store(tail, "next", next);
        tail = next;
    }
    DVObjectBase* loose = CollectorNewStruct(); // made before the cycle, reachable from nothing yet
    GC_Step(-1);
    ASSERT_EQ(GC_GetState(), 1);

    DVObjectBase* madeMidCycle = CollectorNewStruct();
    Store(holder, "late", loose); // holder was visited already: the barrier queues loose
    for (int i = 0; i < 1000 && GC_GetState() == 1; ++i) GC_Step(-1);
    ASSERT_EQ(GC_GetState(), 0);
    EXPECT_FALSE(Freed(loose));
    EXPECT_FALSE(Freed(madeMidCycle));
    EXPECT_FALSE(Freed(tail));

    GC_SetTargetFrameTime(1000000000);
    FullCollection();
    EXPECT_TRUE(Freed(madeMidCycle));
}

TEST_F(Collector, ObjectsReleasedWhileQueuedLeaveTheRestOfTheCycleWhole)
{
    for (int i = 0; i < 400; ++i) GC_Step(0);
    clock.tick = 5;
    Timing_SetClockSource(&clock);
    GC_SetTargetFrameTime(0);

    // The holder's visit queues all of its children; a zero budget leaves
    // most of them waiting on the work list.
    constexpr int kChildren = 600;
    std::vector<DVObjectBase*> children;
    for (int i = 0; i < kChildren; ++i) {
        DVObjectBase* child = CollectorNewStruct();
        Store(holder, ("child" + std::to_string(i)).c_str(), child);
        children.push_back(child);
    }
    GC_Step(-1);
    ASSERT_EQ(GC_GetState(), 1);
    int waiting = 0;
    for (DVObjectBase* child : children) waiting += (child->flags & OBJFLAG_QUEUED) != 0;
    ASSERT_GT(waiting, kChildren / 2);

    // Release every other waiting child, first and last among them too, the
    // way an owner destroys an object the collector has queued.
    std::vector<DVObjectBase*> released, kept;
    int queuedSeen = 0;
    for (int i = 0; i < kChildren; ++i) {
        DVObjectBase* child = children[i];
        const bool queued = (child->flags & OBJFLAG_QUEUED) != 0;
        if (!queued || (queuedSeen++ % 2) != 0 || i == kChildren - 1) {
            kept.push_back(child);
            continue;
        }
        Drop(holder, ("child" + std::to_string(i)).c_str());
        GC_ReleaseObject(child, false);
        EXPECT_FALSE(child->flags & OBJFLAG_QUEUED);
        released.push_back(child);
    }
    ASSERT_GE(released.size(), 100u);

    // A released struct comes back from the recycle list at the same address
    // while its old entry is still on the list.
    DVObjectBase* reused = CollectorNewStruct();
    ASSERT_EQ(reused, released.back());
    Store(holder, "reused", reused);

    const uint32_t cycle = GC_GetCurrentCycle();
    for (int i = 0; i < 1000 && GC_GetState() == 1; ++i) GC_Step(-1);
    ASSERT_EQ(GC_GetState(), 0);
    for (DVObjectBase* child : kept) {
        EXPECT_FALSE(Freed(child));
        EXPECT_EQ(child->reachedStamp, cycle);
        EXPECT_FALSE(child->flags & OBJFLAG_QUEUED);
    }
    EXPECT_FALSE(Freed(reused));
    EXPECT_FALSE(reused->flags & OBJFLAG_QUEUED);

    GC_SetTargetFrameTime(1000000000);
    Drop(holder, "reused");
    FullCollection();
    EXPECT_TRUE(Freed(reused));
    for (DVObjectBase* child : kept) EXPECT_FALSE(Freed(child));
}

int g_disposeCalls = 0;
bool g_disposeResurrects = false;

RValue* DisposeProbe(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    ++g_disposeCalls;
    if (g_disposeResurrects) {
        Store(DVObjectBase_FindMemberByName(g_GlobalObject, "holder")->obj, "back",
              reinterpret_cast<DVObjectBase*>(self));
    }
    return result;
}

DVObjectBase* StructWithDispose()
{
    DVObjectBase* object = CollectorNewStruct();
    RValue method;
    Method_Create(&method, &DisposeProbe, nullptr);
    RValue* slot = object->AddValue(Variable_FindSlotByName(object, "@@Dispose@@"), &method);
    EXPECT_NE(slot, nullptr);
    return object;
}

TEST_F(Collector, DisposeRunsOnceEndsTheStepAndAgainAfterResurrection)
{
    g_disposeCalls = 0;
    g_disposeResurrects = false;
    DVObjectBase* object = StructWithDispose();
    DVObjectBase* other = CollectorNewStruct();

    FullCollection();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Freed(object));
    EXPECT_FALSE(Freed(other)); // nothing is freed in a cycle that ran a dispose method

    FullCollection();
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(Freed(object));
    EXPECT_TRUE(Freed(other));

    // A dispose method that makes its object reachable again runs again when
    // the object is next lost.
    g_disposeResurrects = true;
    object = StructWithDispose();
    FullCollection();
    EXPECT_EQ(g_disposeCalls, 2);
    FullCollection();
    EXPECT_FALSE(Freed(object));
    g_disposeResurrects = false;
    Drop(holder, "back");
    FullCollection();
    EXPECT_EQ(g_disposeCalls, 3);
    FullCollection();
    EXPECT_TRUE(Freed(object));
}

TEST_F(Collector, WeakReferencesAreClearedWhenTheirTargetDies)
{
    DVObjectBase* target = CollectorNewStruct();
    Store(holder, "target", target);
    std::vector<CWeakRef*> refs;
    for (int i = 0; i < 3; ++i) {
        auto* ref = new CWeakRef();
        ref->SetTarget(target);
        Store(holder, i == 0 ? "w0" : i == 1 ? "w1" : "w2", ref);
        refs.push_back(ref);
    }
    FullCollection();
    for (CWeakRef* ref : refs) EXPECT_EQ(ref->target, target);

    // The weak references alone do not keep the target.
    Drop(holder, "target");
    FullCollection();
    EXPECT_TRUE(Freed(target));
    for (CWeakRef* ref : refs) EXPECT_EQ(ref->target, nullptr);
}

TEST_F(Collector, RuntimePrototypesOutliveCollections)
{
    // Only the runtime's own pointers hold these: the method prototype is made
    // with the global object, before the root container exists.
    DVObjectBase* prototypes[] = {Struct_CreateRootPrototype(), Method_GetPrototype(), Function_CreatePrototype()};
    const char* names[] = {"p0", "p1", "p2"};
    CWeakRef* refs[3];
    for (int i = 0; i < 3; ++i) {
        refs[i] = new CWeakRef();
        refs[i]->SetTarget(prototypes[i]);
        Store(holder, names[i], refs[i]);
    }
    FullCollection();
    FullCollection();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(refs[i]->target, prototypes[i]) << names[i];
}

TEST_F(Collector, MillionLinkChainIsTracedAndCollectedWithoutRecursion)
{
    const int32_t slot = Variable_FindSlotByName(nullptr, "next");
    DVObjectBase* head = CollectorNewStruct();
    DVObjectBase* tail = head;
    for (int i = 1; i < 1000000; ++i) {
        DVObjectBase* next = CollectorNewStruct();
        tail->AddObject(slot, next);
        tail = next;
    }
    Store(holder, "chain", head);
    FullCollection();
    EXPECT_FALSE(Freed(tail));
    EXPECT_GE(GC_GetStatistics().objectsTouched, 1000000);

    Drop(holder, "chain");
    FullCollection();
    EXPECT_TRUE(Freed(head));
    EXPECT_TRUE(Freed(tail));
    DVObjectBase_DeleteRecycled(-1);
}

TEST_F(Collector, TheThreadReleasesWhatASweepHandsOver)
{
    GC_SetThreadMode(true);
    GC_StartThread();
    // The first sweep latches thread mode; from the next one on objects go over.
    FullCollection();

    DVObjectBase* object = CollectorNewStruct();
    object->AddStringByName("text", "handed over");
    const int32_t recycled = DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT);
    GC_Step(-1);
    EXPECT_TRUE(Freed(object));
    EXPECT_EQ(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), recycled); // still the thread's

    // The next sweep waits for the thread, then takes the struct back.
    GC_SetThreadMode(false);
    GC_RequestCollection();
    GC_Step(-1);
    EXPECT_GE(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), recycled + 1);
    EXPECT_EQ(DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT), object);
    EXPECT_EQ(object->FindOwnSlot(Variable_FindSlotByName(object, "text")), nullptr);

    // Thread mode off: the sweep frees at once.
    DVObjectBase* direct = CollectorNewStruct();
    const int32_t before = DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT);
    GC_Step(-1);
    EXPECT_TRUE(Freed(direct));
    EXPECT_GE(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), before + 1);
    GC_StopThread();
}

TEST_F(Collector, SmallQuickCyclesKeepTheTargetAtGenerationZero)
{
    for (int i = 0; i < 150; ++i) Store(holder, "x", CollectorNewStruct());
    GC_Step(1);
    EXPECT_EQ(GC_GetTargetGeneration(), 0);

    RValue stats;
    GC_GetStats(&stats);
    RValue* counts = DVObjectBase_FindMemberByName(stats.obj, "num_objects_in_generation");
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(counts->Kind(), VALUE_ARRAY);
    EXPECT_EQ(counts->arr->length, 5);
    EXPECT_GE(counts->arr->elements[4].i64, 1); // the global object
}

TEST_F(Collector, PromotionAndCompactionLeaveEveryIndexTrue)
{
    std::vector<DVObjectBase*> kept;
    for (int i = 0; i < 300; ++i) {
        DVObjectBase* o = CollectorNewStruct();
        if (i % 3 == 0) {
            Store(holder, i % 2 ? "a" : "b", o); // overwritten: most become garbage
            kept.push_back(o);
        }
    }
    Store(holder, "last", kept.back());
    GC_Step(2);
    for (int32_t slot = 0; slot < g_GCObjectTable.Size(); ++slot) {
        if (g_GCObjectTable.IsOccupied(slot)) {
            ASSERT_EQ(g_GCObjectTable.At(slot)->tableIndex, slot);
        }
    }
    EXPECT_EQ(kept.back()->generation, 1);
}

// A negative target frame time: the budget is at least its magnitude and
// otherwise what is left of the frame once the work that followed the
// previous frame's step is set aside.
TEST_F(Collector, NegativeTargetFrameTimeBudgetsByTheFrame)
{
    for (int i = 0; i < 400; ++i) GC_Step(0); // let the allocation pace of earlier tests die down
    Timing_SetClockSource(&clock);
    GC_SetTargetFrameTime(-1000);
    struct Case {
        bool pacing;
        int64_t previousFrameWork; // the previous frame's step began 10000 µs into it
        bool finishes;
        const char* shows;
    };
    const Case cases[] = {
        {true, 12000, true, "2000 µs followed the step: about 11600 µs are left"},
        {true, 30000, false, "20000 µs followed the step: the frame is spent, 1000 µs"},
        {false, 12000, false, "without pacing the magnitude alone"},
    };
    for (const Case& c : cases) {
        // The previous frame: its step starts 10000 µs into the frame's work and takes no time.
        clock.tick = 0;
        GC_SetFrameInfo({c.pacing, 60.0, Timing_Time(), 0});
        clock.now += 10000;
        do {
            GC_Step(-1);
        } while (GC_GetState() != 0);

        // This frame: its step starts 1000 µs in, over a chain that takes about 5900 µs to trace.
        clock.now += 20000;
        GC_SetFrameInfo({c.pacing, 60.0, Timing_Time(), c.previousFrameWork});
        clock.now += 1000;
        DVObjectBase* tail = CollectorNewStruct();
        Store(holder, "chain", tail);
        for (int i = 0; i < 4000; ++i) {
            DVObjectBase* next = CollectorNewStruct();
            Store(tail, "next", next);
            tail = next;
        }
        clock.tick = 50;
        GC_Step(-1);
        EXPECT_EQ(GC_GetState() == 0, c.finishes) << c.shows;

        clock.tick = 0;
        while (GC_GetState() != 0) GC_Step(-1);
    }
    Drop(holder, "chain");
}

} // namespace
