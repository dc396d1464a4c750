#include "script/instance_services.h"

namespace {

// Without the instance area: no instance, no object.
CInstance* NoInstance(int32_t) { return nullptr; }
int32_t NoLastId() { return INSTANCE_ID_FIRST - 1; }
int32_t NoId(const CInstance*) { return 0; }
uint32_t NoFlags(const CInstance*) { return 0; }
int32_t NoObjectIndex(const CInstance*) { return -1; }
const char* NoObjectName(const CInstance*) { return nullptr; }
bool NoDescent(const CInstance*, int32_t) { return false; }
bool NoObject(int32_t) { return false; }
const char* UndefinedName(int32_t) { return "<undefined>"; }
const char* NullName(int32_t) { return nullptr; }
const char* NoDefinitionName(const CObjectDef*) { return nullptr; }
// Without the instance area no definition can have been made.
void NoDefinitionDelete(CObjectDef*) {}
bool NoRoomList() { return false; }
CInstance* NoRoomFirst() { return nullptr; }
CInstance* NoRoomNext(const CInstance*) { return nullptr; }
bool NoObjectWalk(int32_t, void (*)(CInstance*, void*), void*) { return false; }
void NoPendingWalk(bool, void (*)(CInstance*, void*), void*) {}
// The walk still answers self, other and the global object.
struct SingleWalk {
    DVObjectBase* current;
};
static_assert(sizeof(SingleWalk) <= sizeof(InstanceWalk));
void SingleWalkInit(InstanceWalk* walk, int32_t target, DVObjectBase* self, DVObjectBase* other, uint32_t)
{
    auto* w = reinterpret_cast<SingleWalk*>(walk->state);
    w->current = target == -1 ? self : target == -2 ? other : target == -5 ? g_GlobalObject : nullptr;
}
DVObjectBase* SingleWalkCurrent(InstanceWalk* walk) { return reinterpret_cast<SingleWalk*>(walk->state)->current; }
void SingleWalkNext(InstanceWalk* walk) { reinterpret_cast<SingleWalk*>(walk->state)->current = nullptr; }
int32_t NoCollect(int32_t target, CInstance**) { return target == ALL_INSTANCES ? 0 : -1; }
CInstance* NoTake() { return nullptr; }
void NoClear() {}

} // namespace

InstanceServices g_InstanceServices = {
    NoInstance,         NoInstance,     NoInstance,  NoLastId,   NoId,          NoFlags,       NoObjectIndex,
    NoObjectName,       NoFlags,        NoDescent,   NoObject,   UndefinedName, NullName,      NoDefinitionName,
    NoDefinitionDelete, NoRoomList,     NoRoomFirst, NoRoomNext, NoObjectWalk,  NoPendingWalk, SingleWalkInit,
    SingleWalkCurrent,  SingleWalkNext, NoCollect,   NoTake,     NoClear,
};

void InstanceServices_Install(const InstanceServices& services) { g_InstanceServices = services; }
