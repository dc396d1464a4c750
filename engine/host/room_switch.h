// Moving the game between rooms and through its life: game start, room
// changes with persistent rooms and carried instances, and game end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rooms/room.h"

class CInstance;
class CRoom;

// One slot per room index with that room's live copy, or null. Slots own their rooms.
struct LiveRoomTable {
    std::vector<CRoom*> rooms;
    void SetLength(size_t length); // deletes (after clearing) the rooms past a shorter length
    CRoom* At(int32_t index) const
    {
        return index >= 0 && size_t(index) < rooms.size() ? rooms[size_t(index)] : nullptr;
    }
};
extern LiveRoomTable g_LiveRooms;

// Instances travelling to the next room, with their layers' names (empty for none).
struct CarriedInstances {
    std::vector<CInstance*> instances;
    std::vector<const char*> layerNames; // owned copies, null for none
    int32_t count = 0;
};
extern CarriedInstances g_Carried;

// Before the first room: speed, legacy values, cursor and vsync from the game data.
bool Game_Prepare();
// False when extension initialisation fails.
bool Game_Start(bool restart);
void Runner_EndGame();
void Room_Goto(int32_t index);
void Room_Start(int32_t index, bool gameStart);
void Room_End(bool gameEnd);

void Run_CollectCarriedInstances(bool takePersistent);
void Run_CarryInstance(CInstance* instance, const char* layerName);
void Run_PlaceCarriedInstances();
void Run_FreeCarriedInstances();
