// The room order of the game header and the tile-id counter it starts.
#pragma once
#include <cstdint>
#include <vector>

extern std::vector<int32_t> g_RoomOrder;
// The last tile id handed out; the header's last tile id starts it.
extern int32_t g_TileIdCounter;

// Reads {u32 count; count u32 room indices} at `list`, which the caller has checked to hold them.
void RoomOrder_Load(const uint8_t* list);
// The first room of the order, or -1 when the order is empty.
int32_t RoomOrder_GetFirst();
// The last room of the order, or -1 when the order is empty.
int32_t RoomOrder_GetLast();
// The room after (before) the given one in the order; -1 when it is the last
// (first) or not in the order.
int32_t RoomOrder_Next(int32_t room);
int32_t RoomOrder_Previous(int32_t room);
