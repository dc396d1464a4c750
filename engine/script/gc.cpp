#include "script/gc.h"

#include <cstdlib>
#include <cstring>

#include "script/memory.h"
#include "script/object.h"

bool g_GCOn = true;
bool GC_Enabled = true;
GCWriteContextStack g_GCWriteContext;
GCObjectTable g_GCObjectTable;

namespace {
int64_t s_targetFrameTime = 100;
bool s_collectRequested = false;
bool s_threadMode = true;
bool s_loadingGameData = false;
uint32_t s_cycle = 1;
}

void GC_Enable(bool enabled) { GC_Enabled = enabled; }
bool GC_IsEnabled() { return GC_Enabled; }
void GC_RequestCollection() { s_collectRequested = true; }
void GC_SetTargetFrameTime(int64_t microseconds) { s_targetFrameTime = microseconds; }
int64_t GC_GetTargetFrameTime() { return s_targetFrameTime; }
void GC_SetThreadMode(bool on) { s_threadMode = on; }
bool GC_GetThreadMode() { return s_threadMode; }
void GC_SetLoadingGameData(bool loading) { s_loadingGameData = loading; }
int GC_GetAllocationGeneration() { return s_loadingGameData ? 4 : 0; }
uint32_t GC_GetCurrentCycle() { return s_cycle; }

// ---- object table ---------------------------------------------------------

void GCObjectTable::PushRange(int first, int last)
{
    if (m_rangeCount == m_rangeCapacity) {
        m_rangeCapacity = m_rangeCapacity ? m_rangeCapacity * 2 : 16;
        m_ranges = static_cast<Range*>(std::realloc(m_ranges, sizeof(Range) * m_rangeCapacity));
    }
    m_ranges[m_rangeCount++] = {first, last};
}

void GCObjectTable::Grow()
{
    const int oldSize = m_size;
    const int newSize = (oldSize * 3 + 3) / 2;
    m_objects = static_cast<DVObjectBase**>(std::realloc(m_objects, sizeof(DVObjectBase*) * newSize));
    std::memset(m_objects + oldSize, 0, sizeof(DVObjectBase*) * (newSize - oldSize));
    const int oldWords = (oldSize + 31) / 32, newWords = (newSize + 31) / 32;
    m_bits = static_cast<uint32_t*>(std::realloc(m_bits, sizeof(uint32_t) * newWords));
    std::memset(m_bits + oldWords, 0, sizeof(uint32_t) * (newWords - oldWords));
    m_size = newSize;
    PushRange(oldSize, newSize - 1);
}

int GCObjectTable::AddObject(DVObjectBase* object)
{
    if (m_count >= m_size) Grow();
    int slot = -1;
    while (m_rangeCount > 0) {
        Range& top = m_ranges[m_rangeCount - 1];
        const int candidate = top.first;
        if (top.first >= top.last) --m_rangeCount;
        else ++top.first;
        if (candidate < m_size && !IsOccupied(candidate)) {
            slot = candidate;
            break;
        }
    }
    if (slot < 0) {
        // The free ranges ran dry: look round the table from the hint.
        for (int i = 0; i < m_size; ++i) {
            const int candidate = (m_hint + i) % m_size;
            if (!IsOccupied(candidate)) {
                slot = candidate;
                break;
            }
        }
    }
    m_objects[slot] = object;
    m_hint = slot;
    m_bits[slot >> 5] |= 1u << (slot & 31);
    ++m_count;
    return slot;
}

void GCObjectTable::RemoveSlot(int slot)
{
    if (slot < 0 || slot >= m_size || !IsOccupied(slot)) return;
    m_objects[slot] = nullptr;
    PushRange(slot, slot);
    if (slot < m_hint) m_hint = slot;
    m_bits[slot >> 5] &= ~(1u << (slot & 31));
    --m_count;
}

void GCObjectTable::MoveObject(int from, int to)
{
    m_objects[to] = m_objects[from];
    m_objects[from] = nullptr;
    m_bits[to >> 5] |= 1u << (to & 31);
    m_bits[from >> 5] &= ~(1u << (from & 31));
}

void GCObjectTable::SetSingleFreeRange(int first)
{
    m_rangeCount = 0;
    if (first < m_size) PushRange(first, m_size - 1);
}

void GCObjectTable::Reset()
{
    std::free(m_objects);
    std::free(m_bits);
    std::free(m_ranges);
    *this = GCObjectTable();
}

void GC_RegisterObject(DVObjectBase*) {}
void GC_UnregisterObject(DVObjectBase*) {}

// ---- write-context stack --------------------------------------------------

void GC_PushWriteContext(DVObjectBase* object)
{
    if (!g_GCOn) return;
    GCWriteContextStack& s = g_GCWriteContext;
    if (s.count == s.capacity) {
        s.capacity = s.capacity ? s.capacity * 2 : 1;
        s.items = static_cast<DVObjectBase**>(std::realloc(s.items, sizeof(DVObjectBase*) * s.capacity));
    }
    s.items[s.count++] = object;
}

// ---- the rest arrives with the object model -------------------------------

void GC_WriteBarrier(DVObjectBase*, DVObjectBase*) {}
void GC_NoteDroppedReference(DVObjectBase*) {}
void GC_QueueObject(DVObjectBase*, bool) {}
void GC_QueueValue(const RValue*) {}
void GC_Step(int) { s_collectRequested = false; }
void GC_CollectAll() {}
void GC_ResetGenerations() {}
void GC_ReleaseGlobalObject() {}
void GC_ForgetObject(DVObjectBase*) {}
void GC_ReleaseObject(DVObjectBase*, bool) {}
void GC_FreeAllRecycled() {}
void GC_StartThread() {}
void GC_StopThread() {}
void GC_ReleasePending() {}
void GC_GetStats(RValue*) {}

// ---- deferred release ------------------------------------------------------

void GCReleaseList::PushValue(RValue* value, bool isMemberSlot)
{
    if (pendingCount == pendingCapacity) {
        pendingCapacity = pendingCapacity ? pendingCapacity * 2 : 1;
        pendingValues = static_cast<RValue**>(std::realloc(pendingValues, sizeof(RValue*) * pendingCapacity));
        pendingIsSlot = static_cast<uint8_t*>(std::realloc(pendingIsSlot, pendingCapacity));
    }
    pendingValues[pendingCount] = value;
    pendingIsSlot[pendingCount] = isMemberSlot ? 1 : 0;
    ++pendingCount;
}

void GCReleaseList::PushArray(GCArrayThing* wrapper)
{
    if (arrayCount == arrayCapacity) {
        arrayCapacity = arrayCapacity ? arrayCapacity * 2 : 1;
        arrays = static_cast<GCArrayThing**>(std::realloc(arrays, sizeof(GCArrayThing*) * arrayCapacity));
    }
    arrays[arrayCount++] = wrapper;
}

void GCReleaseList::PushSlot(RValue* slot, GCReleaseList* list)
{
    if (!list) {
        RValuePool_FreeSlot(slot);
        return;
    }
    *reinterpret_cast<RValue**>(slot) = list->slotHead;
    if (!list->slotHead) list->firstSlot = slot;
    list->slotHead = slot;
    ++list->slotCount;
}

// ---- visiting ---------------------------------------------------------------

bool DVObjectBase::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    return TraceThisOnly(survivorBits, bitCount);
}
