#include "script/memory.h"

#include <malloc.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "script/memory_stats.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/value.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The C heap keeps the pages it was given: memory freed in one frame is
// reused in the next rather than handed back to the system and faulted in
// again, which costs a page fault per 4 KB touched. Blocks up to 32 MB (the
// largest the C runtime accepts) come from the heap, not from their own
// mappings, and the heap's top is returned only past 256 MB of free space.
constexpr int kHeapMapThreshold = 32 * 1024 * 1024;
constexpr int kHeapTrimThreshold = 256 * 1024 * 1024;

[[maybe_unused]] const bool g_heapKeepsPages = [] {
    mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    return true;
}();

// A slim exclusive lock: one exchange to take, one store to give back. The
// critical sections are a handful of instructions, so a waiter spins a
// little; past that the holder is most likely preempted (on a shared core it
// cannot run while the waiter spins), so the waiter yields its time slice.
class SpinLock {
public:
    constexpr SpinLock() = default;
    void lock()
    {
        while (m_taken.exchange(true, std::memory_order_acquire)) {
            int spins = 0;
            while (m_taken.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield)
                    __builtin_ia32_pause();
                else
                    sched_yield();
            }
        }
    }
    void unlock() { m_taken.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 128;
    std::atomic<bool> m_taken{false};
};

// ---- Heap blocks -----------------------------------------------------------

constexpr size_t kHeaderSize = 32;
constexpr uint32_t kGuard1 = 0xdeadc0de;
constexpr uint32_t kGuard2 = 0xbaadb00b;
constexpr uint32_t kAlignTag = 0x1234abcd;
constexpr uint32_t kAlignBit = 0x80000000u;
// The header keeps the size in 32 bits.
constexpr size_t kMaxHeapRequest = 0xFFFFFFFFu - kHeaderSize;

struct HeapBlockHeader {
    uint64_t reserved0;
    uint32_t size;
    uint32_t guard1;
    uint32_t guard2;
    uint8_t reserved1[12]; // a u64 at offset 20, then unused bytes
};
static_assert(sizeof(HeapBlockHeader) == kHeaderSize);

constinit std::mutex g_managerLock;
constinit uint64_t g_heapBytes = 0;
constinit uint64_t g_heapPeak = 0;
constinit std::atomic<bool> g_poolsOn{false};

HeapBlockHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<HeapBlockHeader*>(const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize);
}
bool HasGuards(const void* block)
{
    const HeapBlockHeader* h = HeaderOf(block);
    return h->guard1 == kGuard1 && h->guard2 == kGuard2;
}

// The block an aligned allocation moved away from, or null when the block
// carries no alignment tag.
char* AlignedUnderlying(const void* block)
{
    const char* p = static_cast<const char*>(block);
    uint32_t tag, distance;
    std::memcpy(&tag, p - 8, 4);
    std::memcpy(&distance, p - 4, 4);
    if (!(distance & kAlignBit) || tag != kAlignTag) return nullptr;
    return const_cast<char*>(p) - (distance & ~kAlignBit);
}

// The whole header is written: a stale word in its tail could pass for an
// alignment tag on release.
void* HeapAlloc(size_t size, bool zeroFill)
{
    if (size > kMaxHeapRequest) return nullptr;
    std::lock_guard<std::mutex> guard(g_managerLock);
    auto* h = static_cast<HeapBlockHeader*>(std::malloc(size + kHeaderSize));
    if (!h) return nullptr;
    std::memset(h, 0, kHeaderSize);
    h->size = uint32_t(size);
    h->guard1 = kGuard1;
    h->guard2 = kGuard2;
    g_heapBytes += size;
    if (g_heapBytes > g_heapPeak) g_heapPeak = g_heapBytes;
    void* block = reinterpret_cast<char*>(h) + kHeaderSize;
    if (zeroFill) std::memset(block, 0, size);
    return block;
}

// Resizes a plain heap block (not an aligned one) in place when the C
// runtime can; the header moves with the block. Null when the heap refuses,
// the old block then still valid.
void* HeapReAlloc(void* block, size_t size)
{
    if (size > kMaxHeapRequest) return nullptr;
    std::lock_guard<std::mutex> guard(g_managerLock);
    HeapBlockHeader* old = HeaderOf(block);
    const size_t oldSize = old->size;
    auto* h = static_cast<HeapBlockHeader*>(std::realloc(old, size + kHeaderSize));
    if (!h) return nullptr;
    h->size = uint32_t(size);
    g_heapBytes += size;
    g_heapBytes -= oldSize;
    if (g_heapBytes > g_heapPeak) g_heapPeak = g_heapBytes;
    return reinterpret_cast<char*>(h) + kHeaderSize;
}

// Under the manager lock.
void HeapFreeLocked(void* block)
{
    char* underlying = AlignedUnderlying(block);
    void* b = underlying ? underlying : block;
    if (HasGuards(b)) {
        HeapBlockHeader* h = HeaderOf(b);
        g_heapBytes -= h->size;
        h->guard1 = h->guard2 = 0;
        std::free(h);
    } else {
        std::free(block);
    }
}

// ---- The page table --------------------------------------------------------

// Sorted {first, last} extents of every registered pool page. Writers take
// the table's lock; readers bisect without a lock and retry when a writer
// ran meanwhile (a sequence count), so a release never waits on the table.
struct PageRange {
    std::atomic<uintptr_t> first;
    std::atomic<uintptr_t> last;
};

class PoolPageTable {
public:
    void Insert(uintptr_t first, uintptr_t last)
    {
        std::lock_guard<SpinLock> guard(m_writer);
        int n = m_count.load(std::memory_order_relaxed);
        PageRange* ranges = m_ranges.load(std::memory_order_relaxed);
        if (n + 1 >= m_capacity) {
            // Old arrays are kept: a reader may still be walking one.
            int capacity = m_capacity == 0 ? 16 : m_capacity * 3 / 2;
            auto* grown = static_cast<PageRange*>(std::calloc(size_t(capacity), sizeof(PageRange)));
            if (!grown) std::abort();
            for (int i = 0; i < n; ++i) {
                grown[i].first.store(ranges[i].first.load(std::memory_order_relaxed), std::memory_order_relaxed);
                grown[i].last.store(ranges[i].last.load(std::memory_order_relaxed), std::memory_order_relaxed);
            }
            m_ranges.store(grown, std::memory_order_release);
            ranges = grown;
            m_capacity = capacity;
        }
        m_sequence.fetch_add(1, std::memory_order_acq_rel);
        int at = n;
        while (at > 0 && ranges[at - 1].first.load(std::memory_order_relaxed) > first) {
            ranges[at].first.store(ranges[at - 1].first.load(std::memory_order_relaxed), std::memory_order_relaxed);
            ranges[at].last.store(ranges[at - 1].last.load(std::memory_order_relaxed), std::memory_order_relaxed);
            --at;
        }
        ranges[at].first.store(first, std::memory_order_relaxed);
        ranges[at].last.store(last, std::memory_order_relaxed);
        m_count.store(n + 1, std::memory_order_relaxed);
        m_sequence.fetch_add(1, std::memory_order_release);
    }

    // The first byte of the page holding p, or 0.
    uintptr_t Find(uintptr_t p) const
    {
        for (int tries = 0;; ++tries) {
            uint32_t seq = m_sequence.load(std::memory_order_acquire);
            if (seq & 1) {
                // A writer is inside; when it stays there, it was preempted.
                if (tries >= 128) sched_yield();
                continue;
            }
            const PageRange* ranges = m_ranges.load(std::memory_order_acquire);
            int lo = 0, hi = m_count.load(std::memory_order_acquire);
            uintptr_t found = 0;
            while (lo < hi) {
                int mid = (lo + hi) >> 1;
                if (ranges[mid].last.load(std::memory_order_relaxed) < p)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo < m_count.load(std::memory_order_relaxed) && ranges[lo].first.load(std::memory_order_relaxed) <= p &&
                p <= ranges[lo].last.load(std::memory_order_relaxed))
                found = ranges[lo].first.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (m_sequence.load(std::memory_order_relaxed) == seq) return found;
        }
    }

private:
    SpinLock m_writer;
    std::atomic<PageRange*> m_ranges{nullptr};
    std::atomic<int> m_count{0};
    std::atomic<uint32_t> m_sequence{0};
    int m_capacity = 0;
};

constinit PoolPageTable g_pageTable;

// ---- Pools -----------------------------------------------------------------

constexpr size_t kPageHeader = 16;
constexpr uint8_t kPageFill = 0x78;

struct FreeBlock {
    FreeBlock* next;
};

// Under the address sanitizer a free pool block is poisoned past its link
// word, so a use after release is reported as it would be for the heap.
inline void PoisonFreeBlock(void* block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(FreeBlock), size - sizeof(FreeBlock));
#else
    (void)block;
    (void)size;
#endif
}
inline void UnpoisonBlock(void* block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    (void)block;
    (void)size;
#endif
}

class CBucketBase {
public:
    // Stops the program when a free block lies outside every page.
    virtual void Check() = 0;
    virtual size_t BlockSize() const = 0;
    virtual bool Release(void* block) = 0;

    void* Take(bool zeroFill)
    {
        std::lock_guard<SpinLock> guard(m_lock);
        if (!m_free && !AddPage()) return nullptr;
        FreeBlock* b = m_free;
        m_free = b->next;
        --m_freeCount;
        ++m_inUse;
        UnpoisonBlock(b, m_blockSize);
        if (zeroFill) std::memset(b, 0, m_blockSize);
        return b;
    }

    uint64_t FreeBytes()
    {
        std::lock_guard<SpinLock> guard(m_lock);
        return uint64_t(m_freeCount) * m_blockSize;
    }
    // Moves up to max blocks from the free list to a chain; the count taken.
    int32_t TakeBatch(FreeBlock** chain, int32_t max)
    {
        std::lock_guard<SpinLock> guard(m_lock);
        if (!m_free && !AddPage()) return 0;
        FreeBlock* first = m_free;
        FreeBlock* last = first;
        int32_t n = 1;
        while (n < max && last->next) {
            last = last->next;
            ++n;
        }
        m_free = last->next;
        last->next = nullptr;
        m_freeCount -= n;
        m_inUse += n;
        *chain = first;
        return n;
    }

    // Returns a chain of n blocks of this pool to the free list.
    void ReleaseBatch(FreeBlock* first, FreeBlock* last, int32_t n)
    {
        std::lock_guard<SpinLock> guard(m_lock);
        last->next = m_free;
        m_free = first;
        m_freeCount += n;
        m_inUse -= n;
    }

    // Index of the registered pool among the size classes, or -1.
    int32_t SizeClass() const { return m_sizeClass; }
    int32_t InUse() const { return m_inUse; }
    int32_t FreeCount() const { return m_freeCount; }

protected:
    constexpr CBucketBase(size_t blockSize, size_t pageBytes, bool registered, int32_t sizeClass)
        : m_blockSize(blockSize), m_pageBytes(pageBytes), m_registered(registered), m_sizeClass(sizeClass)
    {}

    // Under the pool lock.
    void Push(void* block)
    {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = m_free;
        m_free = b;
        PoisonFreeBlock(b, m_blockSize);
        ++m_freeCount;
        --m_inUse;
    }

    size_t PageAllocation() const { return kPageHeader + m_pageBytes + m_blockSize; }
    char* FirstBlock(char* page) const
    {
        uintptr_t p = reinterpret_cast<uintptr_t>(page) + kPageHeader;
        return reinterpret_cast<char*>((p + m_blockSize - 1) & ~uintptr_t(m_blockSize - 1));
    }
    size_t BlocksPerPage() const { return m_pageBytes / m_blockSize - 1; }

    // Whether a block lies in one of this pool's pages (header excluded). Under the pool lock.
    bool OwnsBlock(const void* block) const
    {
        uintptr_t b = reinterpret_cast<uintptr_t>(block);
        for (char* page = m_pages; page; page = *reinterpret_cast<char**>(page)) {
            uintptr_t first = reinterpret_cast<uintptr_t>(FirstBlock(page));
            if (b >= first && b < first + BlocksPerPage() * m_blockSize) return true;
        }
        return false;
    }

    void CheckFreeList()
    {
        std::lock_guard<SpinLock> guard(m_lock);
        for (FreeBlock* b = m_free; b; b = b->next)
            if (!OwnsBlock(b)) {
                std::fprintf(stderr, "Memory pool of %zu-byte blocks has a corrupt free list\n", m_blockSize);
                std::abort();
            }
    }

    SpinLock m_lock;

private:
    // Carves a new page in one pass; its blocks go on the free list in address order.
    bool AddPage()
    {
        char* page = static_cast<char*>(HeapAlloc(PageAllocation(), true));
        if (!page) return false;
        std::memset(page + kPageHeader, kPageFill, PageAllocation() - kPageHeader);
        reinterpret_cast<char**>(page)[0] = m_pages;
        reinterpret_cast<void**>(page)[1] = this;
        m_pages = page;
        char* first = FirstBlock(page);
        size_t count = BlocksPerPage();
        for (size_t i = 0; i + 1 < count; ++i)
            reinterpret_cast<FreeBlock*>(first + i * m_blockSize)->next =
                reinterpret_cast<FreeBlock*>(first + (i + 1) * m_blockSize);
        reinterpret_cast<FreeBlock*>(first + (count - 1) * m_blockSize)->next = m_free;
        for (size_t i = 0; i < count; ++i) PoisonFreeBlock(first + i * m_blockSize, m_blockSize);
        m_free = reinterpret_cast<FreeBlock*>(first);
        m_freeCount += int32_t(count);
        if (m_registered) {
            uintptr_t base = reinterpret_cast<uintptr_t>(page);
            g_pageTable.Insert(base, base + PageAllocation() - 1);
        }
        return true;
    }

    size_t m_blockSize;
    size_t m_pageBytes;
    bool m_registered;
    int32_t m_sizeClass;
    char* m_pages = nullptr;
    FreeBlock* m_free = nullptr;
    int32_t m_inUse = 0;
    int32_t m_freeCount = 0;
};

template <size_t BLOCK, size_t PAGE, bool REGISTERED, int32_t CLASS = -1> class CBucket final : public CBucketBase {
    static_assert((BLOCK & (BLOCK - 1)) == 0 && BLOCK >= sizeof(FreeBlock));

public:
    constexpr CBucket() : CBucketBase(BLOCK, PAGE, REGISTERED, CLASS) {}
    void Check() override { CheckFreeList(); }
    size_t BlockSize() const override { return BLOCK; }
    bool Release(void* block) override
    {
        std::lock_guard<SpinLock> guard(m_lock);
        if (!REGISTERED && !OwnsBlock(block)) return false;
        Push(block);
        return true;
    }
};

constinit CBucket<8, 131072, true, 0> g_pool8;
constinit CBucket<16, 262144, true, 1> g_pool16;
constinit CBucket<32, 262144, true, 2> g_pool32;
constinit CBucket<64, 524288, true, 3> g_pool64;
constinit CBucket<128, 524288, true, 4> g_pool128;
constinit CBucket<256, 1048576, true, 5> g_pool256;
constinit CBucket<512, 2097152, true, 6> g_pool512;
constinit CBucket<16384, 262144, true, 7> g_pool16k;
constinit CBucket<16, 1048576, false> g_slotPool;
constinit CBucket<32768, 1048576, false> g_stackPool;

CBucketBase* const g_registeredPools[] = {&g_pool8,   &g_pool16,  &g_pool32,  &g_pool64,
                                          &g_pool128, &g_pool256, &g_pool512, &g_pool16k};

constexpr int32_t kSizeClasses = 8;

// The block size of a size class, without asking its pool.
inline size_t ClassBlockSize(int32_t c) { return c == 7 ? 16384 : size_t(8) << c; }

// The size class of a request, or -1 for the heap.
inline int32_t SizeClassFor(size_t size)
{
    if (size <= 8) return 0;
    if (size <= 16) return 1;
    if (size <= 32) return 2;
    if (size <= 64) return 3;
    if (size <= 128) return 4;
    if (size <= 256) return 5;
    if (size <= 512) return 6;
    if (size == 16384) return 7;
    return -1;
}

// ---- Per-thread caches -------------------------------------------------------

// Each thread keeps a short stack of free blocks per size class in front of
// the pools, so the common allocation and release take no lock at all; the
// pools' locked free lists are touched a batch at a time.
constexpr int32_t kCacheLimit = 64;
constexpr int32_t kCacheBatch = 32;

struct ThreadCache {
    FreeBlock* head[kSizeClasses];
    // Written by the owning thread only; read by the memory report.
    std::atomic<int32_t> count[kSizeClasses];
    ThreadCache* next;
    bool registered;
};

constinit thread_local ThreadCache t_cache{};
// Set once the thread's cache has been handed back at thread exit.
constinit thread_local bool t_cacheRetired = false;
constinit std::mutex g_cacheListLock;
constinit ThreadCache* g_cacheList = nullptr;

void FlushClass(ThreadCache& cache, int32_t c, int32_t keep)
{
    int32_t n = cache.count[c].load(std::memory_order_relaxed) - keep;
    if (n <= 0) return;
    FreeBlock* first = cache.head[c];
    FreeBlock* last = first;
    for (int32_t i = 1; i < n; ++i) last = last->next;
    cache.head[c] = last->next;
    cache.count[c].store(keep, std::memory_order_relaxed);
    g_registeredPools[c]->ReleaseBatch(first, last, n);
}

// Gives a finished thread's blocks back to the pools.
struct ThreadCacheOwner {
    ~ThreadCacheOwner()
    {
        ThreadCache& cache = t_cache;
        for (int32_t c = 0; c < kSizeClasses; ++c) FlushClass(cache, c, 0);
        std::lock_guard<std::mutex> guard(g_cacheListLock);
        for (ThreadCache** link = &g_cacheList; *link; link = &(*link)->next)
            if (*link == &cache) {
                *link = cache.next;
                break;
            }
        cache.registered = false;
        t_cacheRetired = true;
    }
};

void RegisterThreadCache(ThreadCache& cache)
{
    if (t_cacheRetired) return;
    static thread_local ThreadCacheOwner owner;
    (void)&owner;
    std::lock_guard<std::mutex> guard(g_cacheListLock);
    cache.next = g_cacheList;
    g_cacheList = &cache;
    cache.registered = true;
}

// The cache's class is empty: take a batch from the pool.
__attribute__((noinline)) void* RefillAndTake(int32_t c)
{
    ThreadCache& cache = t_cache;
    if (!cache.registered) RegisterThreadCache(cache);
    if (t_cacheRetired) return g_registeredPools[c]->Take(false);
    FreeBlock* chain;
    int32_t n = g_registeredPools[c]->TakeBatch(&chain, kCacheBatch);
    if (n == 0) return nullptr;
    cache.head[c] = chain->next;
    cache.count[c].store(n - 1, std::memory_order_relaxed);
    UnpoisonBlock(chain, ClassBlockSize(c));
    return chain;
}

inline void* CacheTake(int32_t c)
{
    ThreadCache& cache = t_cache;
    FreeBlock* b = cache.head[c];
    if (!b) return RefillAndTake(c);
    cache.head[c] = b->next;
    cache.count[c].store(cache.count[c].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    UnpoisonBlock(b, ClassBlockSize(c));
    return b;
}

inline void CacheGive(int32_t c, void* block)
{
    ThreadCache& cache = t_cache;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = cache.head[c];
    cache.head[c] = b;
    PoisonFreeBlock(b, ClassBlockSize(c));
    int32_t n = cache.count[c].load(std::memory_order_relaxed) + 1;
    cache.count[c].store(n, std::memory_order_relaxed);
    if (n > kCacheLimit) FlushClass(cache, c, t_cacheRetired ? 0 : kCacheLimit - kCacheBatch);
}

uint64_t CachedBytes(int32_t c)
{
    std::lock_guard<std::mutex> guard(g_cacheListLock);
    uint64_t n = 0;
    for (ThreadCache* cache = g_cacheList; cache; cache = cache->next)
        n += uint64_t(cache->count[c].load(std::memory_order_relaxed));
    return n * g_registeredPools[c]->BlockSize();
}

// The registered pool whose page holds the block, or null.
inline CBucketBase* PoolOf(const void* block)
{
    uintptr_t page = g_pageTable.Find(reinterpret_cast<uintptr_t>(block));
    return page ? reinterpret_cast<CBucketBase* const*>(page)[1] : nullptr;
}

// Releases of one address never interleave.
constinit SpinLock g_addressLocks[32];
inline SpinLock& AddressLock(const void* block)
{
    uint32_t p = uint32_t(reinterpret_cast<uintptr_t>(block));
    uint32_t shifted = uint32_t(int32_t(p) >> 8);
    return g_addressLocks[((shifted ^ p) * 7u) & 31u];
}

void PrintFigures()
{
    int64_t used = 0, freeBytes = 0, peak = 0;
    Debug_GetMemoryStats(&used, &freeBytes, &peak);
    auto line = [](const char* format, int64_t n) {
        if (n) g_MainConsole->Output(format, (long long)n, (unsigned long long)n, double(n) / 1024.0 / 1024.0);
    };
    line("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", used);
    line("Free memory = %lld (0x%08llx) bytes %.2fMB\n", freeBytes);
    line("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", peak);
}

void ReportFailure(size_t size)
{
    PrintFigures();
    char message[1024];
    std::snprintf(message, sizeof message, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  (unsigned long long)size);
    Code_RaiseErrorText(message);
}

// Whether a request of that size is served by a pool now.
inline bool GoesToPool(size_t size) { return g_poolsOn.load(std::memory_order_relaxed) && SizeClassFor(size) >= 0; }

// Steps 2-3 of an allocation: a pool block or a heap block, no report.
inline void* AllocBlock(size_t size, bool zeroFill)
{
    if (g_poolsOn.load(std::memory_order_relaxed)) {
        int32_t c = SizeClassFor(size);
        if (c >= 0) {
            void* block = CacheTake(c);
            if (block && zeroFill) std::memset(block, 0, g_registeredPools[c]->BlockSize());
            return block;
        }
    }
    return HeapAlloc(size, zeroFill);
}

} // namespace

// ---- MemoryManager -----------------------------------------------------------

namespace MemoryManager {

void* Alloc(size_t size, const char*, int, bool zeroFill)
{
    if (size == 0) return nullptr;
    void* block = AllocBlock(size, zeroFill);
    if (!block) ReportFailure(size);
    return block;
}

void Free(void* block, bool alreadyLocked)
{
    if (!block) return;
    if (CBucketBase* pool = PoolOf(block)) {
        int32_t c = pool->SizeClass();
        if (c >= 0) {
            CacheGive(c, block);
            return;
        }
        if (pool->Release(block)) return;
    }
    SpinLock* lock = alreadyLocked ? nullptr : &AddressLock(block);
    if (lock) lock->lock();
    {
        std::lock_guard<std::mutex> guard(g_managerLock);
        HeapFreeLocked(block);
    }
    if (lock) lock->unlock();
}

size_t PoolBlockSize(const void* block)
{
    CBucketBase* pool = block ? PoolOf(block) : nullptr;
    return pool ? pool->BlockSize() : 0;
}

void* ReAlloc(void* block, size_t size, const char* file, int line, bool zeroFill)
{
    if (!block) return Alloc(size, file, line, zeroFill);
    size_t oldSize = PoolBlockSize(block);
    bool plainHeapBlock = false;
    if (oldSize == 0) {
        std::lock_guard<std::mutex> guard(g_managerLock);
        if (char* underlying = AlignedUnderlying(block); underlying && HasGuards(underlying)) {
            // Only the bytes of the underlying block past the aligned address are ours.
            oldSize = HeaderOf(underlying)->size - size_t(static_cast<char*>(block) - underlying);
        } else if (HasGuards(block)) {
            oldSize = HeaderOf(block)->size;
            plainHeapBlock = true;
        } else {
            g_MainConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
            std::abort();
        }
    }
    if (size == oldSize) return block;
    if (size == 0) {
        Free(block, true);
        return nullptr;
    }
    const size_t kept = size < oldSize ? size : oldSize;
    if (plainHeapBlock && !GoesToPool(size)) {
        // Heap to heap: the C runtime may grow the block where it lies.
        char* grown = static_cast<char*>(HeapReAlloc(block, size));
        if (!grown) {
            ReportFailure(size);
            return nullptr;
        }
        if (zeroFill && size > kept) std::memset(grown + kept, 0, size - kept);
        return grown;
    }
    char* grown = static_cast<char*>(Alloc(size, file, line, false));
    if (!grown) return nullptr;
    std::memcpy(grown, block, kept);
    // Zero-fill clears what the copy did not write: a pool block all through.
    if (zeroFill) {
        const size_t poolSize = PoolBlockSize(grown);
        const size_t end = poolSize ? poolSize : size;
        if (end > kept) std::memset(grown + kept, 0, end - kept);
    }
    Free(block, true);
    return grown;
}

void* ReAllocRef(void** blockAddress, size_t size, const char* file, int line)
{
    *blockAddress = ReAlloc(*blockAddress, size, file, line, true);
    return *blockAddress;
}

void* AllocAligned(size_t size, size_t alignment, const char*, int)
{
    if (size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    char* raw = static_cast<char*>(AllocBlock(size + alignment - 1, false));
    if (!raw) return nullptr;
    uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (p + alignment - 1) & ~uintptr_t(alignment - 1);
    if (aligned == p) return raw;
    // Pool blocks are aligned to their own size, and heap blocks to 16, so a
    // moved block always has at least 16 bytes in front of it for the tag.
    char* out = reinterpret_cast<char*>(aligned);
    uint32_t tag = kAlignTag, distance = uint32_t(aligned - p) | kAlignBit;
    std::memcpy(out - 8, &tag, 4);
    std::memcpy(out - 4, &distance, 4);
    return out;
}

bool IsHeapBlock(const void* block)
{
    if (!block || PoolOf(block)) return false;
    std::lock_guard<std::mutex> guard(g_managerLock);
    if (char* underlying = AlignedUnderlying(block)) return HasGuards(underlying);
    return HasGuards(block);
}

void* Calloc(size_t count, size_t size)
{
    if (size && count > SIZE_MAX / size) return nullptr;
    return Alloc(count * size, __FILE__, __LINE__, true);
}
void* AllocRaw(size_t size) { return Alloc(size, __FILE__, __LINE__, false); }
void* ReAllocZero(void* block, size_t size) { return ReAlloc(block, size, __FILE__, __LINE__, true); }
char* StrDup(const char* text)
{
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Alloc(n, __FILE__, __LINE__, true));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}
void FreeBlock(void* block) { Free(block, false); }

void EnablePools() { g_poolsOn.store(true, std::memory_order_relaxed); }
bool PoolsEnabled() { return g_poolsOn.load(std::memory_order_relaxed); }

uint64_t HeapBytes()
{
    std::lock_guard<std::mutex> guard(g_managerLock);
    return g_heapBytes;
}
uint64_t HeapPeak()
{
    std::lock_guard<std::mutex> guard(g_managerLock);
    return g_heapPeak;
}

void RaisePeak(uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(g_managerLock);
    if (bytes > g_heapPeak) g_heapPeak = bytes;
}

uint64_t PoolFreeBytes()
{
    uint64_t total = g_stackPool.FreeBytes();
    for (int32_t c = 0; c < kSizeClasses; ++c) total += g_registeredPools[c]->FreeBytes() + CachedBytes(c);
    return total;
}

int GetStats(StatsCallback callback, void* user, bool quiet)
{
    int64_t used = 0, freeBytes = 0, peak = 0;
    Debug_GetMemoryStats(&used, &freeBytes, &peak);
    int result = 0;
    if (callback) {
        if (used) result = callback(user, "totalUsed", used);
        if (freeBytes) result = callback(user, "free", freeBytes);
        if (peak) result = callback(user, "peakUsage", peak);
    }
    if (!quiet) PrintFigures();
    return result;
}

void* AllocStackPage() { return g_stackPool.Take(false); }
void FreeStackPage(void* page)
{
    if (page && !g_stackPool.Release(page)) Free(page, false);
}

} // namespace MemoryManager

// ---- Value slots -------------------------------------------------------------

namespace {
// Released member slots, linked through their first 8 bytes; main thread only.
constinit RValue* g_slotFreeList = nullptr;
constinit int32_t g_slotFreeCount = 0;

RValue*& SlotNext(RValue* slot) { return *reinterpret_cast<RValue**>(slot); }
} // namespace

RValue* RValuePool_AllocSlot()
{
    if (RValue* slot = g_slotFreeList) {
        g_slotFreeList = SlotNext(slot);
        --g_slotFreeCount;
        return slot;
    }
    return static_cast<RValue*>(g_slotPool.Take(false));
}

void RValuePool_FreeSlot(RValue* slot)
{
    SlotNext(slot) = g_slotFreeList;
    g_slotFreeList = slot;
    ++g_slotFreeCount;
}

void RValuePool_SpliceFreeList(RValue* first, RValue* last, int32_t count)
{
    if (!first) return;
    SlotNext(last) = g_slotFreeList;
    g_slotFreeList = first;
    g_slotFreeCount += count;
}

uint64_t RValuePool_FreeBytes() { return (uint64_t(g_slotPool.FreeBytes() / 16) + uint64_t(g_slotFreeCount)) * 16; }

// ---- The string-release lock ---------------------------------------------------

namespace {
// Held for a decrement and, at most, two frees: a slim lock keeps every
// string release a handful of instructions.
constinit SpinLock g_stringReleaseLock;
} // namespace

void MemoryManagerMutex_Lock() { g_stringReleaseLock.lock(); }
void MemoryManagerMutex_Unlock() { g_stringReleaseLock.unlock(); }

// ---- The nursery -------------------------------------------------------------------

namespace {
struct Nursery {
    char* base = nullptr;
    size_t capacity = 0;
    size_t target = 0;
    char* next = nullptr;
    size_t left = 0;
    char* last = nullptr;
    char* overflow = nullptr; // chain linked through each block's first 8 bytes
};
constinit Nursery g_nursery;

Mutex& NurseryMutex()
{
    static Mutex mutex("NurseryMutex");
    return mutex;
}
} // namespace

namespace {
// Hands out size bytes at an address that is a multiple of align (a power of two, 1 for any).
void* NurseryTake(size_t size, size_t align)
{
    MutexLock guard(NurseryMutex());
    Nursery& n = g_nursery;
    size_t pad = size_t(0 - reinterpret_cast<uintptr_t>(n.next)) & (align - 1);
    if (n.left < pad + size) {
        const size_t need = size + align - 1;
        size_t c = n.target * 3 / 2;
        if (c < need) c = need * 3 / 2;
        char* block = static_cast<char*>(MemoryManager::Alloc(c + 8, __FILE__, __LINE__, true));
        if (!block) return nullptr;
        n.target = c;
        *reinterpret_cast<char**>(block) = n.overflow;
        n.overflow = block;
        n.next = block + 8;
        n.left = c;
        pad = size_t(0 - reinterpret_cast<uintptr_t>(n.next)) & (align - 1);
    }
    n.next += pad;
    n.left -= pad;
    char* out = n.next;
    n.last = out;
    n.next += size;
    n.left -= size;
    return out;
}
} // namespace

void* Nursery_Alloc(size_t size) { return NurseryTake(size, 1); }

void* Nursery_AllocAligned(size_t size) { return NurseryTake(size, alignof(RValue)); }

void Nursery_Free(void* block)
{
    MutexLock guard(NurseryMutex());
    Nursery& n = g_nursery;
    if (!block || block != n.last) return;
    n.left += size_t(n.next - n.last);
    n.next = n.last;
    n.last = nullptr;
}

void Nursery_Reset()
{
    MutexLock guard(NurseryMutex());
    Nursery& n = g_nursery;
    while (char* block = n.overflow) {
        n.overflow = *reinterpret_cast<char**>(block);
        MemoryManager::Free(block);
    }
    if (n.target != n.capacity) {
        char* grown = static_cast<char*>(MemoryManager::ReAlloc(n.base, n.target, __FILE__, __LINE__, true));
        if (grown || n.target == 0) {
            n.base = grown;
            n.capacity = n.target;
        }
    }
    n.next = n.base;
    n.left = n.capacity;
    n.last = nullptr;
}

void Nursery_GetState(size_t* capacity, size_t* target, size_t* left)
{
    MutexLock guard(NurseryMutex());
    if (capacity) *capacity = g_nursery.capacity;
    if (target) *target = g_nursery.target;
    if (left) *left = g_nursery.left;
}

// ---- Global new and delete ---------------------------------------------------------

#if defined(KELVRIN_REPLACE_NEW) && KELVRIN_REPLACE_NEW
// new of 0 bytes must still give a distinct block, and a failed new throws.
static void* NewBlock(size_t size, int line)
{
    void* block = MemoryManager::Alloc(size ? size : 1, __FILE__, line, true);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new(size_t size) { return NewBlock(size, __LINE__); }
void* operator new[](size_t size) { return NewBlock(size, __LINE__); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, true);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t align)
{
    void* block = MemoryManager::AllocAligned(size ? size : 1, size_t(align), __FILE__, __LINE__);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* block) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block) noexcept { MemoryManager::Free(block, false); }
void operator delete(void* block, size_t) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block, size_t) noexcept { MemoryManager::Free(block, false); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemoryManager::Free(block, false); }
void operator delete(void* block, std::align_val_t) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block, std::align_val_t) noexcept { MemoryManager::Free(block, false); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { MemoryManager::Free(block, false); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { MemoryManager::Free(block, false); }
#endif

void TextBuffer_Grow(TextBuffer* buffer, int32_t extra)
{
    int64_t capacity = buffer->capacity > 0 ? int64_t(buffer->capacity) * 3 / 2 : int64_t(extra) * 3 / 2;
    int64_t needed = (int64_t(buffer->length) + extra) * 3 / 2;
    if (needed > capacity) capacity = needed;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    if (capacity <= buffer->capacity) return;
    // Through the manager, like the buffer's other growth and its release.
    char* grown = static_cast<char*>(MemoryManager::ReAlloc(buffer->data, size_t(capacity), __FILE__, __LINE__, false));
    if (!grown) return;
    buffer->data = grown;
    buffer->capacity = int32_t(capacity);
}
int64_t Memory_FrameWorkTime = 0;
