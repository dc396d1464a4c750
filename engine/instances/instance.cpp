#include "instances/instance.h"

#include "script/object_table.h"

InstanceIdMapState InstanceIdMap;
int32_t Instance_HighestId = INSTANCE_ID_FIRST - 1;
RoomInstanceListState* RoomInstanceList = nullptr;
PendingInstanceListsState PendingInstanceLists;

CInstance::CInstance(int32_t instanceId, CObjectDef* objectDef, uint32_t sizeHint)
    : DVObjectBase(sizeHint), object(objectDef), id(instanceId), objectIndex(objectDef ? objectDef->index : -1)
{
    kind = OBJECT_KIND_INSTANCE;
    if (id > Instance_HighestId) Instance_HighestId = id;
}

bool CInstance::DescendsFrom(int32_t objectIndex) const { return object && object->DescendsFrom(objectIndex); }

// ---- Object definitions ------------------------------------------------------

CObjectDef::~CObjectDef()
{
    for (CObjectInstanceNode* n = instancesFirst; n;) {
        CObjectInstanceNode* next = n->next;
        delete n;
        n = next;
    }
}

bool CObjectDef::DescendsFrom(int32_t objectIndex) const
{
    for (const CObjectDef* d = this; d; d = d->parent)
        if (d->index == objectIndex) return true;
    return false;
}

void CObjectDef::AddInstance(CInstance* instance)
{
    for (CObjectDef* d = this; d; d = d->parent) {
        auto* node = new CObjectInstanceNode{nullptr, d->instancesLast, instance};
        (d->instancesLast ? d->instancesLast->next : d->instancesFirst) = node;
        d->instancesLast = node;
        ++d->instanceCount;
    }
}

void CObjectDef::RemoveInstance(CObjectDef* object, CInstance* instance)
{
    for (CObjectDef* d = object; d; d = d->parent) {
        for (CObjectInstanceNode* n = d->instancesFirst; n; n = n->next) {
            if (n->instance != instance) continue;
            (n->prev ? n->prev->next : d->instancesFirst) = n->next;
            (n->next ? n->next->prev : d->instancesLast) = n->prev;
            --d->instanceCount;
            delete n;
            break;
        }
    }
}

CObjectDef* Object_FindByIndex(int32_t index)
{
    return g_ObjectTable ? ObjectTable_Find(g_ObjectTable, index) : nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

const char* Object_GetName(int32_t index)
{
    const CObjectDef* d = Object_FindByIndex(index);
    return d && d->name ? d->name : "<undefined>";
}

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
        InstanceIdMap.buckets = new InstanceIdBucket[256]();
        InstanceIdMap.mask = 255;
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

CInstance* Instance_FindById(int32_t id)
{
    if (id < 0) return nullptr;
    const InstanceIdEntry* e = FindEntry(id);
    return e ? e->instance : nullptr;
}

static void EraseFrom(std::vector<CInstance*>& list, CInstance* instance)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == instance) list.erase(list.begin() + ptrdiff_t(i--));
}

void Instance_Unregister(CInstance* instance)
{
    if (InstanceIdEntry* e = FindEntry(instance->id); e && e->instance == instance) Unlink(e);
    if (RoomInstanceListState* room = RoomInstanceList) {
        CInstance* prev = nullptr;
        for (CInstance* i = room->first; i; prev = i, i = i->roomNext) {
            if (i != instance) continue;
            (prev ? prev->roomNext : room->first) = i->roomNext;
            if (room->last == i) room->last = prev;
            --room->count;
            i->roomNext = nullptr;
            break;
        }
    }
    EraseFrom(PendingInstanceLists.changed, instance);
    EraseFrom(PendingInstanceLists.created, instance);
}

void RoomInstanceList_Append(RoomInstanceListState* list, CInstance* instance)
{
    instance->roomNext = nullptr;
    (list->last ? list->last->roomNext : list->first) = instance;
    list->last = instance;
    ++list->count;
}

// ---- Iteration -----------------------------------------------------------------

void CInstanceIterator::Init(CInstanceIterator* it, int32_t target, DVObjectBase* self, DVObjectBase* other, uint32_t)
{
    it->found.clear();
    it->position = 0;
    if (target == -1) {
        if (self) it->found.push_back(self);
    } else if (target == -2) {
        if (other) it->found.push_back(other);
    } else if (target == -3) {
        if (RoomInstanceList)
            for (CInstance* i = RoomInstanceList->first; i; i = i->roomNext) it->found.push_back(i);
    } else if (target >= INSTANCE_ID_FIRST) {
        if (CInstance* i = Instance_FindById(target)) it->found.push_back(i);
    } else if (target >= 0) {
        if (CObjectDef* d = Object_FindByIndex(target))
            for (CObjectInstanceNode* n = d->instancesFirst; n; n = n->next) it->found.push_back(n->instance);
        for (auto* list : {&PendingInstanceLists.changed, &PendingInstanceLists.created})
            for (CInstance* i : *list)
                if (i->DescendsFrom(target)) it->found.push_back(i);
    }
}
