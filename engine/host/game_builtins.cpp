#include "host/game_builtins.h"

#include "data/game_save.h"
#include "host/command_line.h"
#include "debug/debugger_link.h"
#include "host/console.h"
#include "host/game_header.h"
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

void SetReal(RValue& result, double value)
{
    RValue_Free(&result);
    RValue_InitReal(&result, value);
}

int32_t BufferIndexArg(Args args) { return int32_t(Arg_GetRefOfType(args, 0, REFTYPE_BUFFER)); }

// The debugger hears of saves and loads unless the game keeps it quiet.
void NoteEvent(const char* what)
{
    if (g_GameHeader.debugOff == 0) Debug_AddEventMessage(2, "%s", what);
}

void F_GameSave(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (Game_Save(Arg_GetString(args, 0))) NoteEvent("Save game");
}

void F_GameSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const bool saved = Game_SaveToBuffer(BufferIndexArg(args));
    if (saved) NoteEvent("Save game");
    SetReal(result, saved ? 1 : 0);
}

void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (Game_QueueLoad(Arg_GetString(args, 0))) NoteEvent("Load game");
}

void F_GameLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const bool queued = Game_QueueLoadFromBuffer(BufferIndexArg(args));
    if (queued) NoteEvent("Load game");
    SetReal(result, queued ? 1 : 0);
}

} // namespace

void Game_AddFunctions()
{
    Function_Add("game_change", F_GameChange, 2, true);
    Function_Add("game_save", F_GameSave, 1, true);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, true);
    Function_Add("game_load", F_GameLoad, 1, true);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, true);
}
