// Per-event object lists, the collision-pair table and the deferred-call
// queue: what the per-frame stages walk instead of scanning every object.
//
// Invariants: the lists are built once per game after the objects are loaded
// and list object indices in increasing order; the deferred-call queue is
// empty between async stages.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

struct RValue;

inline constexpr int32_t OBJECT_LIST_TYPES = 15;
inline constexpr int32_t OBJECT_LIST_SUBTYPES = 256;

// Builds every per-event list, then the collision pairs.
void ObjectLists_Build();
// Empties every list and the pair table (the objects' collision flags stay).
void ObjectLists_Free();
// The objects with event (type, subtype), in index order; empty outside the table.
const std::vector<int32_t>& ObjectLists_Get(int32_t type, int32_t subtype);
// Flags every object with collision events (and the objects they name) and
// fills the pair table when the game needs it.
void CreateColPairs();
// (lower object index << 32) | higher object index of each collision-event pair.
const std::unordered_set<uint64_t>& ObjectLists_CollisionPairs();

// Queues a call of the callable with the parsed JSON text (or 0) as its argument.
void DeferredCall_Queue(const RValue* callable, const char* jsonText);
// Calls every queued callable with the global object as self and other, in order.
void DeferredCalls_Drain();
int32_t DeferredCalls_Count();
