// Ending the game from anywhere: the frame loop carries the request out.
#pragma once

#include <cstdint>

// The pending room-switch code: -1 none, -100 end the game, -200 restart,
// -300 load the queued save, -400 end after a fatal error, 0+ a room index.
extern int32_t g_PendingRoomSwitch;
// Ends the game after a fatal error: audio stops and the main loop is asked to
// quit; the current frame runs to its end.
void Game_EndNow();
