// Sequences as the frame drives them.
#pragma once

#include <cstdint>

#include "instances/event_variables.h" // Sequence_EventDataMap

class CRoom;

// Calls the room's sequence instances' hook for the event ("event_step", ...).
void Sequence_CallEventHooks(CRoom* room, int32_t type, int32_t subtype);
void Sequences_Update();
void Sequences_DispatchBroadcasts();
void Sequences_ClearBroadcasts();
