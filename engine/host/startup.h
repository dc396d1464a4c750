// Start-up sequence, builtin registration, run start and shut-down of one life
// of the runtime, and the legacy game state they set up.
#pragma once

#include <cstdint>
#include <string>

struct RValueString;

#include "host/frame.h"
#include "script/game_state.h"
#include "host/room_switch.h"

// Makes the three captions with their starting texts (releasing any held).
void Captions_Init();
void Captions_Free();

// Wall-clock start time of the run, in seconds.
extern int64_t g_RunStartSeconds;

void Runner_StartUp();
// Registers every builtin table once, in the fixed order that fixes their ids.
void InitKRSFunctions();
// Draws frame n of the splash; -1 releases the splash image.
void Splash_Show(int32_t frame);
bool Splash_IsAvailable();
void Run_Start();
void Runner_StopInput();
void Runner_Shutdown();
void Runner_InitGameState();
void Runner_ReleaseGameState();
