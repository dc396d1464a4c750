// The game builtin table: changing to another game, and saving and loading the running game.
#pragma once

void Game_AddFunctions();
