// A whole room described as a script struct (room_get_info): its settings,
// views, layers with their elements and tile data, and placed instances.
//
// Invariant: a list that would have no entries is the number 0, not an empty array.
#pragma once

#include <cstdint>

struct RValue;

struct RoomInfoParts {
    bool views = true, instances = true, layers = true, elements = true, tiles = true;
    bool live = false; // the running room or a kept live copy instead of the stored definition
};

// Fills `result` with the description of room `index`; leaves it alone (undefined)
// when there is no such room.
void Room_GetInfo(RValue& result, int32_t index, const RoomInfoParts& parts);
