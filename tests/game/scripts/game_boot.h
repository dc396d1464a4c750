// Boots the runtime headless on the game's data file (build/game/data.win) with
// the game's compiled code linked, runs a test body while the game is up (the
// global scripts have run, the first frame has not), then shuts it down.
// Game functions are called by name, as compiled code calls them: through the
// method value their file's global script stored in the global object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "krs/krs.h"

// Runs body inside a booted game; false when the runtime did not come up.
bool Game_RunBooted(const std::function<void()>& body);

// Calls the global function of that name with numbers or values as arguments.
krs::Value Game_Call(const char* name, const std::vector<krs::Value>& args = {});
// The global variable of that name (undefined when unset).
krs::Value Game_Global(const char* name);
void Game_SetGlobal(const char* name, const krs::Value& value);
// Calls a builtin by name through its registry index.
krs::Value Game_Builtin(const char* name, const std::vector<krs::Value>& args = {});
// A method value of a native of the test's, standing in for a game function
// that is not built (set it as the global of that function's name).
krs::Value Game_NativeMethod(BuiltinFunction native);
// The compiled function of a game script, found by its script name.
ScriptFunction Game_Script(const char* name);
