// Ending the game from anywhere: the frame loop carries the request out.
#pragma once

#include "script/runner_state.h"

#include <cstdint>

// Ends the game after a fatal error: audio stops and the main loop is asked to
// quit; the current frame runs to its end.
void Game_EndNow();

// game_end: stores the exit code when given; unless the game is already
// ending, runs the game-end code and asks for the end of the game (-100).
void Game_End(bool hasExitCode, int32_t exitCode);
// Runs the game-end code list once (on the global object; an entry's error is
// reported and the rest still run), then sets -100.
void Game_RunEndCode();
// game_restart: sets -200.
void Game_Restart();
// Whether the game-end code is running.
bool Game_IsEnding();
