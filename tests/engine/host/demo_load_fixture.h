// The runner's state around tests that load the demo game's chunks themselves and run its rooms
// without the whole start-up.
#pragma once

#include "audio/dval_assets.h"
#include "audio/dval_groups.h"
#include "host/command_line.h"
#include "host/entry.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "graphics/graphics_assets.h"
#include "host/startup.h"
#include "instances/instance.h"
#include "instances/object_lists.h"
#include "instances/world.h"
#include "render/shaders.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "script/code.h"
#include "script/function_registry.h"
#include "script/object_table.h"

// No game data and an empty builtin registry (the load registers every table), the loader's
// notes to `sink`, and a game that runs.
inline void DemoLoad_Reset(LoaderLogSink sink)
{
    GameData_Free();
    GameHeader_Reset();
    g_RunnerOptions = RunnerOptions{};
    GameData_SetLogSink(sink);
    GameData_SetBuiltinRegistration(InitKRSFunctions);
    Function_FreeTable();
    Function_ClearNames();
    g_PendingRoomSwitch = -1;
    g_Runner.running = true;
    Layer_AdoptPendingLayers(nullptr); // UI layers other tests' rooms left pending
}

// Drops the rooms, objects and game data the test made.
inline void DemoLoad_Release()
{
    g_LiveRooms.SetLength(0);
    Layer_AdoptPendingLayers(nullptr); // UI layers parked by the rooms' end
    g_CurrentRoom = nullptr;
    RoomInstanceList = nullptr;
    ObjectLists_Free();
    RoomTable_Free();
    // What the file's chunks made, as shut-down frees them.
    CameraManager_Reset();
    Backgrounds_Release();
    Fonts_Free();
    Shader_FreeAll();
    Particles_Shutdown();
    ParticleAssets_FreeAll();
    // The sounds and groups the file declared point into it: the next game must not prepare them.
    Audio_GroupTable().Clear();
    Audio_ClearAssetTables();
    g_RoomOrder.clear();
    g_PendingRoomSwitch = -1;
    g_Runner.running = false;
    GameData_SetBuiltinRegistration(nullptr);
    GameData_SetLogSink(nullptr);
    Code_FreeTable(); // the rooms' creation code, with the file its bytes lie in (as shut-down frees it)
    GameData_Free();
    ObjectTable_Free();
}
