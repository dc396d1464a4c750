#include "script/gc.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "script/runner_state.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/gc_internal.h"
#include "script/hashmap.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/value.h"
#include "script/variable_names.h"

bool g_GCOn = true;
bool GC_Enabled = true;
GCWriteContextStack g_GCWriteContext;
GCObjectTable g_GCObjectTable;
GCFrameInfo g_GCFrameInfo;

namespace {

using RememberedSet = CHashMap<DVObjectBase*, DVObjectBase*>;

constexpr int kTimeCheckInterval = 32;
constexpr double kAllocationWeight = 3.0;
constexpr double kAllocationSmoothing = 0.02;
constexpr int64_t kFrameMargin = 2000;
constexpr float kInitialFactor = 4096.0f;
constexpr int kRememberedCapacity = 16;
// The least work of a scan or sweep slice, so a cycle always moves on.
constexpr int32_t kScanSlice = 4096;
constexpr int32_t kMinimumSweep = 64;

struct GCGeneration {
    RememberedSet* remembered = nullptr;
    DVObjectBase** roots = nullptr;
    int32_t rootCount = 0;
    int32_t rootCapacity = 0;
    int32_t number = 0;
    int32_t lowest = INT32_MAX;
    int32_t highest = -1;
    int64_t lastCycleStep = -1;
    int64_t referenceTraced = 0;
    int64_t referenceFreed = 0;
    int64_t traced = 0;
    int64_t freed = 0;
    float referenceFactor = kInitialFactor;
    int32_t referenceGeneration = 0;
    int64_t time = 0;
    int64_t previousTime = 0;

    void NoteSlot(int32_t slot)
    {
        lowest = std::min(lowest, slot);
        highest = std::max(highest, slot);
    }
    void PushRoot(DVObjectBase* object)
    {
        if (rootCount == rootCapacity) {
            rootCapacity = rootCapacity ? rootCapacity * 2 : 1;
            roots = static_cast<DVObjectBase**>(
                MemoryManager::ReAlloc(roots, sizeof(DVObjectBase*) * rootCapacity, __FILE__, __LINE__, false));
        }
        roots[rootCount++] = object;
    }
    void ResetRecord()
    {
        remembered->Clear();
        rootCount = 0;
        lowest = INT32_MAX;
        highest = -1;
        lastCycleStep = -1;
        referenceTraced = referenceFreed = traced = freed = 0;
        referenceFactor = kInitialFactor;
        referenceGeneration = 0;
        time = previousTime = 0;
    }
};

// One entry of the mark work list. Values are resolved to their objects when
// queued, so an entry never points into a member slot that may be released
// before the entry is visited.
struct GCWorkEntry {
    DVObjectBase* object;
    uint8_t isValue;
    uint8_t force;
};

struct GCWorkList {
    GCWorkEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t resume = 0;

    void Push(DVObjectBase* object, bool force)
    {
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 1;
            entries = static_cast<GCWorkEntry*>(
                MemoryManager::ReAlloc(entries, sizeof(GCWorkEntry) * capacity, __FILE__, __LINE__, false));
        }
        object->reserved = uint32_t(count);
        entries[count++] = {object, 0, uint8_t(force)};
    }
};

struct GCCandidates {
    DVObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    void Push(DVObjectBase* object)
    {
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 64;
            items = static_cast<DVObjectBase**>(
                MemoryManager::ReAlloc(items, sizeof(DVObjectBase*) * capacity, __FILE__, __LINE__, false));
        }
        items[count++] = object;
    }
};

// Slot numbers the candidate scan found unreached; checked again before the
// sweep commits, since a slot may be reused or its object reached meanwhile.
struct GCCandidateSlots {
    int32_t* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    void Push(int32_t slot)
    {
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 64;
            items = static_cast<int32_t*>(
                MemoryManager::ReAlloc(items, sizeof(int32_t) * capacity, __FILE__, __LINE__, false));
        }
        items[count++] = slot;
    }
};

// Where a cycle stands once tracing has begun. The scan and the sweep resume
// across steps like tracing does. Until the sweep commits, the write barrier
// keeps queueing, so an object a script reaches again (through a weak
// reference) is traced and kept. From the commit on, every unreached object
// of the collected generations is doomed: weak references read it as gone
// (GC_IsDoomed) until a sweep slice frees it, so no script can reach it.
// The compaction that ends a cycle resumes across steps as well.
enum class CyclePhase { Tracing, Scanning, Sweeping, Compacting };

GCGeneration s_gens[GC_NumGenerations];
GCWorkList s_work;
GCCandidates s_candidates;
GCCandidateSlots s_candidateSlots;
CyclePhase s_phase = CyclePhase::Tracing;
int32_t s_scanNext = 0;
int32_t s_sweepNext = -1;
int64_t s_sweepFreed = 0;
int s_sweepGeneration = 0;
bool s_sweepHandOff = false;
// A candidate seen with a dispose method, or written to (its members may
// have gained one) while the scan was under way.
bool s_disposeSeen = false;
bool s_candidateWritten = false;
uint32_t* s_survivors = nullptr;
int32_t s_survivorWords = 0;
int32_t s_survivorBitCount = 0;

int64_t s_targetFrameTime = 100;
bool s_collectRequested = false;
bool s_threadMode = true;
bool s_threadLatched = false;
bool s_droppedHint = true;
bool s_loadingGameData = false;
GCRootSource s_rootSource = nullptr;

int s_state = 0;
uint32_t s_cycle = 1;
int s_target = 0;
int s_lastCollected = 0;
int64_t s_stepCounter = 0;
int s_highestTraced = GC_NumGenerations;
bool s_forceFirst = false;
int s_droppedGeneration = -1;
int64_t s_stepStart = 0;
int64_t s_stepDuration = 0;
// When the previous step began, counted from the start of its frame's work.
int64_t s_stepStartInFrame = 0;
std::atomic<double> s_frameGameSpeed{60.0};
int32_t s_sweepLow = 0;
int32_t s_sweepHigh = 0;
int64_t s_tracedCount = 0;
double s_minimumWork = 0.0;
int32_t s_previousObjectCount = 0;
// Objects registered since the previous step: a sweep slice frees at least
// four times as many, so a sweep gains on the allocation rate and a frame's
// garbage is freed while it is still in the cache.
int32_t s_registeredSinceStep = 0;
int32_t s_sweepLeast = 0;
bool s_lastStepFinished = false;
int64_t s_gcFrame = 0;

constexpr const char* kAllocWarning =
    "You are allocating a struct/array on a thread - this can also be caused by putting an object\\array into a "
    "data structure (i.e. a ds_map) on a thread";
constexpr const char* kBarrierWarning =
    "You are copying a struct/array to another struct/array or a data structure on a thread";

// Off the main thread the collector's tables must not be touched: warn and
// refuse. Before any thread is tagged (tools, early start-up) there is only
// one thread to speak of.
inline bool RefusedOffMainThread(const char* message)
{
    if (Thread_IsMain() || !Thread_HasMain()) return false;
    Thread_CheckMain(message);
    return true;
}

void EnsureGenerations()
{
    if (s_gens[0].remembered) return;
    for (int g = 0; g < GC_NumGenerations; ++g) {
        s_gens[g].remembered = new RememberedSet(kRememberedCapacity);
        s_gens[g].number = g;
    }
}

inline bool MadeThisCycle(const DVObjectBase* o) { return o->creationStamp == s_cycle; }
inline bool ReachedThisCycle(const DVObjectBase* o) { return o->reachedStamp == s_cycle; }

inline DVObjectBase* CollectedObjectOf(const RValue* v)
{
    switch (v->Kind()) {
    case VALUE_ARRAY: return v->arr ? reinterpret_cast<DVObjectBase*>(v->arr->wrapper) : nullptr;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR: return v->obj;
    default: return nullptr;
    }
}

void Remember(DVObjectBase* object, int generation)
{
    EnsureGenerations();
    s_gens[generation].remembered->Insert(object, object);
}

void ForgetUpTo(DVObjectBase* object, int highest)
{
    for (int g = 0; g <= highest && g < GC_NumGenerations; ++g) s_gens[g].remembered->Remove(object);
}

void ResizeSurvivorBits()
{
    const int32_t size = g_GCObjectTable.Size();
    const int32_t words = (size + 31) / 32;
    if (words > s_survivorWords) {
        s_survivors = static_cast<uint32_t*>(
            MemoryManager::ReAlloc(s_survivors, sizeof(uint32_t) * words, __FILE__, __LINE__, false));
        std::memset(s_survivors + s_survivorWords, 0, sizeof(uint32_t) * (words - s_survivorWords));
        s_survivorWords = words;
    }
    s_survivorBitCount = size;
}

// Survivor bits are read only inside the swept range of the cycle that set
// them, so a cycle start clears that range alone: bits a trace set outside it
// are stale, and the next cycle whose range covers them clears them first.
void ClearSurvivorBits(int32_t low, int32_t high)
{
    if (!s_survivors) return;
    const int32_t first = std::max(low, 0) >> 5;
    const int32_t last = std::min((high + 31) >> 5, s_survivorWords);
    if (first < last) std::memset(s_survivors + first, 0, sizeof(uint32_t) * (last - first));
}

inline bool Survived(int32_t slot)
{
    return slot < s_survivorBitCount && ((s_survivors[slot >> 5] >> (slot & 31)) & 1u);
}

int64_t StepBudget()
{
    if (s_targetFrameTime >= 0) return s_targetFrameTime;
    int64_t budget = -s_targetFrameTime;
    if (g_GCFrameInfo.pacing && g_GCFrameInfo.gameSpeed > 0) {
        const int64_t spent = Timing_Time() - g_GCFrameInfo.frameStart;
        const int64_t previousWork =
            std::max<int64_t>(0, g_GCFrameInfo.previousFrameWork - s_stepDuration - s_stepStartInFrame);
        const int64_t slack = int64_t(1000000.0 / g_GCFrameInfo.gameSpeed) - spent - previousWork - kFrameMargin;
        budget = std::max(budget, slack);
    }
    return budget;
}

// Releases an object the sweep found dead, or hands it to the thread.
void SweepObject(DVObjectBase* object, bool handOff)
{
    GC_ForgetObject(object);
    if (!handOff) {
        GC_ReleaseObject(object, false);
        return;
    }
    object->ClearWeakRefs();
    g_GCObjectTable.RemoveSlot(object->tableIndex);
    object->tableIndex = -1;
}

void Promote(int g)
{
    RememberedSet* into = s_gens[g - 1].remembered;
    RememberedSet* from = s_gens[g - 2].remembered;
    from->ForEach([into](DVObjectBase* key, DVObjectBase* value) { into->Insert(key, value); });
    from->Clear();
    for (int k = g - 2; k > 0; --k) s_gens[k].remembered = s_gens[k - 1].remembered;
    s_gens[0].remembered = from;
}

// Slides the live objects of the young generations down over the holes the
// sweep left, promoting them on the way, so that the next sweep scans a
// dense range. Indices change here and only here. The walk goes up the range
// a slice per step. Below the walk, slots [lo, free) are occupied and
// [free, next) empty; between slices new objects fill [free, next) from the
// bottom (where a one-step compaction would have put them), then go above
// the range, never into the part not walked yet. An object not walked yet
// answers, through EffectiveGeneration, the generation the walk will give it.
struct GCCompaction {
    bool active = false;
    int32_t next = 0;  // the next slot to walk
    int32_t high = -1; // the last slot of the range
    int32_t free = 0;  // the lowest free slot below next, or next
    int promoteBelow = -1;
};
GCCompaction s_compaction;

// Slots walked between clock reads, and the least a step walks.
constexpr int32_t kCompactCheckInterval = 128;
constexpr int32_t kCompactLeast = 4096;

// Starts the compaction of a cycle that collected generation g, unless there
// is nothing to compact.
void BeginCompaction(int g)
{
    int highestGen;
    if (g >= 2) {
        highestGen = g - 2;
    } else {
        int32_t lo = INT32_MAX, hi = -1;
        for (int k = 0; k <= g; ++k) {
            lo = std::min(lo, s_gens[k].lowest);
            hi = std::max(hi, s_gens[k].highest);
        }
        hi = std::min(hi, g_GCObjectTable.Size() - 1);
        if (hi < lo || hi - lo + 1 <= 2 * g_GCObjectTable.CountOccupied(lo, hi)) return;
        highestGen = g;
    }
    int32_t lo = INT32_MAX, hi = -1;
    for (int k = 0; k <= highestGen; ++k) {
        lo = std::min(lo, s_gens[k].lowest);
        hi = std::max(hi, s_gens[k].highest);
        s_gens[k].lowest = INT32_MAX;
        s_gens[k].highest = -1;
    }
    hi = std::min(hi, g_GCObjectTable.Size() - 1);
    if (hi < lo) return;
    int32_t free = lo;
    while (free <= hi && g_GCObjectTable.IsOccupied(free)) ++free;
    s_compaction = {true, lo, hi, free, g - 1};
}

// Walks the compaction range from where the last slice stopped; false when
// the step ends first. Unforced slices walk their least, then stop on the
// budget.
bool CompactWithinBudget(bool forced, int64_t start, int64_t budget)
{
    GCCompaction& c = s_compaction;
    if (!c.active) return true;
    // Objects made since the last slice may have taken the lowest free slots.
    while (c.free <= c.high && g_GCObjectTable.IsOccupied(c.free)) ++c.free;
    int32_t walked = 0;
    for (; c.next <= c.high; ++c.next, ++walked) {
        if (!forced && walked >= kCompactLeast && (walked % kCompactCheckInterval) == 0 &&
            Timing_Time() > start + budget) {
            g_GCObjectTable.SetCompactionWindow(c.free, c.next - 1, c.next, c.high);
            return false;
        }
        const int32_t slot = c.next;
        if (!g_GCObjectTable.IsOccupied(slot)) continue;
        DVObjectBase* object = g_GCObjectTable.At(slot);
        if (object->generation < c.promoteBelow) ++object->generation;
        int32_t index = slot;
        if (c.free < slot) {
            g_GCObjectTable.MoveObject(slot, c.free);
            object->tableIndex = index = c.free;
            do ++c.free;
            while (c.free <= c.high && g_GCObjectTable.IsOccupied(c.free));
        }
        s_gens[object->generation].NoteSlot(index);
    }
    g_GCObjectTable.ClearReserved();
    g_GCObjectTable.SetSingleFreeRange(c.free);
    c.active = false;
    return true;
}

// An object's generation as scripts and the barrier must see it: during a
// compaction, one the walk has yet to reach already counts as promoted.
inline int EffectiveGeneration(const DVObjectBase* o)
{
    const GCCompaction& c = s_compaction;
    const int g = o->generation;
    return g + (c.active && g < c.promoteBelow && o->tableIndex >= c.next && o->tableIndex <= c.high ? 1 : 0);
}

void UpdateStatistics(int g, int64_t traced, int64_t freed)
{
    GCGeneration& rec = s_gens[g];
    if (rec.lastCycleStep < 0) {
        rec.referenceTraced = traced;
        rec.referenceFreed = freed;
        rec.referenceGeneration = g;
    } else {
        if (s_stepCounter - rec.lastCycleStep > 1) rec.referenceGeneration = g;
        for (int h = g + 1; h < GC_NumGenerations; ++h) {
            if (s_gens[h].lastCycleStep > rec.lastCycleStep) {
                rec.referenceTraced = traced;
                rec.referenceFreed = freed;
                rec.referenceFactor = traced > 0 ? float(double(freed) / double(traced)) : kInitialFactor;
                rec.referenceGeneration = h;
            }
        }
    }
    rec.lastCycleStep = s_stepCounter;
    rec.traced = traced;
    rec.freed = freed;
}

// Tracing and sweeping chase pointers: object, member map, bucket array,
// value slots, the objects they hold. Each lap looks at entries further
// ahead one level deeper than the lap before did, so the misses of several
// entries are in flight together instead of one after another. Only reads:
// every object ahead on the work list or among the candidates is alive.
inline void Prefetch(const void* p) { __builtin_prefetch(p); }

inline void PrefetchObject(const DVObjectBase* o)
{
    const char* bytes = reinterpret_cast<const char*>(o);
    Prefetch(bytes);
    Prefetch(bytes + 64);
    Prefetch(bytes + sizeof(DVObjectBase) - 1);
}

// Small maps only: a big map's buckets are not worth the walk ahead.
constexpr int32_t kPrefetchedCapacity = 16;

inline const CVarHashMap::Bucket* SmallBuckets(const DVObjectBase* o)
{
    const CVarHashMap* m = o->members;
    return m && m->capacity <= kPrefetchedCapacity ? m->buckets : nullptr;
}

inline void PrefetchMap(const DVObjectBase* o)
{
    if (o->members) Prefetch(o->members);
}

inline void PrefetchBuckets(const DVObjectBase* o)
{
    if (const CVarHashMap::Bucket* b = SmallBuckets(o)) {
        const int32_t capacity = o->members->capacity;
        for (int32_t i = 0; i < capacity; i += 4) Prefetch(b + i);
    }
}

inline void PrefetchSlots(const DVObjectBase* o)
{
    if (const CVarHashMap::Bucket* b = SmallBuckets(o)) {
        const int32_t capacity = o->members->capacity;
        for (int32_t i = 0; i < capacity; ++i)
            if (static_cast<int32_t>(b[i].hash) > 0) Prefetch(b[i].value);
    }
}

// The objects a small map's values hold: their flags and stamps are read when
// they are queued.
inline void PrefetchHeldObjects(const DVObjectBase* o)
{
    if (const CVarHashMap::Bucket* b = SmallBuckets(o)) {
        const int32_t capacity = o->members->capacity;
        for (int32_t i = 0; i < capacity; ++i) {
            if (static_cast<int32_t>(b[i].hash) <= 0) continue;
            const RValue* v = b[i].value;
            const RValueKind k = v->Kind();
            if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj)
                Prefetch(&v->obj->flags), Prefetch(&v->obj->generation);
        }
    }
}

constexpr int32_t kAheadObject = 16, kAheadMap = 12, kAheadBuckets = 8, kAheadSlots = 4, kAheadHeld = 2;

// Entries of objects destroyed while queued hold null.
inline void PrefetchWorkAhead(const GCWorkEntry* entries, int32_t i, int32_t count)
{
    auto at = [entries, i, count](int32_t ahead) { return i + ahead < count ? entries[i + ahead].object : nullptr; };
    if (const DVObjectBase* o = at(kAheadObject)) PrefetchObject(o);
    if (const DVObjectBase* o = at(kAheadMap)) PrefetchMap(o);
    if (const DVObjectBase* o = at(kAheadBuckets)) PrefetchBuckets(o);
    if (const DVObjectBase* o = at(kAheadSlots)) PrefetchSlots(o);
    if (const DVObjectBase* o = at(kAheadHeld)) PrefetchHeldObjects(o);
}

// The sweep walks the candidates downwards. A release reaches into the
// member map; a hand-off touches the object alone.
inline void PrefetchSweepAhead(const int32_t* slots, int32_t next, bool release)
{
    auto objectAt = [slots](int32_t c) { return c >= 0 ? g_GCObjectTable.At(slots[c]) : nullptr; };
    if (const DVObjectBase* o = objectAt(next - kAheadObject)) PrefetchObject(o);
    if (!release) return;
    if (const DVObjectBase* o = objectAt(next - kAheadMap)) PrefetchMap(o);
    if (const DVObjectBase* o = objectAt(next - kAheadBuckets)) PrefetchBuckets(o);
    if (const DVObjectBase* o = objectAt(next - kAheadSlots)) PrefetchSlots(o);
}

// Tracing from the resume position within the budget; false when the step
// ends here (budget spent, sweep deferred or the thread still busy).
bool TraceWithinBudget(GCGeneration& rec, bool forced, int64_t start, int64_t budget)
{
    rec.rootCount = 0;
    if (s_rootSource) {
        DVObjectBase* roots[8];
        const int n = std::min(s_rootSource(roots, 8), 8);
        for (int i = 0; i < n; ++i)
            if (roots[i]) rec.PushRoot(roots[i]);
    }
    for (int32_t i = 0; i < rec.rootCount; ++i) GC_QueueObject(rec.roots[i], true);

    // An explicit work list, never recursion.
    bool traced = false;
    int32_t visited = 0;
    int32_t i = s_work.resume;
    for (; i < s_work.count; ++i) {
        if (!s_work.entries[i].object) continue;
        if (!forced && visited > 0 && visited >= s_minimumWork && (visited % kTimeCheckInterval) == 0) {
            const int64_t now = Timing_Time();
            if (now > start + budget) {
                rec.time += now - start;
                s_work.resume = i;
                return false;
            }
        }
        PrefetchWorkAhead(s_work.entries, i, s_work.count);
        const GCWorkEntry entry = s_work.entries[i];
        s_forceFirst = entry.force != 0;
        entry.object->Trace(s_survivors, s_survivorBitCount);
        entry.object->flags &= ~OBJFLAG_QUEUED;
        ++visited;
        traced = true;
    }
    s_work.resume = i;
    if (s_phase != CyclePhase::Tracing) return true;

    if (!forced && traced) {
        const int64_t now = Timing_Time();
        if (budget < rec.previousTime - (rec.time + now - start)) {
            rec.time += now - start;
            return false;
        }
    }
    if (s_threadLatched) {
        if (!forced && GCThread_Busy()) return false;
        GCThread_WaitIdle();
        GC_ReleasePending();
    }
    s_threadLatched = s_threadMode && GCThread_IsRunning();
    s_sweepHandOff = s_threadLatched && !forced;
    s_phase = CyclePhase::Scanning;
    s_scanNext = std::max(0, s_sweepLow);
    s_candidateSlots.count = 0;
    s_disposeSeen = false;
    s_candidateWritten = false;
    if (g_DisposeSlotId < 0) {
        g_DisposeSlotId = Variable_FindSlot(nullptr, "@@Dispose@@");
        Variable_KeepName(g_DisposeSlotId); // held here for the run
    }
    return true;
}

// An object this cycle may free.
inline bool Doomed(const DVObjectBase* object, int g)
{
    return object->generation <= g && !MadeThisCycle(object) && !ReachedThisCycle(object);
}

bool HasDisposeToRun(DVObjectBase* object, int g)
{
    return Doomed(object, g) && !(object->flags & OBJFLAG_DISPOSED) && object->GetDisposeMethod() != nullptr;
}

// Candidates: unreached slots of the collected generations, a slice of the
// range per step. False when the slice ran out of budget.
bool ScanCandidates(int g, bool forced, int64_t start, int64_t budget)
{
    GCGeneration& rec = s_gens[g];
    const int32_t high = std::min(s_sweepHigh, g_GCObjectTable.Size());
    while (s_scanNext < high) {
        const int32_t end = std::min(high, s_scanNext + kScanSlice);
        for (int32_t slot = s_scanNext; slot < end; ++slot) {
            if (!g_GCObjectTable.IsOccupied(slot) || Survived(slot)) continue;
            s_candidateSlots.Push(slot);
            if (g_DisposeSlotId >= 0 && !s_disposeSeen) s_disposeSeen = HasDisposeToRun(g_GCObjectTable.At(slot), g);
        }
        s_scanNext = end;
        if (!forced && s_scanNext < high) {
            const int64_t now = Timing_Time();
            if (now > start + budget) {
                rec.time += now - start;
                return false;
            }
        }
    }
    return true;
}

// Settles, in one step, whether this cycle frees anything: when a candidate
// has a dispose method to run, they all run now and nothing is freed.
// Otherwise the sweep commits. False when dispose methods ran.
bool CommitSweep(int g)
{
    GCGeneration& rec = s_gens[g];
    s_highestTraced = GC_NumGenerations;
    // The name may have gained its slot id since the scan began.
    bool named = false;
    if (g_DisposeSlotId < 0) {
        g_DisposeSlotId = Variable_FindSlot(nullptr, "@@Dispose@@");
        Variable_KeepName(g_DisposeSlotId);
        named = g_DisposeSlotId >= 0;
    }
    if (g_DisposeSlotId >= 0 && (s_disposeSeen || s_candidateWritten || named)) {
        bool called = false;
        for (int32_t c = 0; c < s_candidateSlots.count; ++c) {
            const int32_t slot = s_candidateSlots.items[c];
            if (!g_GCObjectTable.IsOccupied(slot) || Survived(slot)) continue;
            DVObjectBase* object = g_GCObjectTable.At(slot);
            if (!HasDisposeToRun(object, g)) continue;
            RValue result;
            RValue_InitUndefined(&result);
            Method_CallIfMethod(reinterpret_cast<CInstance*>(object), &result, object->GetDisposeMethod(), 0, nullptr);
            RValue_FreeIfOwned(&result);
            object->flags |= OBJFLAG_DISPOSED;
            called = true;
        }
        if (called) {
            s_state = 2;
            s_phase = CyclePhase::Tracing;
            s_sweepLow = s_sweepHigh = 0;
            rec.time += Timing_Time() - s_stepStart;
            return false;
        }
    }
    s_phase = CyclePhase::Sweeping;
    s_sweepGeneration = g;
    s_sweepNext = s_candidateSlots.count - 1;
    s_sweepFreed = 0;
    s_candidates.count = 0;
    return true;
}

// Frees the committed candidates from the last to the first, a slice per
// step; unforced slices stop on the budget once they did their least work.
bool SweepCandidates(bool forced, int64_t start, int64_t budget)
{
    const int32_t least = s_sweepLeast;
    int32_t done = 0;
    for (; s_sweepNext >= 0; --s_sweepNext) {
        if (!forced && done >= least && (done % kTimeCheckInterval) == 0 && Timing_Time() > start + budget)
            return false;
        // A slot freed and taken again since the scan holds an object made in this cycle.
        PrefetchSweepAhead(s_candidateSlots.items, s_sweepNext, !s_sweepHandOff);
        const int32_t slot = s_candidateSlots.items[s_sweepNext];
        if (!g_GCObjectTable.IsOccupied(slot) || Survived(slot)) continue;
        DVObjectBase* object = g_GCObjectTable.At(slot);
        if (!Doomed(object, s_sweepGeneration)) continue;
        SweepObject(object, s_sweepHandOff);
        if (s_sweepHandOff) s_candidates.Push(object);
        ++s_sweepFreed;
        ++done;
    }
    return true;
}

// The sweep is done: hand-off and promotion, then the compaction starts.
void EndSweep(int g)
{
    if (s_sweepHandOff) {
        // The thread has been idle since the sweep began: nothing was posted.
        GCHandOff_PushAll(s_candidates.items, s_candidates.count);
        if (g_GCHandOff.handedCount > 0 || g_GCHandOff.pendingArrayCount > 0) {
            g_GCHandOff.publishedCount = g_GCHandOff.handedCount;
            g_GCHandOff.posted.fetch_add(1, std::memory_order_release);
        } else {
            g_GCHandOff.lastPassTime.store(0, std::memory_order_relaxed);
        }
    }
    s_candidates.count = 0;
    if (g >= 2) Promote(g);
    s_phase = CyclePhase::Compacting;
    BeginCompaction(g);
}

// The end of a cycle whose compaction is done: statistics.
void FinishCycle(int g, int64_t start)
{
    GCGeneration& rec = s_gens[g];
    UpdateStatistics(g, s_tracedCount, s_sweepFreed);
    rec.time += Timing_Time() - start;
    s_state = 0;
    s_phase = CyclePhase::Tracing;
    s_lastStepFinished = true;
}

// A forced step or a reset cannot abandon a cycle whose sweep has begun:
// the rest of its candidates are freed and the compaction done first.
void FinishCommittedSweep()
{
    if (s_state != 1 || (s_phase != CyclePhase::Sweeping && s_phase != CyclePhase::Compacting)) return;
    if (s_phase == CyclePhase::Sweeping) {
        SweepCandidates(true, 0, 0);
        EndSweep(s_sweepGeneration);
    }
    CompactWithinBudget(true, 0, 0);
    FinishCycle(s_sweepGeneration, s_stepStart);
    s_lastCollected = s_sweepGeneration;
    ++s_stepCounter;
    s_gcFrame = s_stepCounter;
}

// The collection: trace within the budget, dispose, sweep, hand off, promote
// and compact. Leaves s_state at 0 (cycle done), 1 (more to do) or 2.
void Collect(int g, bool forced)
{
    if (g > 4) return;
    EnsureGenerations();
    ResizeSurvivorBits();
    GCGeneration& rec = s_gens[g];
    const int64_t start = s_stepStart;

    if (s_state == 0) {
        ++s_cycle;
        rec.previousTime = rec.time;
        rec.time = 0;
        s_sweepLow = INT32_MAX;
        s_sweepHigh = 0;
        for (int k = 0; k <= g; ++k) {
            s_sweepLow = std::min(s_sweepLow, s_gens[k].lowest);
            s_sweepHigh = std::max(s_sweepHigh, s_gens[k].highest + 1);
        }
        // Visited entries lost their flag already, and their objects may be gone.
        for (int32_t i = s_work.resume; i < s_work.count; ++i)
            if (DVObjectBase* queued = s_work.entries[i].object) queued->flags &= ~OBJFLAG_QUEUED;
        s_work.count = 0;
        ClearSurvivorBits(s_sweepLow, s_sweepHigh);
        s_state = 1;
        s_phase = CyclePhase::Tracing;
        s_tracedCount = 0;
        s_highestTraced = g;
        s_work.resume = 0;
        rec.remembered->ForEach([](DVObjectBase* object, DVObjectBase*) {
            if (!(object->flags & OBJFLAG_QUEUED) && !ReachedThisCycle(object)) {
                object->flags |= OBJFLAG_QUEUED;
                s_work.Push(object, true);
            }
        });
    }

    const int64_t budget = StepBudget();
    const int32_t objects = g_GCObjectTable.Count();
    s_minimumWork = std::max(0, objects - s_previousObjectCount) * kAllocationWeight * kAllocationSmoothing +
                    (1.0 - kAllocationSmoothing) * s_minimumWork;
    s_previousObjectCount = objects;
    s_sweepLeast = std::max<int32_t>({kMinimumSweep, int32_t(s_minimumWork), 4 * s_registeredSinceStep});
    s_registeredSinceStep = 0;

    if (s_phase == CyclePhase::Tracing || s_phase == CyclePhase::Scanning) {
        if (!TraceWithinBudget(rec, forced, start, budget)) return;
        if (!ScanCandidates(g, forced, start, budget)) return;
        if (!CommitSweep(g)) return;
    }
    if (s_phase == CyclePhase::Sweeping) {
        if (!SweepCandidates(forced, start, budget)) {
            rec.time += Timing_Time() - start;
            return;
        }
        EndSweep(s_sweepGeneration);
    }
    if (!CompactWithinBudget(forced, start, budget)) {
        rec.time += Timing_Time() - start;
        return;
    }
    FinishCycle(s_sweepGeneration, start);
}

void ChooseNextTarget(int g)
{
    GCGeneration& rec = s_gens[g];
    bool escalate = false;
    if (rec.traced <= 200 && rec.time <= 500) {
        escalate = false;
    } else {
        const int64_t divisor = rec.referenceTraced - rec.referenceFreed;
        const double growth = divisor > 0 ? double(rec.traced - rec.freed) / double(divisor) : 0.0;
        if (growth > 2.0) {
            escalate = true;
        } else if (g < 3 && rec.traced > 0) {
            const float f = rec.referenceFactor;
            if (f == 0.0f) {
                escalate = true;
            } else {
                const double ratio = double(rec.freed) / double(rec.traced);
                if (ratio < 4.0 && ratio / f < 0.5) escalate = true;
            }
            rec.referenceFactor = f * 1.1f;
        } else if ((g == 1 || g == 2) && s_gens[g - 1].time > 0 &&
                   double(rec.time) / double(s_gens[g - 1].time) > 2.0) {
            escalate = true;
        }
    }
    s_target = escalate ? std::min(g + 1, 3) : 0;
}

} // namespace

void GC_Enable(bool enabled) { GC_Enabled = enabled; }
bool GC_IsEnabled() { return GC_Enabled; }
void GC_RequestCollection()
{
    s_collectRequested = true;
    s_target = 3;
}
void GC_SetTargetFrameTime(int64_t microseconds) { s_targetFrameTime = microseconds; }
int64_t GC_GetTargetFrameTime() { return s_targetFrameTime; }
void GC_SetThreadMode(bool on) { s_threadMode = on; }
bool GC_GetThreadMode() { return s_threadMode; }
void GC_SetFrameInfo(const GCFrameInfo& info)
{
    g_GCFrameInfo = info;
    s_frameGameSpeed.store(info.gameSpeed, std::memory_order_relaxed);
}
double GCThread_GameSpeed() { return s_frameGameSpeed.load(std::memory_order_relaxed); }

void GC_SetLoadingGameData(bool loading) { s_loadingGameData = loading; }
int GC_GetAllocationGeneration() { return s_loadingGameData ? 4 : 0; }
uint32_t GC_GetCurrentCycle() { return s_cycle; }
void GC_SetRootSource(GCRootSource source) { s_rootSource = source; }
int GC_GetState() { return s_state; }
int GC_GetTargetGeneration() { return s_target; }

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
    // Slots a compaction under way has yet to walk are not handed out.
    auto takes = [this](int candidate) {
        return candidate < m_size && (candidate < m_reservedFirst || candidate > m_reservedLast) &&
               !IsOccupied(candidate);
    };
    for (int pass = 0; pass < 2 && slot < 0; ++pass) {
        while (m_rangeCount > 0) {
            Range& top = m_ranges[m_rangeCount - 1];
            const int candidate = top.first;
            if (top.first >= top.last)
                --m_rangeCount;
            else
                ++top.first;
            if (takes(candidate)) {
                slot = candidate;
                break;
            }
        }
        if (slot < 0) {
            // The free ranges ran dry: look round the table from the hint.
            for (int i = 0; i < m_size; ++i) {
                const int candidate = (m_hint + i) % m_size;
                if (takes(candidate)) {
                    slot = candidate;
                    break;
                }
            }
        }
        // Every free slot is reserved: the table grows.
        if (slot < 0) Grow();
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

void GCObjectTable::SetCompactionWindow(int freeFirst, int freeLast, int reservedFirst, int reservedLast)
{
    SetSingleFreeRange(reservedLast + 1);
    if (freeFirst <= freeLast) PushRange(freeFirst, freeLast);
    m_reservedFirst = reservedFirst;
    m_reservedLast = reservedLast;
}

int GCObjectTable::CountOccupied(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, m_size - 1);
    int n = 0;
    while (first <= last && (first & 31) != 0) n += IsOccupied(first++);
    for (; first + 31 <= last; first += 32) n += __builtin_popcount(m_bits[first >> 5]);
    while (first <= last) n += IsOccupied(first++);
    return n;
}

void GCObjectTable::Reset()
{
    std::free(m_objects);
    std::free(m_bits);
    std::free(m_ranges);
    *this = GCObjectTable();
}

void GC_RegisterObject(DVObjectBase* object)
{
    if (RefusedOffMainThread(kAllocWarning)) return;
    object->tableIndex = g_GCObjectTable.AddObject(object);
    ++s_registeredSinceStep;
    if (!g_GCOn) return;
    EnsureGenerations();
    object->generation = GC_GetAllocationGeneration();
    object->creationStamp = s_cycle;
    s_gens[object->generation].NoteSlot(object->tableIndex);
}

void GC_UnregisterObject(DVObjectBase* object)
{
    if (object->tableIndex < 0) return;
    g_GCObjectTable.RemoveSlot(object->tableIndex);
    object->tableIndex = -1;
    // A destroyed object must leave no pointer behind in the collector.
    if (object->flags & (OBJFLAG_REMEMBERED | OBJFLAG_OLD_CONTAINER)) GC_ForgetObject(object);
    // Its work-list entry is left empty in place: tracing skips it, and the
    // order of the others stays.
    if (object->flags & OBJFLAG_QUEUED) {
        const uint32_t at = object->reserved;
        if (at < uint32_t(s_work.count) && s_work.entries[at].object == object) s_work.entries[at].object = nullptr;
        object->flags &= ~OBJFLAG_QUEUED;
    }
}

// ---- write-context stack ----------------------------------------------------

void GC_PushWriteContext(DVObjectBase* object)
{
    if (!g_GCOn) return;
    GCWriteContextStack& s = g_GCWriteContext;
    if (s.count == s.capacity) {
        s.capacity = s.capacity ? s.capacity * 2 : 1;
        s.items = static_cast<DVObjectBase**>(
            MemoryManager::ReAlloc(s.items, sizeof(DVObjectBase*) * s.capacity, __FILE__, __LINE__, false));
    }
    s.items[s.count++] = object;
}

// ---- barrier ------------------------------------------------------------------

void GC_WriteBarrier(DVObjectBase* container, DVObjectBase* stored)
{
    if (!g_GCOn) return;
    if (RefusedOffMainThread(kBarrierWarning)) return;
    if (!container || !stored) return;
    if (s_state == 1 && s_phase == CyclePhase::Scanning && Doomed(container, s_highestTraced))
        s_candidateWritten = true;

    bool queued = false;
    const bool tracing = s_state == 1 && (s_phase == CyclePhase::Tracing || s_phase == CyclePhase::Scanning);
    const bool storedFresh =
        tracing && !MadeThisCycle(stored) && !ReachedThisCycle(stored) && stored->generation <= s_highestTraced;
    if (storedFresh && (ReachedThisCycle(container) || MadeThisCycle(container))) {
        GC_QueueObject(stored, false);
        queued = true;
    }
    const int storedGeneration = EffectiveGeneration(stored);
    const int containerGeneration = EffectiveGeneration(container);
    if (storedGeneration < containerGeneration) {
        stored->flags |= OBJFLAG_REMEMBERED;
        Remember(stored, storedGeneration);
        if (storedFresh && !queued) GC_QueueObject(stored, false);
        for (int g = storedGeneration + 1; g < containerGeneration; ++g) {
            container->flags |= OBJFLAG_REMEMBERED | OBJFLAG_OLD_CONTAINER;
            Remember(container, g);
        }
    }
}

bool GC_IsDoomed(const DVObjectBase* object)
{
    return s_state == 1 && s_phase == CyclePhase::Sweeping && object->tableIndex >= 0 &&
           Doomed(object, s_sweepGeneration);
}

void GC_NoteDroppedReference(DVObjectBase* object)
{
    if (object && EffectiveGeneration(object) > s_droppedGeneration) s_droppedGeneration = EffectiveGeneration(object);
}

// ---- tracing ------------------------------------------------------------------

void GC_QueueObject(DVObjectBase* object, bool force)
{
    if (!object || (object->flags & OBJFLAG_QUEUED) || ReachedThisCycle(object)) return;
    if (!force && object->generation > s_highestTraced) return;
    object->flags |= OBJFLAG_QUEUED;
    s_work.Push(object, force);
}

void GC_QueueValue(const RValue* value)
{
    if (DVObjectBase* object = CollectedObjectOf(value)) GC_QueueObject(object, false);
}

bool DVObjectBase::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!s_forceFirst && generation > s_highestTraced) return false;
    s_forceFirst = false;
    if (ReachedThisCycle(this)) return false;
    reachedStamp = s_cycle;
    ++s_tracedCount;
    flags &= ~OBJFLAG_DISPOSED;
    if (kind == OBJECT_KIND_METHOD) {
        auto* method = static_cast<CScriptRef*>(this);
        GC_QueueValue(&method->extraValue);
        GC_QueueValue(&method->boundSelf);
        GC_QueueObject(method->staticObject, false);
    }
    if (tableIndex >= 0 && tableIndex < bitCount) survivorBits[tableIndex >> 5] |= 1u << (tableIndex & 31);
    GC_QueueObject(prototype, false);
    if (members) members->ForEach([](uint32_t, RValue* v) { GC_QueueValue(v); });
    for (uint32_t i = 0; i < weakRefCount; ++i) GC_QueueObject(reinterpret_cast<DVObjectBase*>(weakRefs[i]), false);
    return true;
}

// ---- steps --------------------------------------------------------------------

void GC_Step(int generation)
{
    if (!g_GCOn) return;
    if (!GC_Enabled && !s_collectRequested) return;
    s_lastStepFinished = false;
    s_stepStart = Timing_Time();

    bool forced = false;
    if (s_collectRequested || generation >= 0) {
        FinishCommittedSweep();
        s_state = 0;
        forced = true;
        s_collectRequested = false;
    }
    if (s_state != 1) {
        if (generation < 0) {
            if (s_droppedHint && s_droppedGeneration >= 0) {
                const int raised = std::min(s_droppedGeneration + 1, 3);
                if (raised > s_target) s_target = raised;
            }
            s_droppedGeneration = -1;
        } else {
            s_target = generation;
        }
    }
    EnsureGenerations();
    if (s_state == 0) {
        for (int g = 0; g < s_target && g < GC_NumGenerations; ++g) {
            RememberedSet* set = s_gens[g].remembered;
            if (set->capacity > kRememberedCapacity && set->count * 16 < set->capacity)
                set->Rebuild(kRememberedCapacity);
        }
    }

    const int g = s_target;
    Collect(g, forced);

    if (s_state == 2) {
        s_lastCollected = g;
        s_state = 0;
        ++s_stepCounter;
    } else if (s_state == 0) {
        s_lastCollected = g;
        if (g < GC_NumGenerations) ChooseNextTarget(g);
        ++s_stepCounter;
        s_gcFrame = s_stepCounter;
    }
    // Kept for the next step's budget, which reads this one's place in its frame.
    s_stepDuration = Timing_Time() - s_stepStart;
    s_stepStartInFrame = s_stepStart - g_GCFrameInfo.frameStart;
}

void GC_CollectAll()
{
    if (!g_GCOn || g_RunnerOptions.headless) return;
    const bool wasEnabled = GC_Enabled;
    GC_Enabled = true;
    GC_Step(4);
    if (s_threadLatched) {
        GCThread_WaitIdle();
        GC_ReleasePending();
    }
    GC_Enabled = wasEnabled;
}

void GC_ResetGenerations()
{
    FinishCommittedSweep();
    GCThread_WaitIdle();
    GC_ReleasePending();
    EnsureGenerations();
    s_target = 0;
    s_stepCounter = 0;
    for (GCGeneration& rec : s_gens) rec.ResetRecord();
}

void GC_ReleaseGlobalObject()
{
    GCThread_WaitIdle();
    GC_ReleasePending();
    if (g_GlobalObject && s_gens[0].remembered) ForgetUpTo(g_GlobalObject, g_GlobalObject->generation);
    // A root container made before the global object is rooted by itself.
    if (g_RootContainer && s_gens[0].remembered) ForgetUpTo(g_RootContainer, GC_NumGenerations - 1);
    // The runtime's own pointers to the roots of the object graph.
    g_GlobalObject = nullptr;
    g_RootContainer = nullptr;
    RuntimeObjects_ForgetPrototypes();
}

void GC_RememberGlobalObject(DVObjectBase* global)
{
    if (!g_GCOn || !global) return;
    global->flags |= OBJFLAG_REMEMBERED;
    Remember(global, GC_NumGenerations - 1);
}

void GC_ForgetObject(DVObjectBase* object)
{
    if (!object || !s_gens[0].remembered || (object->flags & (OBJFLAG_REMEMBERED | OBJFLAG_OLD_CONTAINER)) == 0) return;
    // A promotion shifts the remembered sets up a generation, so an entry can
    // sit above the object's own generation: look in every set.
    ForgetUpTo(object, GC_NumGenerations - 1);
    object->flags &= ~(OBJFLAG_REMEMBERED | OBJFLAG_OLD_CONTAINER);
}

void GC_ReleaseObject(DVObjectBase* object, bool keepMap)
{
    if (object->kind == OBJECT_KIND_METHOD) {
        GC_UnregisterObject(object);
        object->ClearWeakRefs();
        delete object;
        return;
    }
    GC_UnregisterObject(object);
    object->generation = 0;
    object->className = nullptr;
    object->prototype = nullptr;
    object->flags = OBJFLAG_ACCEPTS_MEMBERS;
    const int32_t kind = object->kind;
    if (kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY) {
        object->ClearWeakRefs();
        DVObjectBase_Recycle(object, keepMap);
        return;
    }
    // Derived classes delete themselves in Free; a plain object of another
    // kind (a shared prototype) has nobody else to do it.
    const bool plain = typeid(*object) == typeid(DVObjectBase);
    object->Free(keepMap);
    if (plain) delete object;
}

void GC_FreeAllRecycled()
{
    DVObjectBase_DeleteRecycled(-1);
    MemberMap_FreePooled();
}

// ---- statistics ---------------------------------------------------------------

int GC_CountObjectsInGeneration(int generation)
{
    int n = 0;
    for (int32_t slot = 0; slot < g_GCObjectTable.Size(); ++slot)
        if (g_GCObjectTable.IsOccupied(slot) && EffectiveGeneration(g_GCObjectTable.At(slot)) == generation) ++n;
    return n;
}

GCStatistics GC_GetStatistics()
{
    GCStatistics stats;
    EnsureGenerations();
    if (s_lastStepFinished) {
        const GCGeneration& rec = s_gens[s_lastCollected];
        stats.objectsTouched = rec.traced;
        stats.objectsCollected = rec.freed;
        stats.traversalTime = rec.time;
    }
    stats.collectionTime = g_GCHandOff.lastPassTime.load(std::memory_order_relaxed);
    stats.frame = s_gcFrame;
    stats.generationCollected = s_lastCollected;
    for (int32_t slot = 0; slot < g_GCObjectTable.Size(); ++slot) {
        if (!g_GCObjectTable.IsOccupied(slot)) continue;
        const int gen = EffectiveGeneration(g_GCObjectTable.At(slot));
        if (gen >= 0 && gen < GC_NumGenerations) ++stats.objectsInGeneration[gen];
    }
    return stats;
}

void GC_GetStats(RValue* result)
{
    const GCStatistics stats = GC_GetStatistics();
    DVObjectBase* object = DVObjectBase_AllocStruct(8, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue_InitObject(result, object);
    Struct_InitGeneric(result);
    object->AddInt64ByName("objects_touched", stats.objectsTouched);
    object->AddInt64ByName("objects_collected", stats.objectsCollected);
    object->AddInt64ByName("traversal_time", stats.traversalTime);
    object->AddInt64ByName("collection_time", stats.collectionTime);
    object->AddInt64ByName("gc_frame", stats.frame);
    object->AddInt64ByName("generation_collected", stats.generationCollected);
    object->AddInt64ByName("num_generations", GC_NumGenerations);
    RValue counts;
    RValue_InitUndefined(&counts);
    for (int g = GC_NumGenerations - 1; g >= 0; --g)
        RValue_InitInt64(Array_SlotForWrite(&counts, g), stats.objectsInGeneration[g]);
    object->AddValueByName("num_objects_in_generation", &counts);
    RValue_FreeIfOwned(&counts);
}
