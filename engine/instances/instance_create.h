// Instance creation at a depth or on a layer, change of object and
// destruction with their events, and the builtins scripts call for them.
//
// Invariants: ids rise by one per created instance; the Destroy event runs at
// most once per instance (the destroying flag); destruction only runs events
// and marks: the room unlinks and frees marked instances later.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class DVObjectBase;
struct RValue;

// Room-side creation: next id, object set-up, active list, id map, a layer
// (of that depth, or the given one) and the collision update.
CInstance* Room_CreateInstance(CRoom* room, float x, float y, int32_t depth, int32_t objectIndex);
CInstance* Room_CreateInstanceOnLayer(CRoom* room, float x, float y, class CLayer* layer, int32_t objectIndex);
// Hands a constructed instance to the room (lists, id map, layer, collision update).
void Room_AddInstance(CRoom* room, CInstance* instance);

CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, int32_t depth, DVObjectBase* owner,
                                DVObjectBase* vars);
CInstance* Instance_CreateLayer(int32_t objectIndex, float x, float y, int32_t layerId, DVObjectBase* owner,
                                DVObjectBase* vars);
CInstance* Instance_CreateLayerByName(int32_t objectIndex, float x, float y, const char* layerName, DVObjectBase* owner,
                                      DVObjectBase* vars);
void Instance_ApplyVarStruct(CInstance* instance, DVObjectBase* vars);
void Instance_Change(CInstance* instance, int32_t objectIndex, bool performEvents);
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool runDestroy, bool immediate);
// The direct entry of compiled code: no argument destroys self with its Destroy event.
void Instance_Destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args);

// Instances marked for deletion since the room last removed them.
int32_t Instance_PendingRemovalCount();
void Instance_ResetPendingRemovalCount();

void Instance_AddFunctions();
