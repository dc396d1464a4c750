// The instance queries (exists, number, find, nearest, furthest, id by list
// position), the cached active and deactivated collections, and bulk
// (de)activation by object, region or all, with the game-table builtins.
//
// Invariants: a region test compares the instance's box, or for activation of
// an instance without sprite and mask its position, against the stored region
// with closed edges; an instance is only ever activated while deactivated and
// neither marked nor awaiting a deferred destroy.
#include "instances/instance_queries.h"

#include "graphics/sprites.h"
#include "instances/collision_tree.h"
#include "instances/instance.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

using Args = RValue*;

bool Live(const CInstance* i) { return i != nullptr && i->IsLive(); }

// Deactivated, but neither marked for deletion nor awaiting a deferred destroy.
bool Asleep(const CInstance* i)
{
    return (i->instanceFlags & INSTANCE_DEACTIVATED) != 0 &&
           (i->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) == 0;
}

bool Present(const CInstance* i)
{
    return i != nullptr && (i->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) == 0;
}

bool ObjectIsOrDescends(const CInstance* i, int32_t target)
{
    return i->object != nullptr && i->object->DescendsFrom(target);
}

struct Collection {
    std::vector<CInstance*> items;
    int32_t space = -1;
};
Collection g_Active, g_Deactivated;

// The region of the region builtins.
struct Region {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool inside = false;
};
Region g_Region;

void StoreRegion(float left, float top, float width, float height, bool inside)
{
    g_Region = Region{left, top, left + width, top + height, inside};
}

bool BoxOutside(CInstance* i)
{
    if ((i->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) i->ComputeBoundingBox(true);
    return i->bboxTop > g_Region.bottom || g_Region.top > i->bboxBottom || i->bboxLeft > g_Region.right ||
           g_Region.left > i->bboxRight;
}

bool PositionOutside(const CInstance* i)
{
    return i->y > g_Region.bottom || g_Region.top > i->y || i->x > g_Region.right || i->x < g_Region.left;
}

void DeactivateByRegion(CInstance* i)
{
    if (Live(i) && BoxOutside(i) != g_Region.inside) i->Deactivate();
}

void ActivateByRegion(CInstance* i)
{
    const bool shaped = Sprite_IsValid(i->spriteIndex) || Sprite_IsValid(i->maskIndex);
    const bool outside = shaped ? BoxOutside(i) : PositionOutside(i);
    if (outside != g_Region.inside && Asleep(i)) i->Activate();
}

template <bool (*Better)(float candidate, float best)>
CInstance* ByDistance(float x, float y, int32_t target, float start)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return nullptr;
    CInstance* winner = nullptr;
    float best = start;
    auto consider = [&](CInstance* i) {
        if (!Live(i)) return;
        const float dx = i->x - x, dy = i->y - y;
        const float d = dx * dx + dy * dy;
        if (Better(d, best)) best = d, winner = i;
    };
    if (target == ALL_INSTANCES) {
        for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) consider(i);
    } else if (target >= INSTANCE_ID_FIRST) {
        // An id names one instance: it is the answer when it is there.
        consider(Instance_FindById(target));
    } else if (CObjectDef* d = Object_FindByIndex(target)) {
        for (CObjectInstanceNode* n = d->instancesFirst; n != nullptr && n->instance != nullptr; n = n->next)
            consider(n->instance);
    }
    return winner;
}

bool Closer(float d, float best) { return d < best; }
bool Further(float d, float best) { return d > best; }

// Appends each live (or, for the other collection, asleep) instance of the space.
template <bool (*Wanted)(const CInstance*)>
void CollectFrom(const RoomInstanceListState& list, Collection& into, int32_t space, InstanceCollectCallback callback)
{
    for (CInstance* i = list.first; i != nullptr; i = i->roomNext) {
        if (!Wanted(i) || !Collision_SpaceMatches(i, space)) continue;
        if (callback != nullptr) callback(i);
        into.items.push_back(i);
    }
}

bool Fresh(const Collection& c, bool stale, int32_t space, InstanceCollectCallback callback)
{
    return !stale && callback == nullptr && space == c.space;
}

void Restart(Collection& c, int32_t space)
{
    if (c.items.capacity() == 0) c.items.reserve(32);
    c.items.clear();
    c.space = space;
}

bool LiveInstance(const CInstance* i) { return i->IsLive(); }

// The space argument: read only when the call passes one more than the registered count.
int32_t SpaceArg(CInstance* self, int32_t argc, Args args, int32_t registered)
{
    return argc == registered + 1 ? Arg_GetInt32(args, registered) : Collision_SpaceOf(self);
}

void SetInstanceResult(RValue& result, const CInstance* i)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_INSTANCE, uint32_t(i != nullptr ? i->id : NO_INSTANCE));
}

// The target of instance_exists: 0 at once for values that cannot name one.
bool ExistsTargetOf(const RValue* value, int32_t* target)
{
    switch (value->Kind()) {
    case VALUE_OBJECT: {
        const CInstance* i = AsInstance(value->obj);
        if (i == nullptr) return false;
        *target = i->id;
        return true;
    }
    case VALUE_REF: {
        const int32_t type = RefPayload_Type(value->bits);
        if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return false;
        *target = RefPayload_Index(value->bits);
        return true;
    }
    case VALUE_UNDEFINED:
    case VALUE_ARRAY: return false;
    default: *target = Arg_GetInt32(value, 0); return true;
    }
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    int32_t target = 0;
    if (!ExistsTargetOf(&args[0], &target)) return;
    Result_SetNumber(result, Instance_TargetExists(self, other, target) ? 1 : 0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t, Args args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    double count;
    if (target == -1 || target == -2)
        count = Live(AsInstance(target == -1 ? self : other)) ? 1 : 0;
    else
        count = Instance_Count(target);
    Result_SetNumber(result, count);
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int32_t, Args args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    CInstance* found = nullptr;
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, 0);
    int32_t counter = -1;
    for (DVObjectBase* o; found == nullptr && (o = CInstanceIterator::Current(&it)) != nullptr;
         CInstanceIterator::Next(&it)) {
        CInstance* i = AsInstance(o);
        if (!Live(i)) continue;
        if (++counter == n) found = i;
    }
    SetInstanceResult(result, found);
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    SetInstanceResult(result, Instance_Nearest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    SetInstanceResult(result, Instance_Furthest(x, y, Arg_GetInt32(args, 2)));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t n = Arg_GetInt32(args, 0);
    CInstance* found = nullptr;
    CRoom* room = g_CurrentRoom;
    if (room != nullptr && n >= 0 && n < room->active.count) {
        CInstance* i = room->active.first;
        for (int32_t k = 0; k < n && i != nullptr; ++k) i = i->roomNext;
        // An entry already deleted names no instance any more.
        if (Present(i)) found = i;
    }
    SetInstanceResult(result, found);
}

void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    const bool notMe = Arg_GetBool(args, 0);
    const int32_t space = SpaceArg(self, argc, args, 1);
    // The collection changes under the walk once the first instance sleeps: copy it.
    const std::vector<CInstance*> items = Instance_CollectActive(space, nullptr);
    for (CInstance* i : items)
        if (i->IsLive()) i->Deactivate();
    CInstance* me = AsInstance(self);
    if (me != nullptr && notMe && Present(me)) me->Activate();
}

void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t target = Arg_GetInt32(args, 0);
    const int32_t space = SpaceArg(self, argc, args, 1);
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, 0);
    for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr; CInstanceIterator::Next(&it)) {
        CInstance* i = AsInstance(o);
        if (Live(i) && Collision_SpaceMatches(i, space)) i->Deactivate();
    }
}

void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    StoreRegion(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                Arg_GetBool(args, 4));
    const bool notMe = Arg_GetBool(args, 5);
    Instance_CollectActive(SpaceArg(self, argc, args, 6), DeactivateByRegion);
    CInstance* me = AsInstance(self);
    if (me != nullptr && notMe && Asleep(me)) me->Activate();
}

void F_InstanceActivateAll(RValue& result, CInstance* self, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    const std::vector<CInstance*> items = Instance_CollectDeactivated(SpaceArg(self, argc, args, 0), nullptr);
    for (CInstance* i : items)
        if (Asleep(i)) i->Activate();
}

void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t target = Arg_GetInt32(args, 0);
    Instance_ActivateObject(self, other, target, SpaceArg(self, argc, args, 1));
}

void F_InstanceActivateRegion(RValue& result, CInstance* self, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    StoreRegion(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                Arg_GetBool(args, 4));
    Instance_CollectDeactivated(SpaceArg(self, argc, args, 5), ActivateByRegion);
}

} // namespace

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -2) return Live(AsInstance(other));
    if (target == -1) return Live(AsInstance(self));
    return Instance_Count(target) != 0;
}

uint32_t Instance_Count(int32_t target)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return 0;
    uint32_t count = 0;
    if (target == ALL_INSTANCES) {
        for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) count += i->IsLive() ? 1 : 0;
        return count;
    }
    if (target >= INSTANCE_ID_FIRST) return Live(Instance_FindById(target)) ? 1 : 0;
    CObjectDef* d = Object_FindByIndex(target);
    if (d == nullptr) return 0;
    for (CObjectInstanceNode* n = d->instancesFirst; n != nullptr && n->instance != nullptr; n = n->next) {
        const CInstance* i = n->instance;
        if (i->IsLive() && (i->instanceFlags & INSTANCE_OBJECT_CHANGED) == 0) ++count;
    }
    for (const CInstance* i : PendingInstanceLists.changed)
        if (i->IsLive() && ObjectIsOrDescends(i, target)) ++count;
    for (const CInstance* i : PendingInstanceLists.activation)
        if ((i->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0 && i->IsLive() && ObjectIsOrDescends(i, target))
            ++count;
    return count;
}

bool Instance_TargetExists(CInstance* self, CInstance* other, int32_t target)
{
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, 0);
    for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr; CInstanceIterator::Next(&it))
        if (Live(AsInstance(o))) return true;
    return false;
}

CInstance* Instance_Nearest(float x, float y, int32_t target)
{
    return ByDistance<Closer>(x, y, target, 3.4028235e38f);
}

CInstance* Instance_Furthest(float x, float y, int32_t target) { return ByDistance<Further>(x, y, target, -1.0f); }

const std::vector<CInstance*>& Instance_CollectActive(int32_t space, InstanceCollectCallback callback)
{
    bool& stale = g_InstanceCollectionsStale.active;
    if (Fresh(g_Active, stale, space, callback)) return g_Active.items;
    Restart(g_Active, space);
    stale = false;
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return g_Active.items;
    CollectFrom<LiveInstance>(room->active, g_Active, space, callback);
    // Instances woken this frame still sit in the deactivated list.
    if (!PendingInstanceLists.activation.empty())
        CollectFrom<LiveInstance>(room->deactivated, g_Active, space, callback);
    return g_Active.items;
}

const std::vector<CInstance*>& Instance_CollectDeactivated(int32_t space, InstanceCollectCallback callback)
{
    bool& stale = g_InstanceCollectionsStale.deactivated;
    if (Fresh(g_Deactivated, stale, space, callback)) return g_Deactivated.items;
    Restart(g_Deactivated, space);
    stale = false;
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return g_Deactivated.items;
    // Instances put to sleep this frame still sit in the active list.
    if (!PendingInstanceLists.activation.empty()) CollectFrom<Asleep>(room->active, g_Deactivated, space, callback);
    CollectFrom<Asleep>(room->deactivated, g_Deactivated, space, callback);
    return g_Deactivated.items;
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target, int32_t space)
{
    if (target == -1 || target == -2) {
        CInstance* i = AsInstance(target == -1 ? self : other);
        if (Present(i)) i->Activate();
        return;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* i = Instance_FindById(target);
        if (i != nullptr && Asleep(i)) i->Activate();
        return;
    }
    const std::vector<CInstance*> items = Instance_CollectDeactivated(space, nullptr);
    for (CInstance* i : items)
        if (Asleep(i) && (target == ALL_INSTANCES || ObjectIsOrDescends(i, target))) i->Activate();
}

void InstanceQuery_AddFunctions()
{
    Function_Add("instance_exists", F_InstanceExists, 1, false);
    Function_Add("instance_number", F_InstanceNumber, 1, false);
    Function_Add("instance_find", F_InstanceFind, 2, false);
    Function_Add("instance_nearest", F_InstanceNearest, 3, false);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, false);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, false);
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, false);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, false);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, false);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, false);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, false);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, false);
}
