// State the collector's step and its thread share. Only gc.cpp and
// gc_thread.cpp include this.
#pragma once

#include <atomic>
#include <cstdint>

#include "script/gc.h"
#include "script/object.h"

// The hand-off between a sweep and the collector thread. The main thread
// touches it only while done >= posted; the thread only between a post and
// its done + 1.
struct GCHandOff {
    DVObjectBase** handed = nullptr;
    int32_t handedCount = 0; // written by the sweep
    int32_t handedCapacity = 0;
    int32_t publishedCount = 0; // what the thread releases
    GCArrayThing** pendingArrays = nullptr;
    int32_t pendingArrayCount = 0;
    int32_t pendingArrayCapacity = 0;
    GCReleaseList releaseList;
    struct Chain {
        DVObjectBase* head = nullptr;
        DVObjectBase* tail = nullptr;
        int32_t count = 0;
    } recycled[OBJECT_KIND_COUNT];
    // Member maps the pool had no room for: the thread deletes them at the
    // start of its next pass, so that the main thread never frees them.
    CVarHashMap** surplusMaps = nullptr;
    int32_t surplusMapCount = 0;
    int32_t surplusMapCapacity = 0;
    std::atomic<uint32_t> posted{0};
    std::atomic<uint32_t> done{0};
    std::atomic<int64_t> lastPassTime{0};
};
extern GCHandOff g_GCHandOff;

// The game speed of the last frame, for the thread's pass interval.
double GCThread_GameSpeed();
// Blocks until the thread has finished everything posted.
void GCThread_WaitIdle();
inline bool GCThread_Busy()
{
    return g_GCHandOff.posted.load(std::memory_order_acquire) != g_GCHandOff.done.load(std::memory_order_acquire);
}
// Appends a sweep's handed objects in one go.
void GCHandOff_PushAll(DVObjectBase* const* objects, int32_t count);
// Releases one handed object the way the thread does (free deferred, then
// recycle or delete).
void GCThread_ReleaseObject(DVObjectBase* object, GCReleaseList* list);
