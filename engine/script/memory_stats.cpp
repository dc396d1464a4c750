#include "script/memory_stats.h"

#include <malloc.h>

#include "script/memory.h"

void Debug_GetMemoryStats(int64_t* totalUsed, int64_t* freeBytes, int64_t* peak)
{
    struct mallinfo2 info = mallinfo2();
    int64_t inUse = int64_t(info.uordblks + info.hblkhd);
    // Under a sanitizer's allocator the C heap reports nothing: fall back on
    // the manager's own heap blocks, which hold every pool page.
    int64_t managed = int64_t(MemoryManager::HeapBytes());
    if (inUse < managed) inUse = managed;
    int64_t poolFree = int64_t(MemoryManager::PoolFreeBytes() + RValuePool_FreeBytes());
    int64_t used = inUse - poolFree;
    int64_t top = int64_t(MemoryManager::HeapPeak());
    if (used > top) {
        top = used;
        MemoryManager::RaisePeak(uint64_t(used));
    }
    if (totalUsed) *totalUsed = used;
    if (freeBytes) *freeBytes = poolFree;
    if (peak) *peak = top;
}
