// The target room of the layer builtins and the layers stored for room
// definitions. The index is process-wide and survives room changes.
#include "rooms/target_room.h"

#include <map>

#include "rooms/layers.h"
#include "rooms/room.h"

namespace {

CurrentRoomSource g_currentSource = nullptr;
LiveRoomSource g_liveSource = nullptr;
int32_t g_targetIndex = -1;

std::map<int32_t, CRoom*>& StoredRooms()
{
    static std::map<int32_t, CRoom*> rooms;
    return rooms;
}

} // namespace

void Layer_SetRoomSources(CurrentRoomSource current, LiveRoomSource live)
{
    g_currentSource = current;
    g_liveSource = live;
}

CRoom* Layer_CurrentRoom() { return g_currentSource != nullptr ? g_currentSource() : nullptr; }
CRoom* Layer_LiveRoom(int32_t index) { return g_liveSource != nullptr ? g_liveSource(index) : nullptr; }

void Layer_SetTargetRoomIndex(int32_t index) { g_targetIndex = index; }
int32_t Layer_GetTargetRoomIndex() { return g_targetIndex; }

CRoom* Layer_GetTargetRoom()
{
    if (g_targetIndex == -1) return Layer_CurrentRoom();
    if (g_liveSource != nullptr)
        if (CRoom* live = g_liveSource(g_targetIndex); live != nullptr && live->persistent) return live;
    if (CRoom* stored = Room_StoredLayers(g_targetIndex)) return stored;
    return Layer_CurrentRoom();
}

CRoom* Room_StoredLayers(int32_t index)
{
    const RoomDefinition* definition = Room_Data(index);
    if (definition == nullptr) return nullptr;
    CRoom*& slot = StoredRooms()[index];
    if (slot == nullptr) {
        slot = new CRoom();
        slot->name = definition->name;
        slot->width = definition->width;
        slot->height = definition->height;
        slot->persistent = definition->persistent;
    }
    return slot;
}

void Room_FreeStoredLayers()
{
    for (auto& [index, room] : StoredRooms()) {
        Room_ClearLayers(room);
        delete room;
    }
    StoredRooms().clear();
}
