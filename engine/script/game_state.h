// The script runtime's state for one loaded game: what the loader's second
// pass sets up around its chunk walk and what shut-down takes down again.
// Between the two there is exactly one global object, holding the root
// container under "@@ObjectContainer@@", and one object table.
#pragma once

#include <cstdint>

struct RValueString;

// Objects made from here to Runtime_EndGameLoad are born in generation 4.
void Runtime_BeginGameLoad();
void Runtime_EndGameLoad();

// The object table, the global object (sized for the declared and member
// names) with its root container, entered as the collector's root; the
// collector thread starts with the first game. A global object left by an
// earlier load is released first, as a game change does.
void Runtime_CreateGlobalState();

// Shut-down: the global object is released and everything collected, the
// variable names, builtin variables and object table are freed and the
// collector thread stops.
void Runtime_FreeGlobalState();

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
