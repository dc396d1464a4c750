// The collector thread: it frees the objects a sweep handed over while the
// game goes on. Strings and arrays found in them come back to the main
// thread, which alone touches reference counts. The thread paces itself on
// the steady system clock, never on the engine's replaceable clock: that one
// belongs to the main thread (a test's fake clock moves only when the test
// moves it, and a free-running thread must not move it either).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "platform/console.h"
#include "platform/threads.h"
#include "script/gc_internal.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/thread.h"
#include "script/value.h"

GCHandOff g_GCHandOff;

namespace {

constexpr int64_t kLongestPassInterval = 40000;

CThread* s_thread = nullptr;
std::atomic<bool> s_threadRunning{false};

// Ends the thread's sleep between passes early when it is asked to stop.
// Both events are never destroyed: a process that exits without stopping the
// thread must not pull them from under it.
Event& StopWake()
{
    static Event* event = new Event(false, false);
    return *event;
}
// Set after each working pass, for a main thread waiting until done >= posted.
Event& PassDone()
{
    static Event* event = new Event(false, false);
    return *event;
}

template <typename T> void GrowArray(T*& items, int32_t count, int32_t& capacity)
{
    if (count < capacity) return;
    capacity = capacity ? capacity * 2 : 1;
    items = static_cast<T*>(MemoryManager::ReAlloc(items, sizeof(T) * capacity, __FILE__, __LINE__, false));
}

int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsRecycledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY;
}

// One working pass: the maps and wrappers of the previous pass, then the
// handed objects.
void ThreadPass()
{
    GCHandOff& h = g_GCHandOff;
    for (int32_t i = 0; i < h.surplusMapCount; ++i) delete h.surplusMaps[i];
    h.surplusMapCount = 0;
    for (int32_t i = h.pendingArrayCount - 1; i >= 0; --i) {
        GCArrayThing* wrapper = h.pendingArrays[i];
        if (!wrapper) {
            g_MainConsole->Output("NULL array found in free list\n");
            continue;
        }
        if (wrapper->array.wrapper != wrapper) g_MainConsole->Output("Array in free list is malformed\n");
        delete wrapper;
    }
    h.pendingArrayCount = 0;
    for (int32_t i = 0; i < h.publishedCount; ++i) GCThread_ReleaseObject(h.handed[i], &h.releaseList);
    // Wrappers queued in this pass are deleted at the start of the next one.
    for (int32_t i = 0; i < h.releaseList.arrayCount; ++i) {
        GrowArray(h.pendingArrays, h.pendingArrayCount, h.pendingArrayCapacity);
        h.pendingArrays[h.pendingArrayCount++] = h.releaseList.arrays[i];
    }
    h.releaseList.arrayCount = 0;
}

void GC_ThreadMain(void* self)
{
    CThread* thread = static_cast<CThread*>(self);
    GCHandOff& h = g_GCHandOff;
    int64_t sleep = 0;
    int64_t previousPassStart = -1;
    bool first = true;
    while (!thread->StopRequested()) {
        const int64_t passStart = SteadyMicros();
        int64_t deadline = passStart;
        if (!first) {
            double speed = GCThread_GameSpeed();
            if (speed < 2) speed = 1;
            int64_t interval = int64_t(1000000.0 / speed);
            if (GCThread_Busy() && previousPassStart >= 0) interval = std::min(interval, passStart - previousPassStart);
            deadline = passStart + std::min(interval, kLongestPassInterval);
        }
        previousPassStart = passStart;
        if (h.done.load(std::memory_order_acquire) < h.posted.load(std::memory_order_acquire)) {
            ThreadPass();
            h.done.fetch_add(1, std::memory_order_release);
            PassDone().Set();
        }
        const int64_t now = SteadyMicros();
        h.lastPassTime.store(now - passStart, std::memory_order_relaxed);
        if (first) {
            sleep = 0;
            first = false;
        } else {
            const int64_t left = deadline - now;
            if (left * 7 / 10 < sleep)
                sleep = left * 7 / 10;
            else
                sleep += (left - sleep) / 50;
            sleep = std::max<int64_t>(sleep, 0);
        }
        if (sleep > 0)
            StopWake().Wait(sleep);
        else
            Thread_Sleep(0);
    }
}

} // namespace

void GCThread_ReleaseObject(DVObjectBase* object, GCReleaseList* list)
{
    const int32_t kind = object->kind;
    if (!IsRecycledKind(kind)) {
        const bool plain = typeid(*object) == typeid(DVObjectBase);
        object->FreeDeferred(false, list);
        if (plain) delete object;
        return;
    }
    object->FreeDeferred(false, list);
    object->className = nullptr;
    object->generation = 0;
    object->flags = OBJFLAG_ACCEPTS_MEMBERS;
    GCHandOff::Chain& chain = g_GCHandOff.recycled[kind];
    object->recyclePrev = nullptr;
    object->recycleNext = chain.head;
    if (chain.head)
        chain.head->recyclePrev = object;
    else
        chain.tail = object;
    chain.head = object;
    ++chain.count;
}

void GCHandOff_PushAll(DVObjectBase* const* objects, int32_t count)
{
    if (count <= 0) return;
    GCHandOff& h = g_GCHandOff;
    const int32_t needed = h.handedCount + count;
    if (needed > h.handedCapacity) {
        int32_t capacity = h.handedCapacity ? h.handedCapacity : 1;
        while (capacity < needed) capacity *= 2;
        h.handed = static_cast<DVObjectBase**>(
            MemoryManager::ReAlloc(h.handed, sizeof(DVObjectBase*) * capacity, __FILE__, __LINE__, false));
        h.handedCapacity = capacity;
    }
    std::memcpy(h.handed + h.handedCount, objects, sizeof(DVObjectBase*) * count);
    h.handedCount = needed;
}

bool GCThread_IsRunning() { return s_threadRunning.load(std::memory_order_acquire); }

void GCThread_WaitIdle()
{
    // Blocks rather than spins: on a shared core the thread needs the time.
    while (GCThread_Busy()) PassDone().Wait(1000);
}

void GC_StartThread()
{
    if (s_thread) return;
    s_thread = new CThread;
    s_thread->m_passSelf = true;
    if (!s_thread->Start(&GC_ThreadMain, nullptr, "GC Thread", 1)) {
        delete s_thread;
        s_thread = nullptr;
        return;
    }
    s_threadRunning.store(true, std::memory_order_release);
}

void GC_StopThread()
{
    if (!s_thread) return;
    GCThread_WaitIdle();
    s_thread->RequestStop();
    StopWake().Set();
    s_thread->Join();
    delete s_thread;
    s_thread = nullptr;
    s_threadRunning.store(false, std::memory_order_release);
    GC_ReleasePending();
    // Nobody is left to delete the surplus maps.
    GCHandOff& h = g_GCHandOff;
    for (int32_t i = 0; i < h.surplusMapCount; ++i) delete h.surplusMaps[i];
    h.surplusMapCount = 0;
}

void GC_ReleasePending()
{
    if (GCThread_Busy()) return;
    GCHandOff& h = g_GCHandOff;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        GCHandOff::Chain& chain = h.recycled[kind];
        if (!chain.head) continue;
        ObjectRecycleList& list = g_ObjectRecycleLists[kind];
        chain.tail->recycleNext = list.head;
        if (list.head) list.head->recyclePrev = chain.tail;
        list.head = chain.head;
        list.count += chain.count;
        chain = {};
    }
    GCReleaseList& rl = h.releaseList;
    for (int32_t i = rl.pendingCount - 1; i >= 0; --i) {
        RValue* value = rl.pendingValues[i];
        const RValueKind kind = value->Kind();
        if (kind == VALUE_STRING || kind == VALUE_ARRAY)
            RValue_Free(value);
        else
            g_MainConsole->Output("Invalid rval found in decref list\n");
        value->i64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        if (rl.pendingIsSlot[i]) GCReleaseList::PushSlot(value, &rl);
    }
    RValuePool_SpliceFreeList(rl.slotHead, rl.firstSlot, rl.slotCount);
    // What the pool has no room for goes back to the thread to delete.
    const int32_t pooled = std::min(rl.mapCount, MemberMap_PoolRoom());
    MemberMap_TakeBack(rl.maps, pooled);
    for (int32_t i = pooled; i < rl.mapCount; ++i) {
        GrowArray(h.surplusMaps, h.surplusMapCount, h.surplusMapCapacity);
        h.surplusMaps[h.surplusMapCount++] = rl.maps[i];
    }
    rl.mapCount = 0;
    h.handedCount = 0;
    h.publishedCount = 0;
    rl.slotHead = rl.firstSlot = nullptr;
    rl.slotCount = 0;
    rl.pendingCount = 0;
}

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

void GCReleaseList::PushMap(CVarHashMap* map)
{
    if (mapCount == mapCapacity) {
        mapCapacity = mapCapacity ? mapCapacity * 2 : 64;
        maps = static_cast<CVarHashMap**>(std::realloc(maps, sizeof(CVarHashMap*) * mapCapacity));
    }
    maps[mapCount++] = map;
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
