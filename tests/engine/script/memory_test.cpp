#include "script/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "script/errors.h"
#include "script/value.h"
#include "support/script_runtime.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

TEST(MemoryManager, HeapBlockBeforePoolsStaysHeapAfterwards)
{
    if (MemoryManager::PoolsEnabled()) GTEST_SKIP() << "pools already on in this process";
    void* early = MM_ALLOC(8);
    EXPECT_TRUE(MemoryManager::IsHeapBlock(early));
    uint64_t before = MemoryManager::HeapBytes();
    MemoryManager::EnablePools();
    MemoryManager::Free(early);
    EXPECT_EQ(MemoryManager::HeapBytes(), before - 8);
}

TEST(MemoryManager, PoolAndHeapBoundaries)
{
    MemoryManager::EnablePools();
    struct Case {
        size_t size;
        size_t poolBlock; // 0: heap
    } cases[] = {{1, 8},     {8, 8},     {9, 16},  {17, 32},   {64, 64},       {65, 128}, {256, 256},
                 {257, 512}, {512, 512}, {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
    for (const Case& c : cases) {
        uint64_t heapBefore = MemoryManager::HeapBytes();
        void* block = MM_ALLOC(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(MemoryManager::PoolBlockSize(block), c.poolBlock) << c.size;
        EXPECT_EQ(MemoryManager::IsHeapBlock(block), c.poolBlock == 0) << c.size;
        if (c.poolBlock) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.poolBlock, 0u) << c.size;
        }
        // Only heap blocks count, and they count what was asked for.
        if (c.poolBlock == 0) {
            EXPECT_EQ(MemoryManager::HeapBytes(), heapBefore + c.size) << c.size;
        }
        // Zero-filled across the whole request.
        EXPECT_TRUE(
            std::all_of(static_cast<char*>(block), static_cast<char*>(block) + c.size, [](char b) { return b == 0; }));
        MemoryManager::Free(block);
        if (c.poolBlock == 0) {
            EXPECT_EQ(MemoryManager::HeapBytes(), heapBefore) << c.size;
        }
    }
    EXPECT_EQ(MM_ALLOC(0), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_FALSE(MemoryManager::IsHeapBlock(nullptr));
}

TEST(MemoryManager, PoolReusesReleasedBlocksAndCountsFreeBytes)
{
    MemoryManager::EnablePools();
    void* a = MM_ALLOC(40);
    uint64_t freeBefore = MemoryManager::PoolFreeBytes();
    MemoryManager::Free(a);
    EXPECT_EQ(MemoryManager::PoolFreeBytes(), freeBefore + 64);
    EXPECT_EQ(MM_ALLOC(33), a); // last released, first handed out
    MemoryManager::Free(a);
}

// Under the address sanitizer a released pool block is poisoned past its link
// word until it is handed out again.
TEST(MemoryManager, ReleasedPoolBlockIsPoisonedUntilReused)
{
#if defined(__SANITIZE_ADDRESS__)
    MemoryManager::EnablePools();
    char* a = static_cast<char*>(MM_ALLOC(40));
    EXPECT_FALSE(__asan_region_is_poisoned(a, 64));
    MemoryManager::Free(a);
    EXPECT_FALSE(__asan_address_is_poisoned(a)); // the link word
    EXPECT_TRUE(__asan_address_is_poisoned(a + 8));
    EXPECT_TRUE(__asan_address_is_poisoned(a + 63));
    EXPECT_EQ(MM_ALLOC(33), a);
    EXPECT_FALSE(__asan_region_is_poisoned(a, 64));
    MemoryManager::Free(a);
#else
    GTEST_SKIP() << "only with the address sanitizer";
#endif
}

TEST(MemoryManager, PeakFollowsTheLargestHeapFigure)
{
    uint64_t before = MemoryManager::HeapBytes();
    void* big = MM_ALLOC(1 << 20);
    EXPECT_GE(MemoryManager::HeapPeak(), before + (1 << 20));
    MemoryManager::Free(big);
    EXPECT_GE(MemoryManager::HeapPeak(), before + (1 << 20));
}

TEST(MemoryManager, ReAllocSameSizeZeroAndGrowth)
{
    MemoryManager::EnablePools();
    void* small = MM_ALLOC(10); // a 16-byte pool block
    EXPECT_EQ(MM_REALLOC(small, 16), small);
    MemoryManager::Free(small);

    char* block = static_cast<char*>(MemoryManager::Alloc(600, __FILE__, __LINE__, false));
    std::memset(block, 0xAB, 600);
    EXPECT_EQ(MM_REALLOC(block, 600), block);
    char* grown = static_cast<char*>(MM_REALLOC(block, 1000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 600; ++i) ASSERT_EQ(uint8_t(grown[i]), 0xAB) << i;
    for (int i = 600; i < 1000; ++i) ASSERT_EQ(grown[i], 0) << i;
    char* shrunk = static_cast<char*>(MM_REALLOC(grown, 20)); // moves into a pool
    EXPECT_EQ(MemoryManager::PoolBlockSize(shrunk), 32u);
    EXPECT_EQ(uint8_t(shrunk[19]), 0xAB);

    uint64_t heapBefore = MemoryManager::HeapBytes();
    void* heap = MM_ALLOC(4000);
    EXPECT_EQ(MM_REALLOC(heap, 0), nullptr);
    EXPECT_EQ(MemoryManager::HeapBytes(), heapBefore);
    MemoryManager::Free(shrunk);
    EXPECT_NE(MM_REALLOC(nullptr, 24), nullptr); // a null block is an allocation
}

// Heap blocks grow where they lie when the C runtime can: the contents move
// with them, only the new tail is cleared and the byte figure follows.
TEST(MemoryManager, HeapReAllocKeepsContentsClearsTheTailAndCounts)
{
    MemoryManager::EnablePools();
    const uint64_t before = MemoryManager::HeapBytes();
    char* block = static_cast<char*>(MemoryManager::Alloc(1000, __FILE__, __LINE__, false));
    std::memset(block, 0x5C, 1000);
    for (size_t size = 2000; size <= 256000; size *= 2) {
        block = static_cast<char*>(MM_REALLOC(block, size));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(MemoryManager::IsHeapBlock(block));
        EXPECT_EQ(MemoryManager::HeapBytes(), before + size);
        for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(uint8_t(block[i]), 0x5C) << i;
        for (size_t i = 1000; i < size; ++i) ASSERT_EQ(block[i], 0) << size << " " << i;
    }
    // Without zero-fill the kept bytes still move.
    block = static_cast<char*>(MemoryManager::ReAlloc(block, 300000, __FILE__, __LINE__, false));
    EXPECT_EQ(uint8_t(block[999]), 0x5C);
    MemoryManager::Free(block);
    EXPECT_EQ(MemoryManager::HeapBytes(), before);
}

TEST(MemoryManager, AlignedBlocks)
{
    uint64_t heapBefore = MemoryManager::HeapBytes();
    for (size_t alignment : {size_t(16), size_t(64), size_t(256), size_t(4096)}) {
        char* block = static_cast<char*>(MemoryManager::AllocAligned(3000, alignment, __FILE__, __LINE__));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        EXPECT_TRUE(MemoryManager::IsHeapBlock(block));
        std::memset(block, 1, 3000);
        // A reallocation copies no more than the underlying block holds.
        char* moved = static_cast<char*>(MM_REALLOC(block, 5000));
        EXPECT_EQ(moved[2999], 1);
        MemoryManager::Free(moved);
    }
    // A heap result that is already aligned carries no tag in front of it.
    char* plain = static_cast<char*>(MemoryManager::AllocAligned(3000, 16, __FILE__, __LINE__));
    uint32_t tag;
    std::memcpy(&tag, plain - 8, 4);
    EXPECT_NE(tag, 0x1234abcdu);
    MemoryManager::Free(plain);
    EXPECT_EQ(MemoryManager::HeapBytes(), heapBefore);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 16, __FILE__, __LINE__), nullptr);
}

TEST(MemoryManager, ExhaustedHeapRaisesAndGivesNull)
{
    ScriptTest_ThrowErrors();
    size_t huge = size_t(1) << 40;
    try {
        MM_ALLOC(huge);
        FAIL() << "expected an error";
    } catch (const DVKRSException& e) {
        EXPECT_EQ(std::string(e.Message()), "Memory allocation failed: Attempting to allocate 1099511627776 bytes\n");
    }
    g_ErrorProbe = true;
    g_ErrorRecorded = false;
    EXPECT_EQ(MM_ALLOC(huge), nullptr);
    EXPECT_TRUE(g_ErrorRecorded);
    g_ErrorProbe = false;
    g_ErrorRecorded = false;
}

TEST(MemoryManager, ReportPassesNonZeroFigures)
{
    std::string seen;
    auto record = [](void* user, const char* name, int64_t value) {
        *static_cast<std::string*>(user) += std::string(name) + (value > 0 ? "+" : "-") + ";";
        return 7;
    };
    void* keep = MM_ALLOC(5000);
    EXPECT_EQ(MemoryManager::GetStats(record, &seen, true), 7);
    EXPECT_EQ(seen.rfind("totalUsed+;", 0), 0u);
    EXPECT_NE(seen.find("peakUsage+;"), std::string::npos);
    MemoryManager::Free(keep);
}

TEST(ValueSlots, ReleasedSlotsAreReusedFirst)
{
    RValue* a = RValuePool_AllocSlot();
    RValue* b = RValuePool_AllocSlot();
    ASSERT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    uint64_t before = RValuePool_FreeBytes();
    RValuePool_FreeSlot(a);
    RValuePool_FreeSlot(b);
    EXPECT_EQ(RValuePool_FreeBytes(), before + 32);
    EXPECT_EQ(RValuePool_AllocSlot(), b);
    EXPECT_EQ(RValuePool_AllocSlot(), a);
    // A chain handed over by the collector thread joins the list whole.
    *reinterpret_cast<RValue**>(a) = b;
    RValuePool_SpliceFreeList(a, b, 2);
    EXPECT_EQ(RValuePool_AllocSlot(), a);
    EXPECT_EQ(RValuePool_AllocSlot(), b);
}

TEST(Nursery, OnlyTheLastBlockRollsBack)
{
    Nursery_Alloc(4096); // grows the base at the next reset
    Nursery_Reset();
    char* first = static_cast<char*>(Nursery_Alloc(10));
    char* second = static_cast<char*>(Nursery_Alloc(20));
    EXPECT_EQ(second, first + 10); // unaligned, back to back
    Nursery_Free(first);
    EXPECT_EQ(Nursery_Alloc(5), second + 20);
    char* third = static_cast<char*>(Nursery_Alloc(7));
    Nursery_Free(third);
    EXPECT_EQ(Nursery_Alloc(7), third);
    Nursery_Free(nullptr);
}

// Scratch values sit at value-aligned addresses whatever text went before them, in the current
// area and in a new overflow block alike; the padding is all they cost.
TEST(Nursery, ValueBlocksAreAlignedAfterText)
{
    Nursery_Alloc(4096); // grows the base at the next reset
    Nursery_Reset();
    char* text = static_cast<char*>(Nursery_Alloc(3));
    auto* value = static_cast<RValue*>(Nursery_AllocAligned(sizeof(RValue)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value) % alignof(RValue), 0u);
    EXPECT_GE(reinterpret_cast<char*>(value), text + 3);
    EXPECT_LT(reinterpret_cast<char*>(value), text + 3 + alignof(RValue));
    size_t left = 0;
    Nursery_GetState(nullptr, nullptr, &left);
    Nursery_Alloc(left - 1); // one unaligned byte left
    auto* overflow = static_cast<RValue*>(Nursery_AllocAligned(sizeof(RValue) * 4));
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(overflow) % alignof(RValue), 0u);
    for (int i = 0; i < 4; ++i) RValue_InitReal(&overflow[i], i);
    EXPECT_EQ(overflow[3].real, 3.0);
    Nursery_Reset();
}

TEST(Nursery, OverflowGrowsTheTargetAndResetAdoptsIt)
{
    Nursery_Reset();
    size_t capacity, target, left;
    Nursery_GetState(&capacity, &target, &left);
    size_t request = left + 1;
    // 1.5 x the target, or 1.5 x the request when that is still too small.
    size_t expected = target * 3 / 2 >= request ? target * 3 / 2 : request * 3 / 2;
    void* block = Nursery_Alloc(request);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, request); // valid until the next frame
    Nursery_GetState(nullptr, &target, &left);
    EXPECT_EQ(target, expected);
    EXPECT_EQ(left, expected - request);
    Nursery_Reset();
    Nursery_GetState(&capacity, &target, &left);
    EXPECT_EQ(capacity, expected);
    EXPECT_EQ(left, expected);
    // A request the grown base holds needs no new block.
    char* a = static_cast<char*>(Nursery_Alloc(expected - 1));
    EXPECT_EQ(static_cast<char*>(Nursery_Alloc(1)), a + expected - 1);
    Nursery_Reset();
}

} // namespace
