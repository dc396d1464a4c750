// The time-source tree: the roots and their id map, the classes, the stage
// that passes time down and fires the due sources, creation and destruction.
// Callbacks run with the global object as self and other; while one runs its
// source is only flagged, never deleted (see the header's invariants).
#include "instances/time_sources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "platform/console.h"
#include "script/frame_clock.h"
#include "instances/world.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/gc_proxy.h"
#include "script/method.h"
#include "script/object.h"

// A source's callback method and its argument copy, reached through its proxy.
static void TraceCallback(const void* owner)
{
    const auto* source = static_cast<const CConfigurableTimeSource*>(owner);
    GC_QueueValue(&source->callback);
    GC_QueueValue(&source->arguments);
}

namespace {

int32_t g_nextId = 0;
CTimeSource* g_roots[3] = {nullptr, nullptr, nullptr};
std::unordered_map<int32_t, CTimeSource*> g_idMap;

constexpr double kMaxPeriod = 9.223372036854775e18;
constexpr int64_t kMaxPeriodValue = 9223372036854774784LL;

bool IsCollected(const RValue* v)
{
    return (v->Kind() == VALUE_OBJECT && v->obj != nullptr) || (v->Kind() == VALUE_ARRAY && v->arr != nullptr);
}

template <typename F> void ForEachDescendant(CTimeSource* source, F&& f)
{
    for (CConfigurableTimeSource* child : source->children) {
        f(child);
        ForEachDescendant(child, f);
    }
}

void CollectIds(CTimeSource* source, std::vector<int32_t>* ids)
{
    ForEachDescendant(source, [ids](CConfigurableTimeSource* s) { ids->push_back(s->id); });
}

void ReportMissing(int32_t id)
{
    g_MainConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
}

bool IsRoot(const CTimeSource* s) { return s->kind < TIME_SOURCE_KIND_CONFIGURABLE; }

// A period as stored: microseconds or frames, at least the minimum, capped.
int64_t StoredPeriod(double p, int32_t units)
{
    const double minimum = units == TIME_SOURCE_UNITS_SECONDS ? 0.000001 : 1.0;
    if (std::isnan(p) || p < minimum) p = minimum;
    if (units == TIME_SOURCE_UNITS_SECONDS) p *= 1000000.0;
    if (p > kMaxPeriod) return kMaxPeriodValue;
    return int64_t(p);
}

// Writes the period's warnings; true when the units are invalid.
bool ValidatePeriod(double p, int32_t units)
{
    if (units == TIME_SOURCE_UNITS_SECONDS) {
        if (p < 0.000001)
            g_MainConsole->Output(
                "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    } else if (units == TIME_SOURCE_UNITS_FRAMES) {
        if (p < 1)
            g_MainConsole->Output(
                "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (p != std::floor(p))
            g_MainConsole->Output(
                "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    } else {
        g_MainConsole->Output("Error: Time source units were invalid and so the period could not be validated.\n");
        return true;
    }
    return false;
}

} // namespace

// ---- CTimeSource ------------------------------------------------------------------

CTimeSource::CTimeSource(int32_t sourceKind) : kind(sourceKind), id(g_nextId++) {}

CTimeSource::~CTimeSource()
{
    for (CConfigurableTimeSource* child : children) delete child;
}

CTimeSource* CTimeSource::FindRunning()
{
    for (CConfigurableTimeSource* child : children)
        if (CTimeSource* running = child->FindRunning()) return running;
    return nullptr;
}

void CTimeSource::Cancel(bool withChildren)
{
    if (!withChildren) return;
    for (CConfigurableTimeSource* child : children) child->Cancel(true);
}

void CTimeSource::PropagateTicks()
{
    for (CConfigurableTimeSource* child : children) child->AddTicks(pendingTicks);
    pendingTicks = 0;
}

CConfigurableTimeSource* CTimeSource::ChildById(int32_t childId) const
{
    for (CConfigurableTimeSource* child : children)
        if (child->id == childId) return child;
    return nullptr;
}

void CTimeSource::DestroyChild(CTimeSource* child)
{
    if (child == this) {
        // Detach first: a child's destructor must not meet a half-emptied vector.
        std::vector<CConfigurableTimeSource*> all;
        all.swap(children);
        for (CConfigurableTimeSource* c : all) delete c;
        return;
    }
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    children.erase(it);
    delete child;
}

void CTimeSource::Update()
{
    // Children added while the walk runs wait for the next frame; ones deleted
    // meanwhile are skipped (looked up by id, never by a stale pointer).
    std::vector<int32_t> ids;
    ids.reserve(children.size());
    for (CConfigurableTimeSource* child : children) ids.push_back(child->id);
    for (int32_t childId : ids) {
        CConfigurableTimeSource* child = ChildById(childId);
        if (child == nullptr) continue;
        if (child->destroyed) {
            DestroyChild(child);
            continue;
        }
        const bool due = child->IsDue();
        child->frameTicks = 0;
        if (due) child->Fire();
        if ((child = ChildById(childId)) == nullptr) continue;
        child->Update();
        if ((child = ChildById(childId)) != nullptr && child->destroyed) DestroyChild(child);
    }
}

// ---- CStatefulTimeSource ----------------------------------------------------------

void CStatefulTimeSource::Start()
{
    state = TIME_SOURCE_STATE_ACTIVE;
    for (CConfigurableTimeSource* child : children) child->Start();
}

void CStatefulTimeSource::Pause()
{
    if (state == TIME_SOURCE_STATE_ACTIVE) state = TIME_SOURCE_STATE_PAUSED;
    for (CConfigurableTimeSource* child : children) child->Pause();
}

void CStatefulTimeSource::Resume()
{
    if (state == TIME_SOURCE_STATE_PAUSED) state = TIME_SOURCE_STATE_ACTIVE;
    for (CConfigurableTimeSource* child : children) child->Resume();
}

// ---- CConfigurableTimeSource ------------------------------------------------------

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parentSource, int32_t sourceKind)
    : CStatefulTimeSource(sourceKind), parent(parentSource)
{
    RValue_InitUndefined(&callback);
    RValue_InitUnset(&arguments);
}

CConfigurableTimeSource::~CConfigurableTimeSource()
{
    GC_OwnerProxy_Release(proxy);
    RValue_FreeIfOwned(&callback);
    RValue_FreeIfOwned(&arguments);
}

void CConfigurableTimeSource::AddTicks(int64_t ticks)
{
    frameTicks = ticks;
    if (state == TIME_SOURCE_STATE_ACTIVE) elapsed += units == TIME_SOURCE_UNITS_SECONDS ? ticks : 1;
    for (CConfigurableTimeSource* child : children) child->AddTicks(ticks);
}

CTimeSource* CConfigurableTimeSource::FindRunning() { return callbackRunning ? this : CTimeSource::FindRunning(); }

void CConfigurableTimeSource::Cancel(bool withChildren)
{
    destroyed = true;
    CTimeSource::Cancel(withChildren);
}

void CConfigurableTimeSource::Start()
{
    if (remainingRepetitions == 0) {
        remainingRepetitions = configuredRepetitions;
        elapsed = 0;
    }
    CStatefulTimeSource::Start();
}

void CConfigurableTimeSource::Stop()
{
    if (state != TIME_SOURCE_STATE_INITIAL && remainingRepetitions != 0) {
        state = TIME_SOURCE_STATE_STOPPED;
        elapsed = 0;
    }
    for (CConfigurableTimeSource* child : children) child->Stop();
}

void CConfigurableTimeSource::Reset()
{
    state = TIME_SOURCE_STATE_INITIAL;
    remainingRepetitions = configuredRepetitions;
    elapsed = 0;
    completedRepetitions = 0;
    ForEachDescendant(this, [](CConfigurableTimeSource* s) { s->state = TIME_SOURCE_STATE_INITIAL; });
}

void CConfigurableTimeSource::Configure(double p, int32_t u, const RValue* fn, const RValue* args, int64_t r, int32_t e)
{
    // The values are stored as given whatever the checks find; the errors are
    // raised afterwards, so an error that becomes a script exception leaves a
    // whole configuration behind.
    std::vector<std::string> errors;
    auto fail = [&errors](const char* format, int64_t value) {
        char text[128];
        std::snprintf(text, sizeof text, format, int32_t(value));
        errors.emplace_back(text);
    };
    if (u != TIME_SOURCE_UNITS_SECONDS && u != TIME_SOURCE_UNITS_FRAMES) fail("Illegal time source unit type: %d", u);
    if (ValidatePeriod(p, u)) fail("Illegal time source unit type: %d", u);
    if (!Method_IsCallable(fn)) errors.emplace_back("Time source callback must be a method or function");
    const bool argsAreArray = args != nullptr && args->Kind() == VALUE_ARRAY && args->arr != nullptr &&
                              (args->arr->length <= 0 || args->arr->elements != nullptr);
    if (args != nullptr && !argsAreArray) errors.emplace_back("Time source callback arguments must be an array");
    if (r == 0 || r < -1) fail("Illegal time source repetition value: %d", r);
    if (e != TIME_SOURCE_EXPIRE_NEAREST && e != TIME_SOURCE_EXPIRE_AFTER)
        fail("Illegal time source expiry type: %d", e);

    period = StoredPeriod(p, u);
    units = u;
    configuredRepetitions = r;
    expiry = e;

    const bool keepsObjects = IsCollected(fn) || argsAreArray;
    if (keepsObjects && proxy == nullptr) proxy = new GC_OwnerProxy(this, TraceCallback);
    if (proxy != nullptr) GC_PushWriteContext(proxy);
    RValue_FreeIfOwned(&callback);
    RValue_CopyConstruct(&callback, fn);
    RValue_FreeIfOwned(&arguments);
    RValue_InitUnset(&arguments);
    if (argsAreArray) {
        Array_FromReals(&arguments, 0);
        for (int32_t i = 0; i < args->arr->length; ++i) Array_AppendValue(&arguments, args->arr->ElementAt(i));
    }
    if (proxy != nullptr) GC_PopWriteContext(1);

    state = TIME_SOURCE_STATE_INITIAL;
    ForEachDescendant(this, [](CConfigurableTimeSource* s) { s->state = TIME_SOURCE_STATE_INITIAL; });
    elapsed = 0;
    completedRepetitions = 0;
    remainingRepetitions = configuredRepetitions;

    for (const std::string& text : errors) Code_RaiseErrorText(text.c_str());
}

bool CConfigurableTimeSource::IsDue() const
{
    if (state != TIME_SOURCE_STATE_ACTIVE) return false;
    if (elapsed >= period) return true;
    if (expiry != TIME_SOURCE_EXPIRE_NEAREST || units != TIME_SOURCE_UNITS_SECONDS) return false;
    // Fire now when this frame lies nearer to the expiry than the next one would.
    const int64_t remaining = period - elapsed;
    return remaining <= frameTicks && remaining < frameTicks - remaining;
}

void CConfigurableTimeSource::Expire() { state = TIME_SOURCE_STATE_STOPPED; }

void CConfigurableTimeSource::Fire()
{
    ++completedRepetitions;
    if (remainingRepetitions > 0) --remainingRepetitions;
    if (remainingRepetitions != 0) {
        elapsed = elapsed < period ? elapsed - period : elapsed % period;
    } else {
        elapsed = period;
        Expire();
    }

    // The callback may reconfigure or cancel its own source: it runs on copies.
    RValue fn;
    RValue_CopyConstruct(&fn, &callback);
    std::vector<RValue> values;
    if (arguments.Kind() == VALUE_ARRAY && arguments.arr != nullptr) {
        values.resize(size_t(arguments.arr->length));
        for (size_t i = 0; i < values.size(); ++i)
            RValue_CopyConstruct(&values[i], arguments.arr->ElementAt(int32_t(i)));
    }
    std::vector<RValue*> argv;
    for (RValue& v : values) argv.push_back(&v);
    struct Running {
        CConfigurableTimeSource* source;
        RValue* fn;
        std::vector<RValue>* values;
        ~Running()
        {
            source->callbackRunning = false;
            RValue_FreeIfOwned(fn);
            for (RValue& v : *values) RValue_FreeIfOwned(&v);
        }
    } running{this, &fn, &values};
    callbackRunning = true;
    RValue result;
    RValue_InitUndefined(&result);
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    Method_CallValue(global, global, &result, int32_t(argv.size()), &fn, argv.empty() ? nullptr : argv.data());
    RValue_FreeIfOwned(&result);
}

// ---- The roots, the id map and the stage -----------------------------------------

void TimeSource_InitRoots()
{
    if (g_roots[0] != nullptr) return;
    g_nextId = 0;
    g_roots[0] = new CTimeSource(TIME_SOURCE_KIND_STATELESS);
    auto* game = new CStatefulTimeSource(TIME_SOURCE_KIND_STATEFUL);
    game->state = TIME_SOURCE_STATE_ACTIVE;
    g_roots[1] = game;
    g_roots[2] = new CTimeSource(TIME_SOURCE_KIND_STATELESS);
    g_idMap.clear();
    g_idMap[g_roots[0]->id] = g_roots[0];
    g_idMap[g_roots[1]->id] = g_roots[1];
}

void TimeSource_FreeAll()
{
    for (CTimeSource*& root : g_roots) {
        delete root;
        root = nullptr;
    }
    g_idMap.clear();
    g_nextId = 0;
}

CTimeSource* TimeSource_Root(int32_t which) { return which >= 0 && which < 3 ? g_roots[which] : nullptr; }

void TimeSource_Step(int64_t deltaTimeMicros)
{
    if (g_roots[0] == nullptr) return;
    g_roots[0]->PropagateTicks();
    g_roots[2]->PropagateTicks();
    g_roots[1]->AddTicks(deltaTimeMicros);
    g_roots[1]->PropagateTicks();
    g_roots[0]->Update();
    if (g_roots[2] != nullptr) g_roots[2]->Update();
    if (g_roots[1] != nullptr) g_roots[1]->Update();
}

CTimeSource* TimeSource_Find(int32_t id)
{
    auto it = g_idMap.find(id);
    return it == g_idMap.end() ? nullptr : it->second;
}

int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, int32_t expiry)
{
    CTimeSource* parent = TimeSource_Find(parentId);
    if (parent == nullptr) {
        ReportMissing(parentId);
        return -1;
    }
    auto* source = new CConfigurableTimeSource(parent, TIME_SOURCE_KIND_CONFIGURABLE);
    parent->children.push_back(source);
    g_idMap[source->id] = source;
    source->Configure(period, units, callback, arguments, repetitions, expiry);
    return source->id;
}

int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop)
{
    CTimeSource* root = g_roots[2];
    if (root == nullptr) {
        g_MainConsole->Output("Error: Failed to find the self-destructing time source parent\n");
        return -1;
    }
    auto* source = new CSelfDestructingTimeSource(root);
    root->children.push_back(source);
    source->Configure(period, units, callback, nullptr, loop ? -1 : 1, TIME_SOURCE_EXPIRE_AFTER);
    source->state = TIME_SOURCE_STATE_ACTIVE;
    return source->id;
}

void TimeSource_CallCancel(int32_t id)
{
    CTimeSource* root = g_roots[2];
    if (root == nullptr) {
        g_MainConsole->Output("Error: Failed to find the self-destructing time source parent\n");
        return;
    }
    if (id == root->id) {
        g_MainConsole->Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    CConfigurableTimeSource* found = nullptr;
    ForEachDescendant(root, [&](CConfigurableTimeSource* s) {
        if (found == nullptr && s->id == id) found = s;
    });
    if (found == nullptr) {
        ReportMissing(id);
        return;
    }
    if (found->callbackRunning)
        found->destroyed = true;
    else
        found->parent->DestroyChild(found);
}

void TimeSource_Destroy(int32_t id)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        ReportMissing(id);
        return;
    }
    if (IsRoot(source)) {
        g_MainConsole->Output("Error: Cannot destroy a built-in time source\n");
        return;
    }
    if (!source->children.empty()) {
        g_MainConsole->Output(
            "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
        return;
    }
    g_idMap.erase(id);
    auto* configurable = static_cast<CConfigurableTimeSource*>(source);
    if (configurable->callbackRunning)
        configurable->Cancel(false);
    else
        configurable->parent->DestroyChild(configurable);
}

void TimeSource_DestroyTree(int32_t id)
{
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) {
        ReportMissing(id);
        return;
    }
    std::vector<int32_t> ids;
    CollectIds(source, &ids);
    for (int32_t gone : ids) g_idMap.erase(gone);
    if (!IsRoot(source)) g_idMap.erase(id);
    if (source->FindRunning() != nullptr)
        source->Cancel(true);
    else
        source->GetParent()->DestroyChild(source);
}

int32_t TimeSource_Count()
{
    const int32_t calls = g_roots[2] != nullptr ? int32_t(g_roots[2]->children.size()) : 0;
    return g_roots[0] != nullptr ? calls + int32_t(g_idMap.size()) - 2 : 0;
}

// ---- The frame's hooks --------------------------------------------------------------

void TimeSources_AdvanceRoots(int64_t elapsedMicros)
{
    if (g_roots[0] == nullptr) return;
    g_roots[0]->AddTicks(elapsedMicros);
    g_roots[2]->AddTicks(elapsedMicros);
}

void TimeSources_ResetThird()
{
    if (g_roots[2] != nullptr) g_roots[2]->DestroyChild(g_roots[2]);
}

void TimeSources_Update() { TimeSource_Step(g_FrameStats.deltaTime); }
