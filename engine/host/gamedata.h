// The game-data file: finding and reading it whole, the two passes over its chunks, the
// loader's own chunks (strings, functions, code, textures and the small lists), the linking
// of the compiled code's names, and the optional debug-information file beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/chunk_reader.h"
#include "script/game_data.h"

// Start-up steps, in the order the start-up sequence calls them. RunnerLoadGame returns
// false (with the exit code the process should end with) when no data block can be had.
bool RunnerLoadGame(int* exitCode);
void Code_Load(uint8_t* data, uint32_t size);
bool LoadGameData();
bool GameData_ProcessChunks(uint8_t* data, uint32_t size);
bool GameData_InitGraphics();
bool PrepareGame();
void GameData_Free();

// The loader's own chunk readers.
bool FUNC_Load(uint8_t* payload, uint32_t length, uint8_t* base);
bool TXTR_Load(uint8_t* payload, uint32_t length, uint8_t* base);

// The open-file dialog; empty when cancelled or when no dialog can be shown.
std::string GameData_PickFile();

// True for tags of the engine's chunk table (known even when no reader is registered yet).
bool GameData_IsKnownChunk(uint32_t tag);
