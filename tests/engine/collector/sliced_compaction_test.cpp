// A cycle whose end, the compaction of the object table, runs over several
// steps: the objects must end where a one-step compaction puts them, with the
// same generations, and what scripts do between the slices (allocate, store,
// read the generation counts) must see what a one-step end shows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/value.h"
#include "support/script_runtime.h"

namespace {

class CompactionClock final : public ClockSource {
public:
    int64_t NowMicros() override { return now.fetch_add(5); }
    void WaitMicros(int64_t micros) override { now.fetch_add(micros); }
    std::atomic<int64_t> now{1000000};
};

DVObjectBase* CompactionNewStruct()
{
    return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
}

// Where the kept objects ended, relative to the first, and their generations.
struct CompactionLayout {
    std::vector<int> offsets;
    std::vector<int> generations;
    int nextSlotOffset = 0;
};

class SlicedCompaction : public ::testing::Test {
protected:
    // Several of the compaction's slices, with every third struct kept.
    static constexpr int kMade = 24000;

    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
        holder = CompactionNewStruct();
        g_GlobalObject->AddObjectByName("compaction_holder", holder);
    }

    void TearDown() override
    {
        GC_SetTargetFrameTime(1000000000);
        Timing_SetClockSource(nullptr);
        RValue undefined;
        RValue_InitUndefined(&undefined);
        g_GlobalObject->AddValueByName("compaction_holder", &undefined);
        GC_CollectAll();
        GC_CollectAll();
    }

    // A packed table with one free range at its top, then the pattern: every
    // third struct kept on a fresh list. The range must hold the whole run:
    // once it runs dry the table hands out the holes that earlier tests left
    // among the old generations (from its hint, round the table), and a run
    // begun near the table's end would not start from the layout of the other.
    std::vector<DVObjectBase*> StartRun(const char* list)
    {
        for (int i = 0; i <= kMade; ++i) CompactionNewStruct();
        GC_Step(3);
        GC_Step(3);
        DVObjectBase* keeper = CompactionNewStruct();
        holder->AddObjectByName(list, keeper);
        std::vector<DVObjectBase*> kept;
        for (int i = 0; i < kMade; ++i) {
            DVObjectBase* s = CompactionNewStruct();
            if (i % 3 == 0) {
                keeper->AddObjectByName(("k" + std::to_string(i)).c_str(), s);
                kept.push_back(s);
            }
        }
        return kept;
    }

    // Makes the next unforced cycle one of generation 2 or 3 (both promote
    // and compact generation 0), stepped with no budget on a moving clock.
    void StartSlicedPromotingCycle()
    {
        DVObjectBase droppedOld(0, OBJECT_DEFAULT_MEMBER_KIND);
        droppedOld.generation = 1;
        GC_NoteDroppedReference(&droppedOld);
        Timing_SetClockSource(&clock);
        GC_SetTargetFrameTime(0);
    }

    static CompactionLayout LayoutOf(const std::vector<DVObjectBase*>& kept)
    {
        CompactionLayout layout;
        const int base = kept.front()->tableIndex;
        for (DVObjectBase* object : kept) {
            layout.offsets.push_back(object->tableIndex - base);
            layout.generations.push_back(object->generation);
        }
        DVObjectBase* probe = CompactionNewStruct();
        layout.nextSlotOffset = probe->tableIndex - base;
        return layout;
    }

    static void ExpectTableConsistent()
    {
        for (int32_t slot = 0; slot < g_GCObjectTable.Size(); ++slot)
            if (g_GCObjectTable.IsOccupied(slot)) {
                ASSERT_EQ(g_GCObjectTable.At(slot)->tableIndex, slot);
            }
    }

    DVObjectBase* holder = nullptr;
    CompactionClock clock;
};

// Steps the cycle to its end; answers the generation it collected and how
// many steps ended with the promotion seen but the cycle unfinished.
struct SlicedRun {
    int generation = -1;
    int stepsCompacting = 0;
    std::vector<int> generationOneCounts;
};
SlicedRun StepCycleToTheEnd(const std::function<void()>& betweenSlices)
{
    SlicedRun run;
    for (int steps = 0; steps < 10000 && (steps == 0 || GC_GetState() != 0); ++steps) {
        GC_Step(-1);
        if (steps == 0) run.generation = GC_GetTargetGeneration();
        run.generationOneCounts.push_back(GC_GetStatistics().objectsInGeneration[1]);
        if (GC_GetState() == 1 && run.generationOneCounts.back() != run.generationOneCounts.front()) {
            ++run.stepsCompacting;
            betweenSlices();
        }
    }
    return run;
}

TEST_F(SlicedCompaction, EndSplitOverStepsGivesTheOneStepLayout)
{
    const std::vector<DVObjectBase*> sliced = StartRun("sliced");
    StartSlicedPromotingCycle();
    const SlicedRun run = StepCycleToTheEnd([] {});
    ASSERT_EQ(GC_GetState(), 0);
    ASSERT_TRUE(run.generation == 2 || run.generation == 3) << run.generation;
    EXPECT_GE(run.stepsCompacting, 2); // the compaction took several steps
    GC_SetTargetFrameTime(1000000000);
    Timing_SetClockSource(nullptr);
    const CompactionLayout got = LayoutOf(sliced);
    ExpectTableConsistent();

    const std::vector<DVObjectBase*> once = StartRun("once");
    GC_Step(run.generation); // forced: the whole cycle, its compaction in one go
    ASSERT_EQ(GC_GetState(), 0);
    const CompactionLayout expected = LayoutOf(once);
    ExpectTableConsistent();

    EXPECT_EQ(expected.generations.front(), 1);
    EXPECT_EQ(got.offsets, expected.offsets);
    EXPECT_EQ(got.generations, expected.generations);
    EXPECT_EQ(got.nextSlotOffset, expected.nextSlotOffset);
}

TEST_F(SlicedCompaction, WorkBetweenSlicesSeesTheFinishedPromotion)
{
    const std::vector<DVObjectBase*> kept = StartRun("kept");
    StartSlicedPromotingCycle();
    DVObjectBase* storedMidway = nullptr;
    std::vector<DVObjectBase*> madeMidway;
    const SlicedRun run = StepCycleToTheEnd([&] {
        // New structs, and one stored into the kept struct the walk reaches
        // last: generation 1 to scripts already.
        DVObjectBase* made = CompactionNewStruct();
        holder->AddObjectByName(("m" + std::to_string(madeMidway.size())).c_str(), made);
        madeMidway.push_back(made);
        if (!storedMidway) {
            storedMidway = CompactionNewStruct();
            kept.back()->AddObjectByName("late", storedMidway);
        }
    });
    ASSERT_EQ(GC_GetState(), 0);
    ASSERT_NE(storedMidway, nullptr);
    // The generation counts never show a half-promoted table.
    for (int count : run.generationOneCounts) {
        ASSERT_TRUE(count == run.generationOneCounts.front() || count == run.generationOneCounts.back()) << count;
    }
    GC_SetTargetFrameTime(1000000000);
    Timing_SetClockSource(nullptr);
    ExpectTableConsistent();

    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i]->generation, 1);
        if (i > 0) {
            ASSERT_LT(kept[i - 1]->tableIndex, kept[i]->tableIndex);
        }
    }
    for (DVObjectBase* made : madeMidway) {
        ASSERT_GE(made->tableIndex, 0);
        ASSERT_EQ(made->generation, 0); // made after the cycle's promotion
    }
    // Reachable only through a generation-1 struct: the store was remembered.
    GC_Step(0);
    EXPECT_GE(storedMidway->tableIndex, 0);
    GC_Step(0);
    EXPECT_GE(storedMidway->tableIndex, 0);
}

} // namespace
