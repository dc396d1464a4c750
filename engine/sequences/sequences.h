// Sequences as the frame drives them.
#pragma once

#include <cstdint>

class CRoom;

// The ds_map index of the event data of the sequence event being delivered, -1 outside one.
extern int32_t Sequence_EventDataMap;

// Calls the room's sequence instances' hook for the event ("event_step", ...).
void Sequence_CallEventHooks(CRoom* room, int32_t type, int32_t subtype);
void Sequences_Update();
void Sequences_DispatchBroadcasts();
void Sequences_ClearBroadcasts();
void Sequences_FreeAll();
