// The per-frame event stages (Begin Step, Step, End Step, alarms, and the
// boundary-and-view stage) walking the per-event object lists; the building
// of those lists and of the collision-pair table; the deferred-call queue.
//
// Invariants: each stage reads the dispatch stamp S, advances it, and skips
// instances whose creation stamp is above S; an instance is reached through
// its own object only; the next list node is taken before an event runs.
#include <algorithm>
#include <cmath>
#include <deque>

#include "data/json.h"
#include "platform/profiler.h"
#include "graphics/sprites.h"
#include "platform/console.h"
#include "script/game_header.h"
#include "instances/camera.h"
#include "instances/event_code.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_lists.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "rooms/room.h"
#include "script/calls.h"
#include "script/object.h"
#include "script/object_table.h"

namespace {

std::vector<int32_t> g_lists[OBJECT_LIST_TYPES][OBJECT_LIST_SUBTYPES];
const std::vector<int32_t> kNoList;
std::unordered_set<uint64_t> g_colPairs;

constexpr uint32_t kNotDispatched = INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DEFERRED_DESTROY;
constexpr uint32_t kNotBounded = kNotDispatched | INSTANCE_UI_LAYER;

// The subtypes listed for each event type (-1: none).
int32_t ListedSubtypes(int32_t type)
{
    switch (type) {
    case EVENT_CREATE:
    case EVENT_DESTROY:
    case EVENT_PRE_CREATE: return 1;
    case EVENT_ALARM: return 13;
    case EVENT_STEP: return 17;
    case EVENT_KEYBOARD:
    case EVENT_MOUSE:
    case EVENT_OTHER:
    case EVENT_KEYPRESS:
    case EVENT_KEYRELEASE:
    case EVENT_GESTURE: return 129;
    case EVENT_DRAW: return 78;
    default: return 0;
    }
}

std::vector<int32_t> SortedObjectIds()
{
    std::vector<int32_t> ids;
    if (g_ObjectTable != nullptr) Object_ListIds(ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Starts a stage: the stamp it reads; instances made during it carry a newer one.
int64_t BeginStage()
{
    const int64_t s = Instance_DispatchStamp();
    Instance_AdvanceDispatchStamp();
    return s;
}

// Calls visit(instance) for each instance of each listed object, live and not
// newer than the stamp (and without any of the extra flags).
template <typename F> void ForEachListed(int32_t type, int32_t subtype, int64_t stamp, uint32_t excluded, F&& visit)
{
    for (int32_t objectIndex : ObjectLists_Get(type, subtype)) {
        const CObjectDef* object = Object_FindByIndex(objectIndex);
        if (object == nullptr) continue;
        for (CObjectInstanceNode* n = object->ownFirst; n != nullptr;) {
            CObjectInstanceNode* next = n->next;
            CInstance* i = n->instance;
            if (i != nullptr && (i->instanceFlags & excluded) == 0 && i->createdStamp <= stamp) visit(i);
            n = next;
        }
    }
}

bool HasShape(const CInstance* i) { return Sprite_IsValid(i->spriteIndex) || Sprite_IsValid(i->maskIndex); }

// A view's area for the view events: axis-aligned bounds and, for a camera,
// the four corners and edges of what it shows.
struct ViewBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t rotation = 0; // -1: the corners below are valid
    float kx[4] = {}, ky[4] = {}, ex[4] = {}, ey[4] = {};

    float Cross(int e, float px, float py) const { return (py - ky[e]) * ex[e] - (px - kx[e]) * ey[e]; }
};

ViewBounds BoundsOfView(const CView& view)
{
    ViewBounds b;
    CCamera* camera = g_CameraManager.GetCamera(view.cameraId);
    if (camera == nullptr) return b;
    if (camera->IsDirty()) camera->Update();
    const Mat4 m = camera->GetInvViewProjMat();
    const float ax = m.m[0], ay = m.m[1], bx = m.m[4], by = m.m[5], cx = m.m[12], cy = m.m[13];
    const float kx[4] = {cx - ax + bx, cx + ax + bx, cx + ax - bx, cx - ax - bx};
    const float ky[4] = {cy - ay + by, cy + ay + by, cy + ay - by, cy - ay - by};
    for (int i = 0; i < 4; ++i) {
        b.kx[i] = kx[i], b.ky[i] = ky[i];
        b.ex[i] = kx[(i + 1) % 4] - kx[i];
        b.ey[i] = ky[(i + 1) % 4] - ky[i];
    }
    b.left = float(int32_t(*std::min_element(kx, kx + 4)));
    b.right = float(int32_t(*std::max_element(kx, kx + 4)));
    b.top = float(int32_t(*std::min_element(ky, ky + 4)));
    b.bottom = float(int32_t(*std::max_element(ky, ky + 4)));
    b.rotation = -1;
    return b;
}

void BoxCorners(const CInstance* i, float xs[4], float ys[4])
{
    xs[0] = i->bboxLeft, ys[0] = i->bboxTop, xs[1] = i->bboxRight, ys[1] = i->bboxTop;
    xs[2] = i->bboxRight, ys[2] = i->bboxBottom, xs[3] = i->bboxLeft, ys[3] = i->bboxBottom;
}

bool OutsideView(CInstance* i, const ViewBounds& b)
{
    if (!HasShape(i)) {
        if (i->x < b.left || i->x > b.right || i->y < b.top || i->y > b.bottom) return true;
        if (b.rotation == 0) return false;
        for (int e = 0; e < 4; ++e)
            if (b.Cross(e, i->x, i->y) > 0) return true;
        return false;
    }
    i->EnsureBoundingBox(true);
    if (i->bboxRight < b.left || i->bboxLeft > b.right || i->bboxBottom < b.top || i->bboxTop > b.bottom) return true;
    if (b.rotation == 0) return false;
    float xs[4], ys[4];
    BoxCorners(i, xs, ys);
    for (int e = 0; e < 4; ++e) {
        bool all = true;
        for (int k = 0; k < 4 && all; ++k) all = b.Cross(e, xs[k], ys[k]) >= 0;
        if (all) return true;
    }
    return false;
}

bool OnViewBoundary(CInstance* i, const ViewBounds& b)
{
    i->EnsureBoundingBox(true);
    if (i->bboxRight < b.left || i->bboxLeft > b.right || i->bboxBottom < b.top || i->bboxTop > b.bottom) return false;
    if (b.rotation == 0)
        return !(i->bboxLeft > b.left && i->bboxRight < b.right && i->bboxTop > b.top && i->bboxBottom < b.bottom);
    float xs[4], ys[4];
    BoxCorners(i, xs, ys);
    bool everyEdgeHasInside = true, someEdgeHasOutside = false;
    for (int e = 0; e < 4; ++e) {
        bool inside = false;
        for (int k = 0; k < 4; ++k) {
            const float c = b.Cross(e, xs[k], ys[k]);
            inside = inside || c < 0;
            someEdgeHasOutside = someEdgeHasOutside || c > 0;
        }
        everyEdgeHasInside = everyEdgeHasInside && inside;
    }
    return everyEdgeHasInside && someEdgeHasOutside;
}

struct DeferredCall {
    RValue callable;
    RValue argument;
};
std::deque<DeferredCall> g_deferredCalls;
Mutex& HttpMutex()
{
    static Mutex mutex("HttpMutex");
    return mutex;
}

} // namespace

// ---- Lists --------------------------------------------------------------------------

const std::vector<int32_t>& ObjectLists_Get(int32_t type, int32_t subtype)
{
    if (type < 0 || type >= OBJECT_LIST_TYPES || subtype < 0 || subtype >= OBJECT_LIST_SUBTYPES) return kNoList;
    return g_lists[type][subtype];
}

void ObjectLists_Free()
{
    for (auto& row : g_lists)
        for (std::vector<int32_t>& list : row) std::vector<int32_t>().swap(list);
    g_colPairs.clear();
}

void ObjectLists_Build()
{
    ObjectLists_Free();
    const std::vector<int32_t> ids = SortedObjectIds();
    for (int32_t type = 0; type < OBJECT_LIST_TYPES; ++type) {
        const int32_t subtypes = ListedSubtypes(type);
        for (int32_t sub = 0; sub < subtypes; ++sub)
            for (int32_t index : ids) {
                const CObjectDef* object = Object_FindByIndex(index);
                const CEvent* event = object != nullptr ? object->FindEvent(type, sub) : nullptr;
                if (event != nullptr && (event->code != nullptr || type == EVENT_ALARM))
                    g_lists[type][sub].push_back(index);
            }
    }
    CreateColPairs();
}

const std::unordered_set<uint64_t>& ObjectLists_CollisionPairs() { return g_colPairs; }

void CreateColPairs()
{
    const int64_t start = Timing_Time();
    const std::vector<int32_t> ids = SortedObjectIds();
    bool needed = (g_GameHeader.featureMask >> 57 & 1) != 0;
    for (int32_t index : ids) {
        const CObjectDef* o = Object_FindByIndex(index);
        needed = needed || (o->flags & OBJECTDEF_ROLLBACK_MANAGED) != 0 || o->usesPhysics;
    }
    int32_t counted = 0;
    for (int32_t index : ids) {
        CObjectDef* object = Object_FindByIndex(index);
        bool first = true;
        object->events.ForEach([&](uint64_t key, CEvent*) {
            if (EventKeyType(key) != EVENT_COLLISION) return;
            const int32_t j = EventKeySubtype(key);
            object->flags |= OBJECTDEF_HAS_COLLISION_EVENTS;
            if (needed && first) ++counted;
            first = false;
            CObjectDef* other = Object_FindByIndex(j);
            if (other == nullptr) return;
            other->flags |= OBJECTDEF_HAS_COLLISION_EVENTS;
            if (needed) g_colPairs.insert(uint64_t(uint32_t(std::min(index, j))) << 32 | uint32_t(std::max(index, j)));
        });
    }
    const int64_t micros = Timing_Time() - start;
    g_MainConsole->Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d "
                          "resizes %d final size %d\n",
                          double(micros / 1000) / 1000.0, (long long)micros, int32_t(ids.size()), 0, counted, 0,
                          int32_t(g_colPairs.size()));
}

// ---- Stages --------------------------------------------------------------------------

void Event_DispatchStep(int32_t subtype)
{
    if (subtype == EVENT_STEP_NORMAL) Profiler::Push(6, 4);
    const int64_t s = BeginStage();
    ForEachListed(EVENT_STEP, subtype, s, kNotDispatched,
                  [subtype](CInstance* i) { Perform_Event(i, i, EVENT_STEP, subtype); });
    if (subtype == EVENT_STEP_NORMAL) Profiler::Pop();
}

void Event_DispatchAlarms()
{
    Profiler::Push(6, 8);
    const int64_t s = BeginStage();
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n)
        ForEachListed(EVENT_ALARM, n, s, kNotDispatched, [n](CInstance* i) {
            if (i->alarms[n] >= 0) --i->alarms[n];
            if (i->alarms[n] == 0) Perform_Event(i, i, EVENT_ALARM, n);
        });
    Profiler::Pop();
}

void Event_DispatchBoundaries()
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    Profiler::Push(6, 10);
    const float w = float(room->width), h = float(room->height);

    int64_t s = BeginStage();
    ForEachListed(EVENT_OTHER, 0, s, kNotDispatched, [w, h](CInstance* i) {
        bool outside;
        if (!HasShape(i)) {
            outside = i->x < 0 || i->x > w || i->y < 0 || i->y > h;
        } else {
            i->EnsureBoundingBox(true);
            outside = !(i->bboxRight >= 0 && i->bboxLeft <= w && i->bboxBottom >= 0 && i->bboxTop <= h);
        }
        if (outside && (i->instanceFlags & INSTANCE_OUTSIDE_ROOM) == 0) Perform_Event(i, i, EVENT_OTHER, 0);
        i->instanceFlags =
            outside ? i->instanceFlags | INSTANCE_OUTSIDE_ROOM : i->instanceFlags & ~INSTANCE_OUTSIDE_ROOM;
    });

    s = BeginStage();
    ForEachListed(EVENT_OTHER, 1, s, kNotBounded, [w, h](CInstance* i) {
        bool inside;
        if (!HasShape(i)) {
            inside = i->x >= 0 && i->x <= w && i->y >= 0 && i->y <= h;
        } else {
            i->EnsureBoundingBox(true);
            inside = i->bboxLeft >= 0 && i->bboxRight <= w && i->bboxTop >= 0 && i->bboxBottom <= h;
        }
        if (!inside) Perform_Event(i, i, EVENT_OTHER, 1);
    });

    ViewBounds views[ROOM_VIEW_COUNT];
    bool shown[ROOM_VIEW_COUNT] = {};
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        shown[v] = room->viewsEnabled && room->views[v].visible;
        if (shown[v]) views[v] = BoundsOfView(room->views[v]);
    }

    s = BeginStage();
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        if (!shown[v]) continue;
        ForEachListed(EVENT_OTHER, 40 + v, s, kNotBounded, [&views, v](CInstance* i) {
            if (OutsideView(i, views[v])) Perform_Event(i, i, EVENT_OTHER, 40 + v);
        });
    }
    s = BeginStage();
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        if (!shown[v]) continue;
        ForEachListed(EVENT_OTHER, 50 + v, s, kNotBounded, [&views, v](CInstance* i) {
            if (HasShape(i) && OnViewBoundary(i, views[v])) Perform_Event(i, i, EVENT_OTHER, 50 + v);
        });
    }
    Profiler::Pop();
}

// ---- Deferred calls ----------------------------------------------------------------------

void DeferredCall_Queue(const RValue* callable, const char* jsonText)
{
    MutexLock lock(HttpMutex());
    DeferredCall call;
    RValue_CopyConstruct(&call.callable, callable);
    RValue_InitReal(&call.argument, 0);
    if (jsonText != nullptr) {
        RValue parsed;
        RValue_InitUndefined(&parsed);
        if (JSON_Parse(&parsed, jsonText))
            call.argument = parsed;
        else
            RValue_FreeIfOwned(&parsed);
    }
    g_deferredCalls.push_back(call);
}

void DeferredCalls_Drain()
{
    MutexLock lock(HttpMutex());
    while (!g_deferredCalls.empty()) {
        DeferredCall call = g_deferredCalls.front();
        g_deferredCalls.pop_front();
        CInstance* global = AsSelf(g_GlobalObject);
        RValue result;
        RValue_InitUndefined(&result);
        RValue* argv[1] = {&call.argument};
        Method_CallValue(global, global, &result, 1, &call.callable, argv);
        RValue_FreeIfOwned(&result);
        RValue_FreeIfOwned(&call.callable);
        RValue_FreeIfOwned(&call.argument);
    }
}

int32_t DeferredCalls_Count() { return int32_t(g_deferredCalls.size()); }
