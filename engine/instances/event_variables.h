// The running event's builtin variables, served to the runtime's table by name.
#pragma once

#include <cstdint>

// The ds_map index of the event data of the sequence event being delivered, -1 outside one
// (`event_data`); the sequence player and the gesture events set it.
extern int32_t Sequence_EventDataMap;

// Hands the bodies to the builtin-variable table (called before the table is filled).
void Instances_ProvideEventVariables();
