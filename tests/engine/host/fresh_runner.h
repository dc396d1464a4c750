// The runner as a new process finds it, for tests that run the real start-up.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/entry.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/startup.h"
#include "platform/process.h"
#include "script/error_box.h"
#include "rooms/room_draw.h"
#include "script/function_registry.h"

// No game data, default options, a fresh game state and an empty builtin
// registry (start-up registers the builtins itself, whatever other tests did).
inline void Runner_ResetAsNewProcess()
{
    GameData_Free();
    GameHeader_Reset();
    g_RunnerOptions = RunnerOptions{};
    g_ErrorShow = ErrorShowState{}; // an earlier game's fatal error shows no more errors
    g_Runner.mainThreadId = Process_CurrentThreadId();
    Runner_InitGameState();
    g_PendingRoomSwitch = -1;
    AppSurface_Reset();
    Function_FreeTable();
    Function_ClearNames();
}

// Writes a game-data file and answers its path.
inline std::string WriteGameFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}
