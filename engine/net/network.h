// Sockets, the async-event list and extension start and end as the frame and
// the game flow drive them.
#pragma once

#include <cstdint>

// The ds_map index of the async event being delivered, -1 outside one.
extern int32_t AsyncLoadMap;

void Network_Poll();
// The update's async stage: delivers every queued event in the order posted, each
// with async_load set to its map, which is destroyed after the event.
void Async_DispatchEvents();
// Queues an async event of the subtype carrying the ds_map for the next async stage.
void Async_PostMapEvent(int32_t map, int32_t subtype);
// The number of events waiting for the next async stage.
int32_t Async_PendingCount();
// What delivery calls in the areas above: the performer raises the async event of a
// subtype (60 or more) on the instances, the destroyer frees a delivered map. Either
// may be null (the step is then left out).
using AsyncEventPerformer = void (*)(int32_t subtype);
using AsyncMapDestroyer = void (*)(int32_t map);
void Async_SetDeliveryHooks(AsyncEventPerformer perform, AsyncMapDestroyer destroyMap);
void Network_FreeAllSockets();
// Runs every extension's initialisation function; false when one is missing.
bool Extension_Initialize();
// The same for the finalisation functions.
bool Extension_Finalize();

// The id the next asynchronous request will get; reading it consumes nothing.
int32_t Async_PeekRequestId();
// Gives the next asynchronous request its id.
int32_t Async_TakeRequestId();
