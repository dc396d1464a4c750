// The instance area's side of the runtime's instance services.
#include "instances/instance_services.h"

#include "instances/instance.h"
#include "instances/instance_ids.h"
#include "script/instance_services.h"

#include <new>

namespace {

static_assert(sizeof(CInstanceIterator) <= sizeof(InstanceWalk) && alignof(CInstanceIterator) <= alignof(InstanceWalk),
              "the runtime's walk state holds the iterator");

CInstance* ServiceFirstReachable(int32_t n)
{
    if (n >= INSTANCE_ID_FIRST) {
        CInstance* i = Instance_FindById(n);
        return i && i->IsReachableById() ? i : nullptr;
    }
    if (CObjectDef* def = n >= 0 ? Object_FindByIndex(n) : nullptr)
        for (CObjectInstanceNode* node = def->instancesFirst; node; node = node->next)
            if (node->instance->IsReachableById()) return node->instance;
    return nullptr;
}

CInstance* ServiceFirstLiveOfObject(int32_t objectIndex)
{
    if (CObjectDef* def = Object_FindByIndex(objectIndex))
        for (CObjectInstanceNode* n = def->instancesFirst; n; n = n->next)
            if (n->instance->IsLive()) return n->instance;
    for (auto* list : {&PendingInstanceLists.changed, &PendingInstanceLists.created})
        for (CInstance* i : *list)
            if (i->IsLive() && i->DescendsFrom(objectIndex)) return i;
    return nullptr;
}

int32_t ServiceLastId() { return Instance_NextId; }
int32_t ServiceIdOf(const CInstance* instance) { return instance->id; }
uint32_t ServiceFlagsOf(const CInstance* instance) { return instance->instanceFlags; }
int32_t ServiceObjectIndexOf(const CInstance* instance) { return instance->object ? instance->object->index : -1; }
const char* ServiceObjectNameOf(const CInstance* instance)
{
    return instance->object ? instance->object->name : nullptr;
}
uint32_t ServiceObjectFlagsOf(const CInstance* instance) { return instance->object ? instance->object->flags : 0; }
bool ServiceDescendsFrom(const CInstance* instance, int32_t objectIndex) { return instance->DescendsFrom(objectIndex); }

const char* ServiceObjectNameOrNull(int32_t index)
{
    const CObjectDef* def = index >= 0 ? Object_FindByIndex(index) : nullptr;
    return def ? def->name : nullptr;
}
const char* ServiceDefinitionName(const CObjectDef* definition) { return definition ? definition->name : nullptr; }
void ServiceDeleteDefinition(CObjectDef* definition) { delete definition; }

bool ServiceHasRoomList() { return RoomInstanceList != nullptr; }
CInstance* ServiceRoomFirst() { return RoomInstanceList ? RoomInstanceList->first : nullptr; }
CInstance* ServiceRoomNextOf(const CInstance* instance) { return instance->roomNext; }

bool ServiceForEachOfObject(int32_t objectIndex, void (*visit)(CInstance*, void*), void* context)
{
    CObjectDef* def = Object_FindByIndex(objectIndex);
    if (!def) return false;
    for (CObjectInstanceNode* n = def->instancesFirst; n; n = n->next) visit(n->instance, context);
    return true;
}

void ServiceForEachPending(bool withCreated, void (*visit)(CInstance*, void*), void* context)
{
    for (CInstance* i : PendingInstanceLists.changed) visit(i, context);
    if (withCreated)
        for (CInstance* i : PendingInstanceLists.created) visit(i, context);
}

CInstanceIterator* ServiceIterator(InstanceWalk* walk) { return reinterpret_cast<CInstanceIterator*>(walk->state); }
void ServiceWalkInit(InstanceWalk* walk, int32_t target, DVObjectBase* self, DVObjectBase* other, uint32_t flags)
{
    CInstanceIterator::Init(new (walk->state) CInstanceIterator, target, self, other, flags);
}
DVObjectBase* ServiceWalkCurrent(InstanceWalk* walk) { return CInstanceIterator::Current(ServiceIterator(walk)); }
void ServiceWalkNext(InstanceWalk* walk) { CInstanceIterator::Next(ServiceIterator(walk)); }

int32_t ServiceWithCollect(int32_t target, CInstance** firstTwo)
{
    return target == ALL_INSTANCES ? WithList_CollectRoom(firstTwo) : WithList_CollectObject(target, firstTwo);
}
CInstance* ServiceWithTakeFirst()
{
    CInstance* first = g_WithList.first;
    if (first) first->UnlinkFromWithList();
    return first;
}

} // namespace

void Instances_InstallServices()
{
    InstanceServices_Install({
        Instance_FindById,       ServiceFirstReachable, ServiceFirstLiveOfObject,
        ServiceLastId,           ServiceIdOf,           ServiceFlagsOf,
        ServiceObjectIndexOf,    ServiceObjectNameOf,   ServiceObjectFlagsOf,
        ServiceDescendsFrom,     Object_Exists,         Object_GetName,
        ServiceObjectNameOrNull, ServiceDefinitionName, ServiceDeleteDefinition,
        ServiceHasRoomList,      ServiceRoomFirst,      ServiceRoomNextOf,
        ServiceForEachOfObject,  ServiceForEachPending, ServiceWalkInit,
        ServiceWalkCurrent,      ServiceWalkNext,       ServiceWithCollect,
        ServiceWithTakeFirst,    WithList_Clear,
    });
}
