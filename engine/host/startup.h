// Start-up sequence, builtin registration, run start and shut-down of one life
// of the runtime, and the legacy game state they set up.
#pragma once

#include <cstdint>
#include <string>

struct RValueString;

#include "host/frame.h"
#include "host/room_switch.h"

// Legacy game values read and written by builtin variables of the same names.
struct LegacyGameState {
    int32_t score = 0;
    bool showScore = true;
    bool showScoreChanged = false;
    int32_t lives = -1;
    bool showLives = false;
    double health = 100.0;
    bool showHealth = false;
    int32_t transitionKind = 0;
    int32_t cursorSprite = -1;
    int64_t framesDrawn = 0;
    bool drawingEnabled = true;
    uint32_t gameId = 0;
};
extern LegacyGameState g_GameState;

// The caption texts of score, lives and health, held as shared strings so that
// the values read from them share the text.
struct CaptionHolders {
    RValueString* score = nullptr;
    RValueString* lives = nullptr;
    RValueString* health = nullptr;
};
extern CaptionHolders g_Captions;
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
