// Which instances exist, counted, found by order and by distance, and the
// bulk deactivation and reactivation of instances by object, region or all,
// with the two cached collections those builtins walk.
//
// Invariants: only live instances (not marked, not deactivated, not awaiting a
// deferred destroy) are counted, found or collected as active; a cached
// collection is handed out unchanged only while its stale flag is clear, the
// space asked for is the one it was built for and no callback is given.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// The entry compiled code calls for instance_exists.
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
// Live instances of the target: -3 the room, an id, or an object with its descendants.
uint32_t Instance_Count(int32_t target);
// Whether the iterator over the target yields a live instance.
bool Instance_TargetExists(CInstance* self, CInstance* other, int32_t target);
// By the squared distance of the instance's position; the first met wins a tie.
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);

// Runs on each instance while a collection is built.
using InstanceCollectCallback = void (*)(CInstance* instance);
// The live instances of a collision space (3: every space).
const std::vector<CInstance*>& Instance_CollectActive(int32_t space, InstanceCollectCallback callback);
// The deactivated instances of a space that are not marked nor awaiting a deferred destroy.
const std::vector<CInstance*>& Instance_CollectDeactivated(int32_t space, InstanceCollectCallback callback);
void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target, int32_t space);

// The query and activation builtins of the game table.
void InstanceQuery_AddFunctions();
