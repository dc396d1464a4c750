// Creating instances at a depth or on a layer with an optional struct of
// initial variables, changing their object, and destroying them with the
// Destroy and Clean Up events in order; the game-table builtins for these.
#include "instances/instance_create.h"

#include "script/game_header.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/instance_ids.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/method.h"
#include "script/variable_access.h"

namespace {

int32_t g_PendingRemoval = 0;

void MarkDead(CInstance* i)
{
    i->instanceFlags |= INSTANCE_MARKED;
    ++g_PendingRemoval;
    if ((i->instanceFlags & INSTANCE_DEACTIVATED) != 0)
        g_InstanceCollectionsStale.deactivated = true;
    else
        g_InstanceCollectionsStale.active = true;
}

// Objects with a collision-event ancestor are queried for collisions from the start.
void FlagQueriedFromAncestors(CObjectDef* d)
{
    for (const CObjectDef* a = d; a != nullptr; a = a->parent)
        if ((a->flags & (OBJECTDEF_HAS_COLLISION_EVENTS | OBJECTDEF_COLLISION_QUERIED)) != 0) {
            d->flags |= OBJECTDEF_COLLISION_QUERIED;
            return;
        }
}

CInstance* MakeInRoom(CRoom* room, float x, float y, int32_t objectIndex)
{
    if (CObjectDef* d = Object_FindByIndex(objectIndex)) FlagQueriedFromAncestors(d);
    auto* i = new CInstance(x, y, Instance_TakeNextId(), objectIndex, true);
    RoomInstanceList_Append(&room->active, i);
    Instance_Register(i);
    return i;
}

void LinkOwner(CInstance* i, DVObjectBase* owner)
{
    if (owner == nullptr) return;
    i->instanceFlags |= INSTANCE_MADE_BY_SEQUENCE;
    i->sequenceInstance = owner;
    GC_WriteBarrier(i, owner);
}

bool ObjectOrReport(int32_t objectIndex)
{
    if (Object_Exists(objectIndex)) return true;
    Code_RaiseError("Creating instance for non-existing object: %d", objectIndex);
    return false;
}

// Pre-Create, variables, created, Create; false when the Pre-Create dispatch was refused.
bool RunCreation(CInstance* i, DVObjectBase* vars, bool alwaysContinue)
{
    const bool accepted = Perform_Event(i, i, EVENT_PRE_CREATE, 0);
    if (!accepted && !alwaysContinue) return false;
    Instance_ApplyVarStruct(i, vars);
    i->instanceFlags |= INSTANCE_CREATED;
    Perform_Event(i, i, EVENT_CREATE, 0);
    return true;
}

void SwitchAndCreate(CInstance* i, int32_t objectIndex)
{
    i->ChangeObjectDeferred(objectIndex);
    Perform_Event(i, i, EVENT_PRE_CREATE, 0);
    Perform_Event(i, i, EVENT_CREATE, 0);
}

void Destroyer(int32_t instanceId)
{
    if (CInstance* i = Instance_FindById(instanceId)) i->Destroy();
}

} // namespace

// ---- Room side -------------------------------------------------------------------------

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t depth, int32_t objectIndex)
{
    CInstance* i = MakeInRoom(room, x, y, objectIndex);
    i->CreatePhysicsBody(room);
    i->depth = float(depth);
    Layer_AddInstanceByDepth(room, i);
    i->RefreshCollision();
    return i;
}

CInstance* Room_CreateInstanceOnLayer(CRoom* room, float x, float y, CLayer* layer, int32_t objectIndex)
{
    CInstance* i = MakeInRoom(room, x, y, objectIndex);
    i->CreatePhysicsBody(room);
    Layer_AddInstance(room, layer, i, 0);
    i->RefreshCollision();
    return i;
}

void Room_AddInstance(CRoom* room, CInstance* instance)
{
    RoomInstanceList_Append(&room->active, instance);
    Instance_Register(instance);
    Layer_AddInstanceByDepth(room, instance);
    instance->RefreshCollision();
}

// ---- Cores -----------------------------------------------------------------------------

CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth, DVObjectBase* owner,
                                DVObjectBase* vars)
{
    if (g_CurrentRoom == nullptr || !ObjectOrReport(objectIndex)) return nullptr;
    CInstance* i = Room_CreateInstance(g_CurrentRoom, x, y, depth, objectIndex);
    LinkOwner(i, owner);
    RunCreation(i, vars, true);
    return i;
}

static CInstance* CreateOnLayer(int32_t objectIndex, float x, float y, CLayer* layer, DVObjectBase* owner,
                                DVObjectBase* vars)
{
    CInstance* i = Room_CreateInstanceOnLayer(g_CurrentRoom, x, y, layer, objectIndex);
    LinkOwner(i, owner);
    RunCreation(i, vars, false);
    return i;
}

CInstance* Instance_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId, DVObjectBase* owner,
                                DVObjectBase* vars)
{
    if (!ObjectOrReport(objectIndex)) return nullptr;
    CLayer* layer = Layer_FindById(g_CurrentRoom, layerId);
    if (layer == nullptr) {
        Code_RaiseError("instance_create_layer :: specified layer (%d) does not exist", layerId);
        return nullptr;
    }
    return CreateOnLayer(objectIndex, x, y, layer, owner, vars);
}

CInstance* Instance_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName, DVObjectBase* owner,
                                      DVObjectBase* vars)
{
    if (!ObjectOrReport(objectIndex)) return nullptr;
    CLayer* layer = Layer_FindByName(g_CurrentRoom, layerName);
    if (layer == nullptr) {
        Code_RaiseError("instance_create_layer :: specified layer \"%s\" does not exist", layerName);
        return nullptr;
    }
    return CreateOnLayer(objectIndex, x, y, layer, owner, vars);
}

void Instance_ApplyVarStruct(CInstance* instance, DVObjectBase* vars)
{
    if (vars == nullptr || vars->members == nullptr) return;
    vars->members->ForEach([&](uint32_t key, RValue* value) {
        if (value == nullptr || !instance->SetVariable(int32_t(key), ARRAY_INDEX_NONE, value)) return;
        RValue* own = instance->FindOwnSlot(int32_t(key));
        if (own == nullptr || own->Kind() != VALUE_OBJECT || own->obj == nullptr ||
            own->obj->kind != OBJECT_KIND_METHOD)
            return;
        auto* method = static_cast<CScriptRef*>(own->obj);
        if (method->BoundSelf() != vars) return;
        // A method of the struct literal runs with the new instance as self.
        auto* rebound = new CScriptRef();
        rebound->scriptRecord = method->scriptRecord;
        rebound->builtinNative = method->builtinNative;
        rebound->compiledFunction = method->compiledFunction;
        rebound->staticObject = method->staticObject;
        rebound->functionName = method->functionName;
        rebound->extensionIndex = method->extensionIndex;
        RValue_InitObject(&rebound->boundSelf, instance);
        RValue_InitObject(own, rebound);
        GC_WriteBarrier(instance, rebound);
        RValue_InitObject(&method->boundSelf, instance);
        GC_WriteBarrier(method, instance);
    });
}

void Instance_Change(CInstance* instance, int32_t objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        Code_RaiseError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    if (AsInstance(instance) == nullptr) {
        Code_RaiseError("not an instance");
        return;
    }
    if (instance->objectIndex == objectIndex) return;
    if (!performEvents) {
        instance->ChangeObjectDeferred(objectIndex);
        return;
    }
    if ((instance->instanceFlags & INSTANCE_DESTROYING) == 0) {
        Perform_Event(instance, instance, EVENT_DESTROY, 0);
        Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    }
    SwitchAndCreate(instance, objectIndex);
}

void CInstance::Destroy()
{
    if (kind != OBJECT_KIND_INSTANCE) {
        Code_RaiseError("not an instance");
        return;
    }
    if ((instanceFlags & INSTANCE_DESTROYING) != 0) return;
    instanceFlags |= INSTANCE_DESTROYING;
    Perform_Event(this, this, EVENT_DESTROY, 0);
    Perform_Event(this, this, EVENT_CLEAN_UP, 0);
    MarkDead(this);
}

void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool runDestroy, bool)
{
    // Rollback games are not run by this engine: no instance is managed by one.
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, 0);
    for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr;) {
        CInstance* i = AsInstance(o);
        CInstanceIterator::Next(&it);
        if (i == nullptr || (i->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED)) != 0) continue;
        if (runDestroy) {
            i->Destroy();
            continue;
        }
        Perform_Event(i, i, EVENT_CLEAN_UP, 0);
        MarkDead(i);
    }
}

void Instance_Destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args)
{
    int32_t target = -1;
    bool run = true;
    if (argc >= 1) {
        const RValue* a = args[0];
        CInstance* asInstance = a->Kind() == VALUE_OBJECT ? AsInstance(a->obj) : nullptr;
        target = asInstance != nullptr ? asInstance->id : RValue_ToInt32(a);
    }
    if (argc >= 2) run = RValue_ToBool(args[1]);
    Instance_DestroyTarget(self, other, target, run, false);
}

int32_t Instance_PendingRemovalCount() { return g_PendingRemoval; }
void Instance_ResetPendingRemovalCount() { g_PendingRemoval = 0; }

// ---- Builtins --------------------------------------------------------------------------

namespace {

void SetInstanceRef(RValue& result, int32_t index)
{
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_INSTANCE, uint32_t(index));
}

// The optional fifth argument: a struct, undefined, or a report (creation goes on).
DVObjectBase* VarStructArg(int32_t argc, RValue* args)
{
    if (argc < 5 || args[4].Kind() == VALUE_UNDEFINED) return nullptr;
    if (args[4].Kind() == VALUE_OBJECT && args[4].obj != nullptr && args[4].obj->kind == OBJECT_KIND_STRUCT)
        return args[4].obj;
    Code_RaiseError("argument 5 needs to be a struct");
    return nullptr;
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetInstanceRef(result, -1);
    if (argc < 4) {
        Code_RaiseError("Insufficient arguments for instance_create_depth");
        return;
    }
    DVObjectBase* vars = VarStructArg(argc, args);
    const int32_t depth = Arg_GetInt32(args, 2);
    const float y = Arg_GetFloat(args, 1), x = Arg_GetFloat(args, 0);
    CInstance* i = Instance_CreateDepth(Arg_GetInt32(args, 3), x, y, depth, nullptr, vars);
    SetInstanceRef(result, i != nullptr ? i->id : -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetInstanceRef(result, NO_INSTANCE);
    if (argc < 4) {
        Code_RaiseError("Insufficient arguments for instance_create_layer");
        return;
    }
    DVObjectBase* vars = VarStructArg(argc, args);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 3);
    CInstance* i = args[2].Kind() == VALUE_STRING
                       ? Instance_CreateLayerByName(object, x, y, Arg_GetString(args, 2), nullptr, vars)
                       : Instance_CreateLayer(object, x, y, Arg_GetInt32(args, 2), nullptr, vars);
    SetInstanceRef(result, i != nullptr ? i->id : NO_INSTANCE);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitReal(&result, -1);
    if (g_CurrentRoom == nullptr) return;
    CInstance* source = AsInstance(self);
    if (source == nullptr) {
        Code_RaiseError("instance_copy : source is not an instance");
        return;
    }
    const bool events = Arg_GetBool(args, 0);
    auto* copy = new CInstance(source->x, source->y, Instance_TakeNextId(), source->objectIndex, false);
    const int32_t id = copy->id;
    copy->CopyFrom(source, true);
    copy->id = id;
    copy->instanceFlags &= ~INSTANCE_MANAGED_LAYER;
    Room_AddInstance(g_CurrentRoom, copy);
    if (events) {
        Perform_Event(copy, copy, EVENT_PRE_CREATE, 0);
        copy->instanceFlags |= INSTANCE_CREATED;
        Perform_Event(copy, copy, EVENT_CREATE, 0);
    }
    SetInstanceRef(result, id);
}

bool DeprecatedAllowed(const char* name)
{
    if (g_GameOptions.Flag(kOptDeprecatedBuiltins)) return true;
    Code_RaiseError("Calling %s when it is marked as deprecated", name);
    return false;
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (!DeprecatedAllowed("instance_change")) return;
    CInstance* i = AsInstance(self);
    if (i == nullptr) {
        Code_RaiseError("instance_change() can only be called from an instance\n");
        return;
    }
    Instance_Change(i, Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!DeprecatedAllowed("position_change")) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 2);
    const bool events = Arg_GetBool(args, 3);
    if (!Object_Exists(object)) {
        Code_RaiseError("Asking to change into non-existing object: %d", object);
        return;
    }
    if (g_CurrentRoom == nullptr) return;
    for (CInstance *i = g_CurrentRoom->active.first, *next; i != nullptr; i = next) {
        next = i->roomNext;
        if (i->CollisionPoint(x, y, true)) Instance_Change(i, object, events);
    }
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc == 0) {
        Instance_DestroyTarget(self, other, -1, true, false);
        return;
    }
    CInstance* asInstance = args[0].Kind() == VALUE_OBJECT ? AsInstance(args[0].obj) : nullptr;
    const int32_t target = asInstance != nullptr ? asInstance->id : Arg_GetInt32(args, 0);
    const bool run = argc == 1 ? true : Arg_GetBool(args, 1);
    Instance_DestroyTarget(self, other, target, run, false);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (g_CurrentRoom == nullptr) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    for (CInstance *i = g_CurrentRoom->active.first, *next; i != nullptr; i = next) {
        next = i->roomNext;
        if (i->CollisionPoint(x, y, true)) i->Destroy();
    }
}

} // namespace

void Instance_AddFunctions()
{
    Layer_SetInstanceDestroyer(Destroyer);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, -1, false);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, -1, false);
    Function_Add("instance_copy", F_InstanceCopy, 1, false);
    Function_Add("instance_change", F_InstanceChange, 2, false);
    Function_Add("position_change", F_PositionChange, 4, false);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, false);
    Function_Add("position_destroy", F_PositionDestroy, 2, false);
}
