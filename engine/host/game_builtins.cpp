#include "host/game_builtins.h"

#include "host/command_line.h"
#include "host/console.h"
#include "host/game_change.h"
#include "script/args.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

using Args = RValue*;

// game_change(working folder, parameters): this runner on another game.
void F_GameChange(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (g_RunnerOptions.wallpaper) return;
    Game_Change("", Arg_GetString(args, 1), Arg_GetString(args, 0));
}

} // namespace

void Game_AddFunctions() { Function_Add("game_change", F_GameChange, 2, true); }
