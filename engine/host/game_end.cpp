#include "host/game_end.h"

int32_t g_PendingRoomSwitch = -1;

// The frame loop reads the pending code; there is no audio or window to stop yet.
void Game_EndNow() {}
