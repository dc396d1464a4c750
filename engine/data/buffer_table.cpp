#include "data/buffer_table.h"

#include <vector>

#include "platform/threads.h"
#include "script/errors.h"
#include "script/memory.h"

namespace {

constexpr int32_t kFirstCapacity = 32;

std::vector<IBuffer*>& Slots()
{
    static std::vector<IBuffer*> slots;
    return slots;
}

// Marks a slot taken while its buffer is being made.
IBuffer* Placeholder() { return reinterpret_cast<IBuffer*>(uintptr_t(1)); }

bool Live(IBuffer* b) { return b != nullptr && b != Placeholder(); }

} // namespace

Mutex& Buffer_AllocLock()
{
    static Mutex lock("Buffer_Alloc");
    return lock;
}

// Slot reads and writes hold the table lock too: worker threads look buffers
// up while another thread may grow the table.
namespace {
void Store(int32_t index, IBuffer* buffer)
{
    MutexLock hold(Buffer_AllocLock());
    Slots()[size_t(index)] = buffer;
}
} // namespace

int32_t Buffer_AllocSlot()
{
    MutexLock hold(Buffer_AllocLock());
    auto& slots = Slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) {
            slots[i] = Placeholder();
            return int32_t(i);
        }
    }
    const size_t first = slots.size();
    slots.resize(first == 0 ? kFirstCapacity : first * 2, nullptr);
    slots[first] = Placeholder();
    return int32_t(first);
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment)
{
    if (type < BUFFER_FIXED || type > BUFFER_VBUFFER) return -1;
    const int32_t index = Buffer_AllocSlot();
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
    MutexLock hold(Buffer_AllocLock());
    auto& slots = Slots();
    if (index < 0 || size_t(index) >= slots.size()) return nullptr;
    IBuffer* b = slots[size_t(index)];
    return Live(b) ? b : nullptr;
}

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
    for (IBuffer*& b : Slots()) {
        if (Live(b)) delete b;
        b = nullptr;
    }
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
    auto& slots = Slots();
    int32_t count = 0, top = -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (Live(slots[i])) {
            ++count;
            top = int32_t(i);
        }
    }
    if (highest) *highest = top;
    if (capacity) *capacity = int32_t(slots.size());
    return count;
}
