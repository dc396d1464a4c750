// The garbage collector of script objects: generations, the write barrier and
// the write-context stack that feeds it, stepped collection and its settings.
#pragma once

#include <cstdint>

class DVObjectBase;
class GCArrayThing;
struct CVarHashMap;
struct RValue;

inline constexpr int GC_NumGenerations = 5;

// ---- settings -------------------------------------------------------------

// The collector itself is on for the whole run; when off there are no
// generations, no barrier and no work.
extern bool g_GCOn;
// Collection enabled (`gc_enable`); "-headless" clears it.
extern bool GC_Enabled;

void GC_Enable(bool enabled);
bool GC_IsEnabled();
// `gc_collect`: the next step becomes a forced collection of generations 0-3.
void GC_RequestCollection();
// Time budget of one step in microseconds; negative follows the frame's slack.
void GC_SetTargetFrameTime(int64_t microseconds);
int64_t GC_GetTargetFrameTime();
// "MultithreadGCOn" / "MultithreadGCOff": latched at the next sweep.
void GC_SetThreadMode(bool on);
bool GC_GetThreadMode();

// Objects made while the game data is processed go to generation 4.
void GC_SetLoadingGameData(bool loading);
int GC_GetAllocationGeneration();
// The current cycle number: the creation stamp of new objects.
uint32_t GC_GetCurrentCycle();

// ---- object table ---------------------------------------------------------

// Every collected object has a slot here (its table index). Slots are handed
// out from a stack of free ranges, so the young end of the table stays dense.
class GCObjectTable {
public:
    // Stores the object and answers its slot; grows the table when full.
    int AddObject(DVObjectBase* object);
    // Empties a slot (the object's destruction or release).
    void RemoveSlot(int slot);
    void Reset();

    DVObjectBase* At(int slot) const { return m_objects[slot]; }
    bool IsOccupied(int slot) const { return (m_bits[slot >> 5] >> (slot & 31)) & 1u; }
    int Size() const { return m_size; }
    int Count() const { return m_count; }

    // Compaction moves objects down; the free ranges then become one.
    void MoveObject(int from, int to);
    void SetSingleFreeRange(int first);
    // Between the slices of a compaction: new objects take the slots the
    // walk has emptied [freeFirst, freeLast], then slots above reservedLast,
    // never the slots [reservedFirst, reservedLast] the walk has yet to reach.
    void SetCompactionWindow(int freeFirst, int freeLast, int reservedFirst, int reservedLast);
    // The compaction is done: every slot may be handed out again.
    void ClearReserved() { m_reservedFirst = m_reservedLast = -1; }
    // Occupied slots in [first, last].
    int CountOccupied(int first, int last) const;

private:
    struct Range {
        int first, last;
    };
    void Grow();
    void PushRange(int first, int last);

    DVObjectBase** m_objects = nullptr;
    uint32_t* m_bits = nullptr;
    Range* m_ranges = nullptr;
    int m_size = 0;
    int m_count = 0;
    int m_rangeCount = 0;
    int m_rangeCapacity = 0;
    int m_hint = 0;
    int m_reservedFirst = -1;
    int m_reservedLast = -1;
};
extern GCObjectTable g_GCObjectTable;

// What every collected object's constructor does: a table slot, the
// allocation generation, the creation stamp and its generation's slot range.
void GC_RegisterObject(DVObjectBase* object);
// Takes an object out of the table (index -1) when it is registered.
void GC_UnregisterObject(DVObjectBase* object);

// ---- write-context stack --------------------------------------------------

// The containers compiled code is about to write into; value copies pass the
// top as the container of the write barrier.
struct GCWriteContextStack {
    DVObjectBase** items = nullptr;
    int count = 0;
    int capacity = 0;
};
extern GCWriteContextStack g_GCWriteContext;

void GC_PushWriteContext(DVObjectBase* object);

inline void GC_PopWriteContext(int count)
{
    g_GCWriteContext.count = count >= g_GCWriteContext.count ? 0 : g_GCWriteContext.count - count;
}

inline DVObjectBase* GC_GetWriteContext()
{
    return g_GCWriteContext.count > 0 ? g_GCWriteContext.items[g_GCWriteContext.count - 1] : nullptr;
}

// Keeps a container on the write-context stack for the length of a scope.
class GCWriteContextScope {
public:
    explicit GCWriteContextScope(DVObjectBase* container) { GC_PushWriteContext(container); }
    ~GCWriteContextScope() { GC_PopWriteContext(1); }
    GCWriteContextScope(const GCWriteContextScope&) = delete;
    GCWriteContextScope& operator=(const GCWriteContextScope&) = delete;
};

// Catch handlers put the stack back to the depth it had at the try.
inline int GC_GetWriteContextDepth() { return g_GCWriteContext.count; }
inline void GC_RestoreWriteContextDepth(int depth)
{
    if (depth >= 0 && depth < g_GCWriteContext.count) g_GCWriteContext.count = depth;
}

// ---- barrier and hints ----------------------------------------------------

// Run whenever a reference to `stored` is written into `container`.
void GC_WriteBarrier(DVObjectBase* container, DVObjectBase* stored);
// True while a committed sweep has yet to free the object: it is already
// gone for every weak reference.
bool GC_IsDoomed(const DVObjectBase* object);
// A reference to `object` was overwritten with undefined: the next step may
// reach as far as the object's generation.
void GC_NoteDroppedReference(DVObjectBase* object);

// ---- tracing --------------------------------------------------------------

void GC_QueueObject(DVObjectBase* object, bool force);
// Queues the object a value holds (an array's wrapper, a struct or accessor).
void GC_QueueValue(const RValue* value);

// ---- collection -----------------------------------------------------------

// One step; -1 follows the collector's own target generation.
void GC_Step(int generation);
void GC_CollectAll();
void GC_ResetGenerations();
// Enters the global object in generation 4's remembered set: the root of
// every collection that reaches generation 4.
void GC_RememberGlobalObject(DVObjectBase* global);
void GC_ReleaseGlobalObject();
// Removes a remembered object from every remembered set.
void GC_ForgetObject(DVObjectBase* object);
// Releases one object at once: it leaves the table and is freed or recycled.
void GC_ReleaseObject(DVObjectBase* object, bool keepMap);
// Deletes every object waiting on the recycle lists.
void GC_FreeAllRecycled();

// ---- collector thread -----------------------------------------------------

void GC_StartThread();
void GC_StopThread();
bool GCThread_IsRunning();
// The main thread's half of a hand-off: only while the thread is not busy.
void GC_ReleasePending();

// ---- frame facts and engine roots ----------------------------------------

// What the frame loop tells the collector, read by a negative target frame
// time: whether pacing is active, the game speed, when this frame's work began
// and how long the previous frame worked (microseconds of Timing_Time).
struct GCFrameInfo {
    bool pacing = false;
    double gameSpeed = 60.0;
    int64_t frameStart = 0;
    int64_t previousFrameWork = 0;
};
extern GCFrameInfo g_GCFrameInfo;
// The frame loop hands the facts over once per frame, before its step; the
// collector thread paces its passes by the game speed given here.
void GC_SetFrameInfo(const GCFrameInfo& info);

// The engine-held instances (layers, camera, debugger link) a step treats as
// roots while a room runs; the source writes up to `max` and answers the count.
using GCRootSource = int (*)(DVObjectBase** out, int max);
void GC_SetRootSource(GCRootSource source);

// ---- statistics -----------------------------------------------------------

struct GCStatistics {
    int64_t objectsTouched = 0;
    int64_t objectsCollected = 0;
    int64_t traversalTime = 0;
    int64_t collectionTime = 0;
    int64_t frame = 0;
    int32_t generationCollected = 0;
    int32_t objectsInGeneration[GC_NumGenerations] = {};
};
GCStatistics GC_GetStatistics();
// Fills `result` (raw storage) with the struct `gc_get_stats` returns.
void GC_GetStats(RValue* result);

// The cycle state (0 idle, 1 tracing, 2 dispose methods ran) and the
// generation the next step collects.
int GC_GetState();
int GC_GetTargetGeneration();
// Live objects of a generation, counted over the object table.
int GC_CountObjectsInGeneration(int generation);

// ---- deferred release -----------------------------------------------------

// What the collector thread hands back to the main thread: freed value slots
// (chained through their first 8 bytes) and the values whose strings and
// arrays only the main thread may release.
struct GCReleaseList {
    RValue* slotHead = nullptr;
    RValue* firstSlot = nullptr;
    int32_t slotCount = 0;
    RValue** pendingValues = nullptr;
    uint8_t* pendingIsSlot = nullptr;
    int32_t pendingCount = 0;
    int32_t pendingCapacity = 0;
    // Array wrappers whose elements were handed over; deleted on the next pass.
    GCArrayThing** arrays = nullptr;
    int32_t arrayCount = 0;
    int32_t arrayCapacity = 0;

    // Emptied default-size member maps, pooled by the main thread's release.
    CVarHashMap** maps = nullptr;
    int32_t mapCount = 0;
    int32_t mapCapacity = 0;

    void PushValue(RValue* value, bool isMemberSlot);
    void PushArray(GCArrayThing* wrapper);
    void PushMap(CVarHashMap* map);
    // Without a list the slot goes straight back to the value-slot pool.
    static void PushSlot(RValue* slot, GCReleaseList* list);
};
