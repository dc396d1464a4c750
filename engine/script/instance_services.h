// What the runtime needs of instances: finding them by id or target number,
// reading an instance's id, flags and object, the walks of the room's and an
// object's instances, and the with-list. The instance area fills the table
// and the host installs it at start-up; until then every lookup finds nothing.
//
// Instances are opaque here: the runtime holds them as CInstance* (a
// DVObjectBase of kind OBJECT_KIND_INSTANCE) and reads them only through
// these calls. Each call is one indirect call; the interpreter makes at most
// one per instruction.
#pragma once

#include <cstdint>
#include <type_traits>

#include "script/object.h"

class CInstance;
class CObjectDef;

// Instance targets with no single instance: "noone" and "all".
inline constexpr int32_t NO_INSTANCE = -4;
inline constexpr int32_t ALL_INSTANCES = -3;
// Instance ids start here; target numbers below it name object indices.
inline constexpr int32_t INSTANCE_ID_FIRST = 100000;

// The flags of an instance that the runtime tests.
inline constexpr uint32_t INSTANCE_MARKED = 0x1; // marked for deletion
inline constexpr uint32_t INSTANCE_DEACTIVATED = 0x2;
inline constexpr uint32_t INSTANCE_CREATED = 0x4; // its Create event has started: with-statements take it
inline constexpr uint32_t INSTANCE_ACTIVE = 0x4;  // the same bit, as the script runtime names it
inline constexpr uint32_t INSTANCE_DEFERRED_DESTROY = 0x100000;
inline constexpr uint32_t INSTANCE_ROLLBACK_MANAGED = 0x200000;
// The flag of an object definition that rollback manages.
inline constexpr uint32_t OBJECTDEF_ROLLBACK_MANAGED = 0x80;

// Script code passes structs and instances alike as CInstance*: both are
// objects, and only the instance kind is ever read as an instance.
inline DVObjectBase* AsObject(CInstance* p) { return reinterpret_cast<DVObjectBase*>(p); }
inline CInstance* AsSelf(DVObjectBase* p) { return reinterpret_cast<CInstance*>(p); }
inline CInstance* AsInstance(DVObjectBase* p)
{
    return p && p->kind == OBJECT_KIND_INSTANCE ? reinterpret_cast<CInstance*>(p) : nullptr;
}

// Room for the instance area's iterator state.
struct InstanceWalk {
    alignas(8) unsigned char state[64];
};

struct InstanceServices {
    // The instance with that id, whatever its flags; negative or unknown ids give null.
    CInstance* (*findById)(int32_t id);
    // The first instance an id or object index names whose marked and
    // deferred-destroy flags are clear (an object's own list only), or null.
    CInstance* (*firstReachable)(int32_t n);
    // The first live instance of an object (its list, then the pending
    // object-change and created lists), or null.
    CInstance* (*firstLiveOfObject)(int32_t objectIndex);
    // The highest instance id handed out so far.
    int32_t (*lastId)();

    // One instance.
    int32_t (*idOf)(const CInstance* instance);
    uint32_t (*flagsOf)(const CInstance* instance);
    // Its object's index (-1), name (null) and flags (0); in brackets: without an object.
    int32_t (*objectIndexOf)(const CInstance* instance);
    const char* (*objectNameOf)(const CInstance* instance);
    uint32_t (*objectFlagsOf)(const CInstance* instance);
    // Whether its object is that object or descends from it.
    bool (*descendsFrom)(const CInstance* instance, int32_t objectIndex);

    // Object definitions.
    bool (*objectExists)(int32_t index);
    // "<undefined>" when there is no such object.
    const char* (*objectName)(int32_t index);
    // The name of an object (null when there is no such object or it has none).
    const char* (*objectNameOrNull)(int32_t index);
    // A definition's name (null for none).
    const char* (*definitionName)(const CObjectDef* definition);
    // Destroys a definition the object table owns.
    void (*deleteDefinition)(CObjectDef* definition);

    // The current room's instance list, oldest first: whether there is one,
    // its first instance and the next newer one.
    bool (*hasRoomList)();
    CInstance* (*roomFirst)();
    CInstance* (*roomNextOf)(const CInstance* instance);
    // Visits every instance of an object's own list (and its descendants');
    // false, visiting nothing, for an unknown object.
    bool (*forEachOfObject)(int32_t objectIndex, void (*visit)(CInstance*, void*), void* context);
    // Visits the pending object-change list, then (when asked) the created list.
    void (*forEachPending)(bool withCreated, void (*visit)(CInstance*, void*), void* context);

    // The walk over a target number (-1 self, -2 other, -3 the room, -5 the
    // global object, an object index, an instance id): see CInstanceIterator.
    void (*walkInit)(InstanceWalk* walk, int32_t target, DVObjectBase* self, DVObjectBase* other, uint32_t flags);
    DVObjectBase* (*walkCurrent)(InstanceWalk* walk);
    void (*walkNext)(InstanceWalk* walk);

    // The with-list: collects the active instances of an object index (-1 for
    // an unknown object) or of the room (-3), noting the first two found;
    // takes its head off (null when empty); empties it.
    int32_t (*withCollect)(int32_t target, CInstance** firstTwo);
    CInstance* (*withTakeFirst)();
    void (*withClear)();
};

extern InstanceServices g_InstanceServices;

// Installs the instance area's table (every entry set).
void InstanceServices_Install(const InstanceServices& services);

// The flag tests of one instance.
inline bool Instance_IsLive(const CInstance* instance)
{
    return (g_InstanceServices.flagsOf(instance) &
            (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DEFERRED_DESTROY)) == 0;
}
inline bool Instance_IsActive(const CInstance* instance)
{
    const uint32_t flags = g_InstanceServices.flagsOf(instance);
    return (flags & INSTANCE_ACTIVE) != 0 &&
           (flags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DEFERRED_DESTROY)) == 0;
}

// forEachOfObject and forEachPending with a lambda.
template <typename F> bool InstanceServices_ForEachOfObject(int32_t objectIndex, F&& visit)
{
    return g_InstanceServices.forEachOfObject(
        objectIndex, [](CInstance* i, void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(i); }, &visit);
}
template <typename F> void InstanceServices_ForEachPending(bool withCreated, F&& visit)
{
    g_InstanceServices.forEachPending(
        withCreated, [](CInstance* i, void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(i); }, &visit);
}
