// The instance record's construction, the instance-id map and the room's
// instance lists as the instance side keeps them.
#include "instances/instance.h"

#include <algorithm>

#include "host/collector_roots.h"
#include "instances/instance_ids.h"
#include "script/gc.h"
#include "script/object_table.h"
#include "script/runtime_objects.h"

InstanceIdMapState InstanceIdMap;
RoomInstanceListState* RoomInstanceList = nullptr;
PendingInstanceListsState PendingInstanceLists;
InstanceCollectionsStale g_InstanceCollectionsStale;

namespace {
int64_t g_DispatchStamp = 0;

// What every instance's construction ends with: a collected object of the
// instance kind that shares the "[[Instance]]" prototype.
void JoinCollector(CInstance* instance)
{
    // The engine's roots keep every instance it holds alive from the first one on.
    static const bool rooted = (Runner_InstallCollectorRoots(), true);
    (void)rooted;
    GC_RegisterObject(instance);
    instance->kind = OBJECT_KIND_INSTANCE;
    DVObjectBase* shared = Instance_SharedPrototype();
    instance->prototype = shared;
    GC_WriteBarrier(instance, shared);
}

} // namespace

int64_t Instance_DispatchStamp() { return g_DispatchStamp; }
void Instance_AdvanceDispatchStamp() { ++g_DispatchStamp; }

CInstance::CInstance(float atX, float atY, int32_t instanceId, int32_t objectIndexValue, bool addToObjectLists)
    : DVObjectBase(0), createdStamp(g_DispatchStamp)
{
    kind = OBJECT_KIND_INSTANCE;
    SetObjectIndex(objectIndexValue, addToObjectLists);
    x = xStart = xPrevious = atX;
    y = yStart = yPrevious = atY;
    id = instanceId;
    // An id from elsewhere (a room's placement) above the counter moves it on.
    if (id > Instance_NextId) Instance_NextId = id;
    JoinCollector(this);
}

CInstance::CInstance(int32_t instanceId, CObjectDef* objectDef, uint32_t sizeHint)
    : DVObjectBase(sizeHint), createdStamp(g_DispatchStamp), object(objectDef),
      instanceFlags(INSTANCE_CREATED | INSTANCE_IDENTITY), id(instanceId),
      objectIndex(objectDef ? objectDef->index : -1)
{
    kind = OBJECT_KIND_INSTANCE;
    // An id from elsewhere (a room's placement) above the counter moves it on.
    if (id > Instance_NextId) Instance_NextId = id;
    JoinCollector(this);
}

bool CInstance::DescendsFrom(int32_t objectIndex) const { return object && object->DescendsFrom(objectIndex); }

// ---- The instance-id map -----------------------------------------------------

static InstanceIdBucket& BucketOf(int32_t id) { return InstanceIdMap.buckets[id & InstanceIdMap.mask]; }

static InstanceIdEntry* FindEntry(int32_t id)
{
    if (!InstanceIdMap.buckets) return nullptr;
    for (InstanceIdEntry* e = BucketOf(id).first; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

static void Unlink(InstanceIdEntry* e)
{
    InstanceIdBucket& b = BucketOf(e->id);
    (e->prev ? e->prev->next : b.first) = e->next;
    (e->next ? e->next->prev : b.last) = e->prev;
    --InstanceIdMap.count;
    delete e;
}

void Instance_Register(CInstance* instance)
{
    if (!InstanceIdMap.buckets) {
        InstanceIdMap.buckets = new InstanceIdBucket[512]();
        InstanceIdMap.mask = 511;
    }
    if (InstanceIdEntry* e = FindEntry(instance->id)) {
        e->instance = instance;
        return;
    }
    InstanceIdBucket& b = BucketOf(instance->id);
    auto* e = new InstanceIdEntry{b.last, nullptr, instance->id, instance};
    (b.last ? b.last->next : b.first) = e;
    b.last = e;
    ++InstanceIdMap.count;
}

void Instance_RemoveFromIdMap(CInstance* instance)
{
    if (InstanceIdEntry* e = FindEntry(instance->id); e && e->instance == instance) Unlink(e);
}

CInstance* Instance_FindById(int32_t id)
{
    if (id < 0) return nullptr;
    const InstanceIdEntry* e = FindEntry(id);
    return e ? e->instance : nullptr;
}

static bool EraseFrom(std::vector<CInstance*>& list, CInstance* instance)
{
    const auto at = std::find(list.begin(), list.end(), instance);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

void Instance_Unregister(CInstance* instance)
{
    Instance_RemoveFromIdMap(instance);
    if (RoomInstanceListState* room = RoomInstanceList) RoomInstanceList_Remove(room, instance);
    EraseFrom(PendingInstanceLists.changed, instance);
    EraseFrom(PendingInstanceLists.created, instance);
    EraseFrom(PendingInstanceLists.activation, instance);
}

// ---- Room lists -----------------------------------------------------------------

void RoomInstanceList_Append(RoomInstanceListState* list, CInstance* instance)
{
    instance->roomNext = nullptr;
    instance->roomPrev = list->last;
    instance->roomList = list;
    (list->last ? list->last->roomNext : list->first) = instance;
    list->last = instance;
    ++list->count;
}

bool RoomInstanceList_Remove(RoomInstanceListState* list, CInstance* instance)
{
    // The instance names the list that holds it: no walk to the list's end.
    if (instance->roomList != list) return false;
    (instance->roomPrev ? instance->roomPrev->roomNext : list->first) = instance->roomNext;
    (instance->roomNext ? instance->roomNext->roomPrev : list->last) = instance->roomPrev;
    instance->roomNext = instance->roomPrev = nullptr;
    instance->roomList = nullptr;
    --list->count;
    return true;
}
