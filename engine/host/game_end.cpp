// Ending and restarting the game from scripts: the pending room-switch code
// the frame loop carries out, and the game-end code list run at most once.
#include "host/game_end.h"

#include "script/debugger_link.h"
#include "platform/console.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/object.h"

namespace {

bool g_gameEnding = false;

} // namespace

// The frame loop reads the pending code; there is no audio or window to stop yet.
void Game_EndNow() {}

bool Game_IsEnding() { return g_gameEnding; }

void Game_RunEndCode()
{
    g_gameEnding = true;
    const uint8_t* ids = g_GameData.kvenCodeIds;
    const uint32_t count = ids != nullptr ? g_GameData.kvenCount : 0;
    // The list runs once: it is forgotten before its first entry runs.
    g_GameData.kvenCodeIds = nullptr;
    g_GameData.kvenCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* code = new CCode(int32_t(LoadU32(ids + 4 * size_t(i))), 0);
        RValue result;
        RValue_InitUndefined(&result);
        try {
            Code_ExecuteOrReport(g_GlobalObject, g_GlobalObject, code, &result, 0);
        } catch (DVKRSException& e) {
            g_MainConsole->Output("%s\n", e.Message());
        }
        RValue_FreeIfOwned(&result);
        delete code;
    }
    g_gameEnding = false;
    g_PendingRoomSwitch = -100;
}

void Game_End(bool hasExitCode, int32_t exitCode)
{
    if (hasExitCode) g_ExitCode = exitCode;
    if (g_gameEnding) return;
    Game_RunEndCode();
    g_MainConsole->Output("###game_end###%d\n", g_ExitCode);
}

void Game_Restart()
{
    g_PendingRoomSwitch = -200;
    if (g_GameHeader.debugOff == 0) Debug_AddEventMessage(2, "Game restarted");
}
