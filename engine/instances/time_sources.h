// Time sources: timers in a tree under three roots. Root 0 counts real time,
// root 1 the game's frame time (and can be paused with everything under it),
// root 2 holds the timers of call_later. Once per frame the stage passes the
// elapsed time down the tree and fires every source whose period is up.
//
// Invariants: a source owns its children and deletes them with itself; a
// source whose callback is running is never deleted, only flagged destroyed
// and removed by its parent's next walk; ids come from one counter (roots 0, 1
// and 2 first) and are never reused; the id map holds roots 0 and 1 and every
// source made by TimeSource_Create, never root 2 nor its timers.
#pragma once

#include <cstdint>
#include <vector>

#include "script/value.h"

enum : int32_t {
    TIME_SOURCE_KIND_STATELESS = 0,
    TIME_SOURCE_KIND_STATEFUL = 1,
    TIME_SOURCE_KIND_CONFIGURABLE = 2,
    TIME_SOURCE_KIND_SELF_DESTRUCTING = 3,
};
enum : int32_t {
    TIME_SOURCE_STATE_INITIAL = 0,
    TIME_SOURCE_STATE_ACTIVE = 1,
    TIME_SOURCE_STATE_PAUSED = 2,
    TIME_SOURCE_STATE_STOPPED = 3,
};
enum : int32_t { TIME_SOURCE_UNITS_SECONDS = 0, TIME_SOURCE_UNITS_FRAMES = 1 };
enum : int32_t { TIME_SOURCE_EXPIRE_NEAREST = 0, TIME_SOURCE_EXPIRE_AFTER = 1 };

class CConfigurableTimeSource;
class GC_OwnerProxy;

// A stateless source (roots 0 and 2): it only gathers ticks and passes them on.
class CTimeSource {
public:
    explicit CTimeSource(int32_t sourceKind);
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // A root is its own parent.
    virtual CTimeSource* GetParent() { return this; }
    virtual void AddTicks(int64_t ticks) { pendingTicks += ticks; }
    // The first source of the subtree whose callback is running, or null.
    virtual CTimeSource* FindRunning();
    // Flags the subtree (with children) for removal by the next walk.
    virtual void Cancel(bool withChildren);

    void PropagateTicks();
    // The walk: fires the due children and descends; removes destroyed ones.
    void Update();
    // Removes and deletes one child; the source itself deletes every child.
    void DestroyChild(CTimeSource* child);
    CConfigurableTimeSource* ChildById(int32_t childId) const;

    std::vector<CConfigurableTimeSource*> children; // in creation order, owned
    int64_t pendingTicks = 0;
    int32_t kind;
    int32_t id;
};

// Root 1: a source with a state of its own.
class CStatefulTimeSource : public CTimeSource {
public:
    explicit CStatefulTimeSource(int32_t sourceKind) : CTimeSource(sourceKind) {}
    // Active, with every descendant.
    virtual void Start();
    // Active sources of the subtree become paused, and back.
    void Pause();
    void Resume();

    int32_t state = TIME_SOURCE_STATE_INITIAL;
};

// Every user time source.
class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    CConfigurableTimeSource(CTimeSource* parentSource, int32_t sourceKind);
    ~CConfigurableTimeSource() override;

    CTimeSource* GetParent() override { return parent; }
    void AddTicks(int64_t ticks) override;
    CTimeSource* FindRunning() override;
    void Cancel(bool withChildren) override;
    void Start() override;

    // Validates (raising or warning as it goes), stores, and makes the subtree initial.
    void Configure(double period, int32_t units, const RValue* callback, const RValue* arguments, int64_t repetitions,
                   int32_t expiry);
    void Fire();
    // Sources of the subtree that ran and have repetitions left become stopped at 0.
    void Stop();
    // This source back to its configured start; the descendants only to initial.
    void Reset();
    // Whether the walk fires it this stage.
    bool IsDue() const;

    int64_t elapsed = 0;
    int64_t period = 1;
    bool destroyed = false;
    CTimeSource* parent;
    GC_OwnerProxy* proxy = nullptr;
    RValue callback;
    RValue arguments; // the copied array, or unset
    int32_t units = TIME_SOURCE_UNITS_SECONDS;
    int64_t configuredRepetitions = 1;
    int64_t remainingRepetitions = 1;
    int64_t completedRepetitions = 0;
    int32_t expiry = TIME_SOURCE_EXPIRE_AFTER;
    bool callbackRunning = false;
    int64_t frameTicks = 0; // ticks received this frame, until the expiry check

protected:
    virtual void Expire();
};

// A call_later timer: its last repetition flags it destroyed.
class CSelfDestructingTimeSource final : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parentSource)
        : CConfigurableTimeSource(parentSource, TIME_SOURCE_KIND_SELF_DESTRUCTING)
    {}

protected:
    void Expire() override { destroyed = true; }
};

// Root ids.
inline constexpr int32_t TIME_SOURCE_GLOBAL = 0;
inline constexpr int32_t TIME_SOURCE_GAME = 1;
inline constexpr int32_t TIME_SOURCE_CALL_LATER = 2;

void TimeSource_InitRoots();
void TimeSource_FreeAll();
CTimeSource* TimeSource_Root(int32_t which);
// The stage: passes the roots' ticks (root 1 gets `delta_time`) and walks the tree.
void TimeSource_Step(int64_t deltaTimeMicros);
CTimeSource* TimeSource_Find(int32_t id);
// The new id, or -1.
int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, int32_t expiry);
int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop);
void TimeSource_CallCancel(int32_t id);
void TimeSource_Destroy(int32_t id);
void TimeSource_DestroyTree(int32_t id);
// The user time sources.
int32_t TimeSource_Count();

void Time_AddFunctions();
