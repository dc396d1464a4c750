// The gamepad table of script builtins: 30 names addressing pads by slot index.
// A slot index outside the table makes a builtin do nothing and answer its default.
#pragma once

// Registers the 30 gamepad builtins in table order.
void Gamepad_AddFunctions();
// The table's start-up registration: the builtins, then the mappings of the built-in
// table, "gamecontrollerdb.txt" and "SDL_GAMECONTROLLERCONFIG".
void Gamepad_RegisterBuiltins();
// Lets the next unchecked call print the missing-service message again (a new run).
void Gamepad_ResetSupportWarning();
