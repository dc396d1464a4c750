#include "rooms/room_order.h"

#include <algorithm>
#include <cstddef>

std::vector<int32_t> g_RoomOrder;
int32_t g_TileIdCounter = 0;

namespace {

uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void RoomOrder_Load(const uint8_t* list)
{
    const uint32_t count = Load32(list);
    g_RoomOrder.resize(count);
    for (uint32_t i = 0; i < count; ++i) g_RoomOrder[i] = int32_t(Load32(list + 4 + 4 * std::size_t(i)));
}

int32_t RoomOrder_GetFirst() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.front(); }
int32_t RoomOrder_GetLast() { return g_RoomOrder.empty() ? -1 : g_RoomOrder.back(); }

// A room may stand in the order more than once: next takes its last place that
// has a successor, previous its first place that has a predecessor.
int32_t RoomOrder_Next(int32_t room)
{
    for (std::size_t i = g_RoomOrder.size(); i-- > 1;)
        if (g_RoomOrder[i - 1] == room) return g_RoomOrder[i];
    return -1;
}

int32_t RoomOrder_Previous(int32_t room)
{
    for (std::size_t i = 1; i < g_RoomOrder.size(); ++i)
        if (g_RoomOrder[i] == room) return g_RoomOrder[i - 1];
    return -1;
}
