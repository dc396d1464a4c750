// The Steam functions the game's code calls, as the runtime's own extension
// functions over the platform's Steam stand-in: they resolve as extension
// functions do (after the game's scripts, before the builtins).
#pragma once

// Adds steam_initialised and steam_current_game_language; adding again is harmless.
void Steam_AddExtensionFunctions();
