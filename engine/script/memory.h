// The engine's memory manager: fixed-size pools for small blocks and 16 KB
// blocks, heap blocks behind a 32-byte header with byte counters, the pool of
// 16-byte value slots for object members, and the per-frame nursery arena.
// Every allocation carries the source file and line of its caller; they are
// accepted for the call shape and not stored.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;

namespace MemoryManager {

// Size 0 gives null. Blocks of up to 512 bytes, or of exactly 16384, come from
// the pools once they are switched on; everything else from the heap.
void* Alloc(size_t size, const char* file, int line, bool zeroFill = true);
// Null is ignored. alreadyLocked is only set by ReAlloc.
void Free(void* block, bool alreadyLocked = false);
// A null block is an allocation, size 0 a release (null result). On failure
// null comes back and the old block stays valid.
void* ReAlloc(void* block, size_t size, const char* file, int line, bool zeroFill = true);
// Reallocates with zero-fill and stores the result back through the pointer.
void* ReAllocRef(void** blockAddress, size_t size, const char* file, int line);
// alignment is a power of two.
void* AllocAligned(size_t size, size_t alignment, const char* file, int line);
bool IsHeapBlock(const void* block);

// Thin wrappers.
void* Calloc(size_t count, size_t size);
void* AllocRaw(size_t size);
void* ReAllocZero(void* block, size_t size);
char* StrDup(const char* text);
void FreeBlock(void* block);

// The pool switch: off at process start, switched on early in start-up.
void EnablePools();
bool PoolsEnabled();

// Heap counters (pool blocks are not counted).
uint64_t HeapBytes();
uint64_t HeapPeak();
// Raises the peak to at least the given figure (the memory report's total).
void RaisePeak(uint64_t bytes);
// Bytes held by free blocks of the registered pools and of the 32 KB pool.
uint64_t PoolFreeBytes();

// Block size of the pool that owns the block, or 0 when no pool does.
size_t PoolBlockSize(const void* block);

// The memory report: each non-zero figure goes to the callback as
// (user, "totalUsed" | "free" | "peakUsage", n); returns the last callback's
// result (0 when none). Unless quiet the figures are also printed.
using StatsCallback = int (*)(void* user, const char* name, int64_t value);
int GetStats(StatsCallback callback, void* user, bool quiet);

// 32 KB blocks for the interpreter's stack pages.
void* AllocStackPage();
void FreeStackPage(void* page);

} // namespace MemoryManager

// Tags an allocation with the caller's file and line.
#define MM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MM_ALLOC_RAW(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MM_REALLOC(block, size) MemoryManager::ReAlloc((block), (size), __FILE__, __LINE__, true)
#define MM_FREE(block) MemoryManager::Free((block), false)

// ---- Value slots of object members (16 bytes each) ----------------------

RValue* RValuePool_AllocSlot();
// Pushes a released slot on the unlocked free list (main thread only).
void RValuePool_FreeSlot(RValue* slot);
// Splices a chain of released slots, linked through their first 8 bytes from
// first to last, onto the unlocked free list (main thread only).
void RValuePool_SpliceFreeList(RValue* first, RValue* last, int32_t count);
uint64_t RValuePool_FreeBytes();

// The lock named "MemoryManagerMutex". String releases no longer take it
// (their counts are atomic); it stays for code that wants the old exclusion.
void MemoryManagerMutex_Lock();
void MemoryManagerMutex_Unlock();

// Grows a code listing's character buffer to 1.5 x its capacity (1.5 x extra
// when empty), or to 1.5 x (length + extra) when that is larger.
struct TextBuffer;
void TextBuffer_Grow(TextBuffer* buffer, int32_t extra);

// ---- The nursery: per-frame scratch memory, reset at the start of a frame ---

void* Nursery_Alloc(size_t size);
// The same at an address fit for values (blocks from Nursery_Alloc have none in
// particular): scratch values and value arrays come from here.
void* Nursery_AllocAligned(size_t size);
// Only the last block handed out can be given back.
void Nursery_Free(void* block);
void Nursery_Reset();
// The arena's figures: base capacity, target size and bytes left.
void Nursery_GetState(size_t* capacity, size_t* target, size_t* left);

// The last frame's work time (presentation end minus work start, µs); the
// collector sizes its budget from it.
extern int64_t Memory_FrameWorkTime;
