// The game builtin table: ending, restarting and changing the game, saving and loading it,
// room requests, and the process's sleep and scheduler resolution.
#pragma once

void Game_AddFunctions();
