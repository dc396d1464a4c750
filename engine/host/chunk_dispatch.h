// Loader internals shared by the chunk registry, the passes and the header readers.
#pragma once
#include <cstdint>

#include "host/gamedata.h"

// The file being walked and the fault state of the walk.
struct ChunkLoadState {
    uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t chunk = 0; // tag of the chunk being read
    bool refused = false;
    bool headerSeen = false; // a header chunk was read in this walk
};

ChunkLoadState& ChunkLoad();

// Loader messages: to the recording sink when one is set, else to the engine's consoles.
void GameData_Log(LoaderConsole console, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A load error: to the error reporter (shown, never thrown) and the main console.
void GameData_ReportError(const char* text);
