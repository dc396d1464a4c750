#include <gtest/gtest.h>

#include <vector>

#include "script/gc.h"

namespace {

DVObjectBase* GcTableFake(uintptr_t n) { return reinterpret_cast<DVObjectBase*>(n * 16); }

TEST(GCObjectTable, GrowsByHalfAndReusesFreedSlotsLowestFirst)
{
    GCObjectTable t;
    std::vector<int> slots;
    for (int i = 1; i <= 20; ++i) slots.push_back(t.AddObject(GcTableFake(i)));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(slots[i], i);
    EXPECT_EQ(t.Count(), 20);
    // 1, 3, 6, 10, 16, 25: (size * 3 + 3) / 2 each time it fills.
    EXPECT_EQ(t.Size(), 25);

    t.RemoveSlot(7);
    t.RemoveSlot(3);
    EXPECT_FALSE(t.IsOccupied(3));
    EXPECT_EQ(t.Count(), 18);
    EXPECT_EQ(t.AddObject(GcTableFake(99)), 3);
    EXPECT_EQ(t.AddObject(GcTableFake(98)), 7);
    EXPECT_EQ(t.At(7), GcTableFake(98));
    // Ranges that name occupied slots are skipped.
    EXPECT_EQ(t.AddObject(GcTableFake(97)), 20);
    t.Reset();
}

TEST(GCObjectTable, ScansFromTheHintWhenTheRangesRunDry)
{
    GCObjectTable t;
    for (int i = 1; i <= 3; ++i) t.AddObject(GcTableFake(i));
    t.SetSingleFreeRange(t.Size()); // no free range left
    t.RemoveSlot(1);
    t.SetSingleFreeRange(t.Size());
    EXPECT_EQ(t.AddObject(GcTableFake(9)), 1);
    t.Reset();
}

TEST(GCWriteContext, PushPopNeverBelowEmptyAndDepthRestore)
{
    EXPECT_EQ(GC_GetWriteContext(), nullptr);
    for (uintptr_t i = 1; i <= 5; ++i) GC_PushWriteContext(GcTableFake(i));
    EXPECT_EQ(GC_GetWriteContext(), GcTableFake(5));
    GC_PopWriteContext(2);
    EXPECT_EQ(GC_GetWriteContext(), GcTableFake(3));
    GC_RestoreWriteContextDepth(1);
    EXPECT_EQ(GC_GetWriteContext(), GcTableFake(1));
    GC_PopWriteContext(10);
    EXPECT_EQ(GC_GetWriteContext(), nullptr);
    EXPECT_EQ(GC_GetWriteContextDepth(), 0);
}

} // namespace
