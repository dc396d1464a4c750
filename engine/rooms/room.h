// Rooms as the rest of the engine sees them.
#pragma once

#include <cstdint>

// Index of the current room (-1 between rooms).
extern int32_t g_CurrentRoomIndex;
// The room's name, or null when no room has that index.
const char* Room_GetName(int32_t index);
