#include "host/game_builtins.h"

#include "data/game_save.h"
#include "host/command_line.h"
#include "script/debugger_link.h"
#include "platform/console.h"
#include "host/game_header.h"
#include "host/game_change.h"
#include "host/game_end.h"
#include "host/entry.h"
#include "platform/clock.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/args.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

using Args = RValue*;

// game_change(working folder, parameters): this runner on another game.
void F_GameChange(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (g_RunnerOptions.wallpaper) g_MainConsole->Output("Error :: %s invalid in a Live Wallpaper\n", "game_change");
    Game_Change("", Arg_GetString(args, 1), Arg_GetString(args, 0));
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    const bool hasCode = argc > 0;
    Game_End(hasCode, hasCode ? Arg_GetInt32(args, 0) : 0);
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, Args) { Game_Restart(); }

// A room argument: a room reference or index. The request itself reports a
// room outside the table ("Unexisting room number") and ends the game.
int32_t RoomArg(Args args) { return Arg_GetRefIndex(args, 0, REFTYPE_ROOM, Room_GetCount(), nullptr, true); }

void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, Args args) { Room_RequestGoto(RoomArg(args)); }

void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, Args) { Room_RequestGoto(g_CurrentRoomIndex); }

// Past either end of the room order the game ends after the frame.
void EndAtOrderEdge(const char* message)
{
    Error_Report(message, true, true);
    g_PendingRoomSwitch = -400;
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    if (g_CurrentRoomIndex == RoomOrder_GetLast())
        EndAtOrderEdge("Moving to next room after the last room.");
    else
        Room_RequestGoto(RoomOrder_Next(g_CurrentRoomIndex));
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    if (g_CurrentRoomIndex == RoomOrder_GetFirst())
        EndAtOrderEdge("Moving to previous room before the first room.");
    else
        Room_RequestGoto(RoomOrder_Previous(g_CurrentRoomIndex));
}

// room_next / room_previous: the neighbour in the order, or the room reference -1; never an error.
template <int32_t (*Neighbour)(int32_t)>
void F_RoomNeighbour(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t room = int32_t(uint32_t(Arg_GetRefOfType(args, 0, REFTYPE_ROOM, true)));
    const int32_t found = Room_Exists(room) ? Neighbour(room) : -1;
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_ROOM, uint32_t(found));
}

void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    Timing_SleepPrecise(int64_t(Arg_GetInt32(args, 0)) * 1000, false);
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    Timing_SetSchedulerResolution(Arg_GetInt32(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    Result_SetNumber(result, Timing_GetSchedulerResolution());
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
    Result_SetNumber(result, saved ? 1 : 0);
}

void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (Game_QueueLoad(Arg_GetString(args, 0))) NoteEvent("Load game");
}

void F_GameLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const bool queued = Game_QueueLoadFromBuffer(BufferIndexArg(args));
    if (queued) NoteEvent("Load game");
    Result_SetNumber(result, queued ? 1 : 0);
}

} // namespace

void Game_AddFunctions()
{
    Function_Add("game_end", F_GameEnd, -1, true);
    Function_Add("game_restart", F_GameRestart, 0, true);
    Function_Add("game_change", F_GameChange, 2, true);
    Function_Add("game_save", F_GameSave, 1, true);
    Function_Add("game_save_buffer", F_GameSaveBuffer, 1, true);
    Function_Add("game_load", F_GameLoad, 1, true);
    Function_Add("game_load_buffer", F_GameLoadBuffer, 1, true);
    Function_Add("room_goto", F_RoomGoto, 1, true);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, true);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, true);
    Function_Add("room_restart", F_RoomRestart, 0, true);
    Function_Add("room_next", F_RoomNeighbour<RoomOrder_Next>, 1, true);
    Function_Add("room_previous", F_RoomNeighbour<RoomOrder_Previous>, 1, true);
    Function_Add("sleep", F_Sleep, 1, true);
    Function_Add("scheduler_resolution_set", F_SchedulerResolutionSet, 1, true);
    Function_Add("scheduler_resolution_get", F_SchedulerResolutionGet, 0, true);
}
