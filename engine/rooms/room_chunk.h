// The reader of the ROOM chunk of the game-data file; it fills the stored room table.
#pragma once
#include <cstdint>

// Replaces the stored room table with the chunk's entries (an entry offset of 0
// leaves a hole). A broken entry refuses the chunk and leaves the table empty.
bool Room_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base);
