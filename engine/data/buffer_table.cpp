#include "data/buffer_table.h"

#include <atomic>
#include <bit>

#include "platform/threads.h"
#include "script/errors.h"
#include "script/memory.h"

namespace {

constexpr int32_t kFirstCapacity = 32;
// Slots live in segments that never move: segment 0 holds slots 0-31, segment k (k >= 1) the
// 32 << (k - 1) slots from 32 << (k - 1) on. Growing adds a segment, so a reader on another
// thread (a zip or save job looking up its buffer) never meets storage that was moved or
// freed under it.
constexpr int kSegments = 27;
std::atomic<std::atomic<IBuffer*>*> g_segments[kSegments];
std::atomic<int32_t> g_capacity{0};

std::atomic<IBuffer*>& SlotAt(int32_t index)
{
    const int segment = std::bit_width(uint32_t(index) >> 5);
    const int32_t base = segment == 0 ? 0 : kFirstCapacity << (segment - 1);
    return g_segments[segment].load(std::memory_order_acquire)[index - base];
}

// Marks a slot taken while its buffer is being made.
IBuffer* Placeholder() { return reinterpret_cast<IBuffer*>(uintptr_t(1)); }

bool Live(IBuffer* b) { return b != nullptr && b != Placeholder(); }

void Store(int32_t index, IBuffer* buffer) { SlotAt(index).store(buffer, std::memory_order_release); }

// Doubles the table (under "Buffer_Alloc"); false when it cannot grow any more.
bool Grow()
{
    const int32_t capacity = g_capacity.load(std::memory_order_relaxed);
    const int segment = capacity == 0 ? 0 : std::bit_width(uint32_t(capacity) >> 5);
    if (segment >= kSegments) return false;
    const int32_t count = segment == 0 ? kFirstCapacity : kFirstCapacity << (segment - 1);
    // A segment kept from before Buffer_DeleteAll is empty already and is used again.
    if (g_segments[segment].load(std::memory_order_acquire) == nullptr) {
        auto* slots = new std::atomic<IBuffer*>[size_t(count)];
        for (int32_t i = 0; i < count; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
        g_segments[segment].store(slots, std::memory_order_release);
    }
    g_capacity.store(capacity + count, std::memory_order_release);
    return true;
}

} // namespace

Mutex& Buffer_AllocLock()
{
    static Mutex lock("Buffer_Alloc");
    return lock;
}

int32_t Buffer_AllocSlot()
{
    MutexLock hold(Buffer_AllocLock());
    const int32_t capacity = g_capacity.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < capacity; ++i) {
        if (SlotAt(i).load(std::memory_order_relaxed) == nullptr) {
            Store(i, Placeholder());
            return i;
        }
    }
    if (!Grow()) return -1;
    Store(capacity, Placeholder());
    return capacity;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    if (type < BUFFER_FIXED || type > BUFFER_VBUFFER) return -1;
    const int32_t index = Buffer_AllocSlot();
    if (index < 0) return -1;
    IBuffer* buffer = type == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                          : new Buffer_Standard(size, type, alignment);
    Store(index, buffer);
    return index;
}

int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool owns, int32_t type, int32_t alignment)
{
    const int32_t index = Buffer_AllocSlot();
    IBuffer* buffer;
    if (type == BUFFER_FAST) {
        buffer = new Buffer_Fast(size, type, alignment);
        buffer->WriteArray(BUFFER_U8, block, size);
        if (owns) MemoryManager::Free(block);
    } else {
        buffer = new Buffer_Standard(block, size, type, alignment, owns);
    }
    buffer->usedSize = buffer->size;
    Store(index, buffer);
    return index;
}

void Buffer_Adopt(int32_t index, IBuffer* buffer) { Store(index, buffer); }

IBuffer* Buffer_Get(int32_t index)
{
    if (index < 0 || index >= g_capacity.load(std::memory_order_acquire)) return nullptr;
    IBuffer* b = SlotAt(index).load(std::memory_order_acquire);
    return Live(b) ? b : nullptr;
}

int32_t Buffer_Capacity() { return g_capacity.load(std::memory_order_acquire); }

void Buffer_Free(int32_t index)
{
    MutexLock hold(Buffer_AllocLock());
    IBuffer* b = Buffer_Get(index);
    if (!b) return;
    delete b;
    Store(index, nullptr);
}

void Buffer_DeleteAll()
{
    const int32_t capacity = g_capacity.load(std::memory_order_acquire);
    for (int32_t i = 0; i < capacity; ++i) {
        IBuffer* b = SlotAt(i).exchange(nullptr, std::memory_order_acq_rel);
        if (Live(b)) delete b;
    }
    // The table starts again at capacity 0; its segments stay for the next growth.
    g_capacity.store(0, std::memory_order_release);
}

int32_t Buffer_Write(int32_t index, int32_t dataType, RValue* value)
{
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Code_RaiseError("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->Write(dataType, value);
}

int32_t Buffer_WriteBlock(int32_t index, const void* bytes, int32_t count)
{
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Code_RaiseError("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->WriteArray(BUFFER_U8, bytes, count);
}

int32_t Buffer_CountLive(int32_t* highest, int32_t* capacity)
{
    const int32_t slots = g_capacity.load(std::memory_order_acquire);
    int32_t count = 0, top = -1;
    for (int32_t i = 0; i < slots; ++i) {
        if (Live(SlotAt(i).load(std::memory_order_acquire))) {
            ++count;
            top = i;
        }
    }
    if (highest) *highest = top;
    if (capacity) *capacity = slots;
    return count;
}
