// Sockets, the async-event list and extension start and end as the frame and
// the game flow drive them.
#pragma once

#include <cstdint>

// The ds_map index of the async event being delivered, -1 outside one.
extern int32_t AsyncLoadMap;

void Network_Poll();
void Async_DispatchEvents();
void Network_FreeAllSockets();
// Runs every extension's initialisation function; false when one is missing.
bool Extension_Initialize();
// The same for the finalisation functions.
bool Extension_Finalize();

// The id the next asynchronous request will get; reading it consumes nothing.
int32_t Async_PeekRequestId();
