// CDS_List: positional storage, search, sort, shuffle and copy of list values.
//
// Values come and go only through the store and release of the element rules, so each
// item holds exactly one reference. A value passed in may live in the list itself: it is
// read before the array moves or the slot is released.
#include "data/ds_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "script/errors.h"
#include "script/memory.h"
#include "script/random.h"

CDS_List::~CDS_List()
{
    Clear();
    MemoryManager::Free(items);
    items = nullptr;
    DS_DetachProxy(&proxy);
}

void CDS_List::Reserve(int32_t newCapacity)
{
    if (newCapacity <= capacity) return;
    items = static_cast<RValue*>(
        MemoryManager::ReAlloc(items, sizeof(RValue) * size_t(newCapacity), __FILE__, __LINE__, true));
    if (items == nullptr) std::abort();
    std::memset(static_cast<void*>(items + capacity), 0, sizeof(RValue) * size_t(newCapacity - capacity));
    capacity = newCapacity;
}

void CDS_List::Add(const RValue* value)
{
    const RValue v = DS_BitsOf(value);
    DS_NoteStore(&proxy, DS_TYPE_LIST, this, &v);
    if (count == capacity) Reserve(count + (capacity < 128 ? 16 : capacity / 8));
    DS_StoreValue(&items[count], &v, proxy);
    ++count;
}

void CDS_List::Insert(int32_t position, const RValue* value)
{
    if (position < 0 || position > count) return;
    const RValue v = DS_BitsOf(value);
    DS_NoteStore(&proxy, DS_TYPE_LIST, this, &v);
    if (count >= capacity) Reserve(count + 16);
    std::memmove(static_cast<void*>(items + position + 1), items + position, sizeof(RValue) * size_t(count - position));
    RValue_InitReal(&items[position], 0.0);
    ++count;
    DS_StoreValue(&items[position], &v, proxy);
}

void CDS_List::Set(int32_t position, const RValue* value, RValue* old)
{
    if (position < 0) {
        Code_RaiseError("DS_LIST index is negative (%d)\n", position);
        return;
    }
    const RValue v = DS_BitsOf(value);
    DS_NoteStore(&proxy, DS_TYPE_LIST, this, &v);
    const int32_t newCount = position >= count ? position + 1 : count;
    if (newCount >= capacity) Reserve(newCount + 16);
    count = newCount;
    if (old) RValue_Assign(old, &items[position]);
    DS_StoreValue(&items[position], &v, proxy);
}

void CDS_List::Replace(int32_t position, const RValue* value)
{
    if (position < 0 || position >= count) {
        Code_RaiseError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", position);
        return;
    }
    DS_NoteStore(&proxy, DS_TYPE_LIST, this, value);
    DS_StoreValue(&items[position], value, proxy);
}

void CDS_List::Delete(int32_t position)
{
    if (position < 0 || position >= count) return;
    DS_ReleaseValue(&items[position]);
    std::memmove(static_cast<void*>(items + position), items + position + 1,
                 sizeof(RValue) * size_t(count - position - 1));
    --count;
    RValue_InitReal(&items[count], 0.0);
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i)
        if (DS_Compare(&items[i], value) == 0) return i;
    return -1;
}

RValue* CDS_List::GetItem(int32_t position) const
{
    return position >= 0 && position < count ? &items[position] : nullptr;
}

void CDS_List::Clear()
{
    DsMutexLock hold;
    const uint32_t savedStamp = stamp;
    stamp = DS_STAMP_BUSY;
    for (int32_t i = 0; i < count; ++i) {
        RValue* item = &items[i];
        if (DS_IsFlagged(item)) DS_DestroyNested(item);
        item->kind &= 0xFFFFu;
        DS_ReleaseValue(item);
    }
    if (items) std::memset(static_cast<void*>(items), 0, sizeof(RValue) * size_t(capacity));
    count = 0;
    DS_DetachProxy(&proxy);
    stamp = savedStamp;
}

void CDS_List::Sort(bool ascending)
{
    // A merge sort: it stays inside the array even when the comparison is not a strict
    // order (numbers within the precision, values that cannot be ordered).
    const int direction = ascending ? 1 : -1;
    std::stable_sort(items, items + count,
                     [direction](const RValue& a, const RValue& b) { return DS_Compare(&a, &b) * direction < 0; });
}

void CDS_List::Shuffle()
{
    for (int32_t n = 0; n < count * 8; ++n) {
        const uint32_t i = Random_Mod(count);
        const uint32_t j = Random_Mod(count);
        std::swap(items[i], items[j]);
    }
}

void CDS_List::Assign(const CDS_List* source)
{
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this) return;
    for (int32_t i = 0; i < count; ++i) DS_ReleaseValue(&items[i]);
    MemoryManager::Free(items);
    items = nullptr;
    capacity = 0;
    Reserve(source->capacity);
    count = source->count;
    if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_TYPE_LIST, this);
    for (int32_t i = 0; i < capacity; ++i) DS_StoreValue(&items[i], &source->items[i], proxy);
}
