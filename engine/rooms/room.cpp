#include "rooms/room.h"

int32_t g_CurrentRoomIndex = -1;

// No rooms are loaded yet.
const char* Room_GetName(int32_t)
{
    return nullptr;
}
