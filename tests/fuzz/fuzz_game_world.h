// The running game a saved-game load meets in the fuzz target and its seeds: one object,
// two rooms with live copies (the current one with two instances, the other with one,
// each with a script variable).
#pragma once

#include "data/game_save.h"
#include "host/game_end.h"
#include "host/game_save_sections.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "script/object_table.h"
#include "script/variable_names.h"

inline void FuzzWorld_Release()
{
    GameSave_Reset();
    CRoom* loose = g_CurrentRoom; // a current room kept in no slot
    for (CRoom* room : g_LiveRooms.rooms)
        if (room == loose) loose = nullptr;
    g_LiveRooms.SetLength(0);
    delete loose;
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    RoomInstanceList = nullptr;
    Room_FreeStoredLayers(); // the definitions' layer rooms that a load built
    g_RoomDefinitions.clear();
    if (g_ObjectTable != nullptr) ObjectTable_Free();
    g_PendingRoomSwitch = -1;
    g_GameState = LegacyGameState{};
}

inline void FuzzWorld_Build()
{
    FuzzWorld_Release();
    GameSave_InstallSections();
    ObjectTable_Create();
    ObjectTable_Insert(g_ObjectTable, 0, new CObjectDef(0));
    g_RoomDefinitions = {RoomDefinition{"first"}, RoomDefinition{"second"}};
    g_LiveRooms.SetLength(2);
    for (int k = 0; k < 2; ++k) g_LiveRooms.rooms[size_t(k)] = new CRoom();
    g_CurrentRoomIndex = 0;
    g_CurrentRoom = g_LiveRooms.rooms[0];
    RoomInstanceList = &g_CurrentRoom->active;
    const int32_t hp = Variable_FindSlotByName(nullptr, "hp");
    const struct {
        int room;
        int32_t id;
        float x, y;
    } placed[] = {{0, 100001, 10, 20}, {0, 100002, 30, 40}, {1, 100003, 50, 60}};
    for (const auto& p : placed) {
        CRoom* room = g_LiveRooms.rooms[size_t(p.room)];
        auto* i = new CInstance(p.x, p.y, p.id, 0, room == g_CurrentRoom);
        RoomInstanceList_Append(&room->active, i);
        if (room == g_CurrentRoom) Instance_Register(i);
        RValue_InitReal(i->GetOrCreateOwnSlot(hp), p.id - 100000);
    }
    g_CurrentRoom->caption = "Hall";
}
