// CDS_Queue, CDS_Stack and CDS_Priority: growth, compaction and the extreme scan.
//
// Values come and go only through the store and release of the element rules. A value
// passed in may live in the structure itself: it is read by bits before any array moves.
// A slot emptied by a take-out is released and set to the number 0.
#include "data/ds_queue.h"

#include <cstdlib>
#include <cstring>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "script/memory.h"

namespace {

constexpr int32_t GROWTH = 16;

// The array resized to newCapacity slots: the first keep slots move over as they are,
// the rest hold the number 0.
RValue* Resized(RValue* items, int32_t keep, int32_t newCapacity)
{
    auto* fresh = static_cast<RValue*>(
        MemoryManager::ReAlloc(items, sizeof(RValue) * size_t(newCapacity), __FILE__, __LINE__, true));
    if (fresh == nullptr) std::abort();
    if (newCapacity > keep)
        std::memset(static_cast<void*>(fresh + keep), 0, sizeof(RValue) * size_t(newCapacity - keep));
    return fresh;
}

void ReleaseToZero(RValue* slot)
{
    DS_ReleaseValue(slot);
    RValue_InitReal(slot, 0.0);
}

void ReleaseAll(RValue* items, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) DS_ReleaseValue(&items[i]);
}

void FreeArray(RValue** items)
{
    MemoryManager::Free(*items);
    *items = nullptr;
}

// out released, then a copy of the slot.
void CopyOut(RValue* out, const RValue* slot) { RValue_Assign(out, slot); }

// The destination array becomes count slots, each a copy of the source's (destination released first).
RValue* CopySlots(RValue* destination, int32_t destinationCount, const RValue* source, int32_t count, DS_GCProxy* proxy)
{
    ReleaseAll(destination, destinationCount);
    if (count <= 0) {
        MemoryManager::Free(destination);
        return nullptr;
    }
    destination = Resized(destination, 0, count);
    for (int32_t i = 0; i < count; ++i) DS_StoreValue(&destination[i], &source[i], proxy);
    return destination;
}

} // namespace

// ---- queue ---------------------------------------------------------------------

CDS_Queue::~CDS_Queue()
{
    Clear();
    FreeArray(&items);
}

void CDS_Queue::Enqueue(const RValue* value)
{
    const RValue v = DS_BitsOf(value);
    DS_NoteStore(&proxy, DS_TYPE_QUEUE, this, &v);
    if (tail >= capacity) {
        items = Resized(items, capacity, tail + GROWTH);
        capacity = tail + GROWTH;
    }
    DS_StoreValue(&items[tail], &v, proxy);
    ++tail;
}

bool CDS_Queue::Dequeue(RValue* out)
{
    if (head == tail) return false;
    CopyOut(out, &items[head]);
    ReleaseToZero(&items[head]);
    ++head;
    if (head > GROWTH && head > tail / 2) {
        for (int32_t i = 0; head + i < tail; ++i) {
            items[i] = items[head + i];
            RValue_InitReal(&items[head + i], 0.0);
        }
        tail -= head;
        head = 0;
    }
    return true;
}

void CDS_Queue::Clear()
{
    head = tail = 0;
    ReleaseAll(items, capacity);
    capacity = 0;
    DS_DetachProxy(&proxy);
}

void CDS_Queue::Assign(const CDS_Queue* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    if (proxy == nullptr && source->proxy != nullptr) proxy = new DS_GCProxy(DS_TYPE_QUEUE, this);
    items = CopySlots(items, capacity, source->items, source->capacity, proxy);
    capacity = source->capacity;
    head = source->head;
    tail = source->tail;
}

// ---- stack ---------------------------------------------------------------------

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value)
{
    const RValue v = DS_BitsOf(value);
    DS_NoteStore(&proxy, DS_TYPE_STACK, this, &v);
    if (count >= capacity) {
        items = Resized(items, capacity, count + GROWTH);
        capacity = count + GROWTH;
    }
    DS_StoreValue(&items[count], &v, proxy);
    ++count;
}

bool CDS_Stack::Pop(RValue* out)
{
    if (count == 0) return false;
    --count;
    CopyOut(out, &items[count]);
    ReleaseToZero(&items[count]);
    return true;
}

void CDS_Stack::Clear()
{
    ReleaseAll(items, count);
    count = capacity = 0;
    FreeArray(&items);
    DS_DetachProxy(&proxy);
}

void CDS_Stack::Assign(const CDS_Stack* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    if (proxy == nullptr && source->proxy != nullptr) proxy = new DS_GCProxy(DS_TYPE_STACK, this);
    items = CopySlots(items, capacity, source->items, source->capacity, proxy);
    capacity = source->capacity;
    count = source->count;
}

// ---- priority queue ------------------------------------------------------------

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    const RValue v = DS_BitsOf(value);
    const RValue p = DS_BitsOf(priority);
    DS_NoteStore(&proxy, DS_TYPE_PRIORITY, this, &v);
    DS_NoteStore(&proxy, DS_TYPE_PRIORITY, this, &p);
    if (count >= valueCapacity) {
        values = Resized(values, valueCapacity, count + GROWTH);
        priorities = Resized(priorities, priorityCapacity, count + GROWTH);
        valueCapacity = priorityCapacity = count + GROWTH;
    }
    DS_StoreValue(&values[count], &v, proxy);
    DS_StoreValue(&priorities[count], &p, proxy);
    ++count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i)
        if (DS_Compare(&values[i], value) == 0) return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    const int32_t i = IndexOf(value);
    if (i < 0) return;
    DS_NoteStore(&proxy, DS_TYPE_PRIORITY, this, priority);
    DS_StoreValue(&priorities[i], priority, proxy);
}

RValue* CDS_Priority::FindPriority(const RValue* value) const
{
    const int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &priorities[i];
}

void CDS_Priority::RemoveAt(int32_t index)
{
    DS_ReleaseValue(&values[index]);
    DS_ReleaseValue(&priorities[index]);
    const int32_t last = count - 1;
    values[index] = values[last];
    priorities[index] = priorities[last];
    RValue_InitReal(&values[last], 0.0);
    RValue_InitReal(&priorities[last], 0.0);
    count = last;
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    const int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

int32_t CDS_Priority::Extreme(int sign) const
{
    if (count == 0) return -1;
    int32_t candidate = 0;
    for (int32_t i = 1; i < count; ++i) {
        const int c = DS_Compare(&priorities[i], &priorities[candidate]);
        // -2 (not ordered) counts as lower.
        if (sign > 0 ? c > 0 : c < 0) candidate = i;
    }
    return candidate;
}

void CDS_Priority::DeleteMax(RValue* out)
{
    RValue_Free(out);
    RValue_InitReal(out, 0.0);
    const int32_t i = Extreme(1);
    if (i < 0) return;
    CopyOut(out, &values[i]);
    RemoveAt(i);
}

void CDS_Priority::DeleteMin(RValue* out)
{
    RValue_Free(out);
    RValue_InitReal(out, 0.0);
    const int32_t i = Extreme(-1);
    if (i < 0) return;
    CopyOut(out, &values[i]);
    RemoveAt(i);
}

RValue* CDS_Priority::FindMax() const
{
    const int32_t i = Extreme(1);
    return i < 0 ? nullptr : &values[i];
}

RValue* CDS_Priority::FindMin() const
{
    const int32_t i = Extreme(-1);
    return i < 0 ? nullptr : &values[i];
}

void CDS_Priority::Clear()
{
    count = 0;
    ReleaseAll(values, valueCapacity);
    ReleaseAll(priorities, priorityCapacity);
    FreeArray(&values);
    FreeArray(&priorities);
    valueCapacity = priorityCapacity = 0;
    DS_DetachProxy(&proxy);
}

void CDS_Priority::Assign(const CDS_Priority* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    if (proxy == nullptr && source->proxy != nullptr) proxy = new DS_GCProxy(DS_TYPE_PRIORITY, this);
    values = CopySlots(values, valueCapacity, source->values, source->valueCapacity, proxy);
    priorities = CopySlots(priorities, priorityCapacity, source->priorities, source->priorityCapacity, proxy);
    valueCapacity = source->valueCapacity;
    priorityCapacity = source->priorityCapacity;
    count = source->count;
}
