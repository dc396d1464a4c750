// The game-data file: finding and reading it whole, the two passes over its chunks, the
// loader's own chunks (strings, functions, code, textures and the small lists), the linking
// of the compiled code's names, and the optional debug-information file beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/chunk_reader.h"

class IniFile;
struct CompiledCodeLink;

// One instance for the process: everything the loader found in the file.
struct GameDataState {
    // The game path itself is the runner's (Runner_GameDataPath).
    std::string workingFolder; // folder of the game path, without a trailing separator
    bool workingFolderKnown = false;
    bool readFromSaveArea = false; // the game path was not in the bundle

    uint8_t* data = nullptr; // the whole file; the base of every file offset
    uint32_t size = 0;
    bool ownsData = false;

    std::string optionsPath;
    IniFile* optionsFile = nullptr;

    // Debug-information file (".dvdebug") and its lists, all inside debugData.
    uint8_t* debugData = nullptr;
    uint32_t debugSize = 0;
    const uint8_t* dbgiEntries = nullptr; // n i32: code entry -> line-table index
    uint32_t dbgiCount = 0;
    const uint8_t* lineTables = nullptr; // m u32 offsets of line tables
    uint32_t lineTableCount = 0;
    const uint8_t* scptEntries = nullptr; // one u32 per code entry
    uint32_t scptCount = 0;
    const uint8_t* instEntries = nullptr; // one u32 per placed instance
    uint32_t instCount = 0;

    CompiledCodeLink* link = nullptr;
    int32_t compiledFunctionCount = 0;

    // Kept by the passes.
    std::vector<const char*> strings; // STRG, in order
    bool hasCode = false;
    uint32_t codeCount = 0;
    const uint8_t* codeOffsets = nullptr; // codeCount u32 file offsets of code entries
    uint8_t* variChunk = nullptr;
    uint32_t variWords = 0;
    const uint8_t* globCodeIds = nullptr;
    uint32_t globCount = 0;
    const uint8_t* kvenCodeIds = nullptr;
    uint32_t kvenCount = 0;
    uint8_t* tpag = nullptr; // u32 count, then u32 file offsets of texture-page entries
    uint32_t tpagLength = 0;
    std::vector<const char*> features; // FEAT
    std::vector<int32_t> textureIds;   // TXTR index -> texture id
    bool unknownChunk = false;
    bool refused = false;     // a chunk failed a bounds check
    bool interrupted = false; // the window was asked to close while the file loaded
};

extern GameDataState g_GameData;

// Where the loader's messages go; tests swap in a recorder. One of the three consoles:
// trace (start-up steps), output (progress) and main (warnings and errors).
enum class LoaderConsole : uint8_t { Trace, Output, Main };
using LoaderLogSink = void (*)(LoaderConsole console, const char* text);
void GameData_SetLogSink(LoaderLogSink sink); // null restores the engine's consoles

// Start-up steps, in the order the start-up sequence calls them. RunnerLoadGame returns
// false (with the exit code the process should end with) when no data block can be had.
bool RunnerLoadGame(int* exitCode);
void Code_Load(uint8_t* data, uint32_t size);
bool LoadGameData();
bool GameData_ProcessChunks(uint8_t* data, uint32_t size);
bool GameData_InitGraphics();
bool PrepareGame();
void GameData_Free();

// Line table of a code entry in the debug-information file, or null.
const uint8_t* DebugInfo_FindCodeLines(int codeIndex);

// The loader's own chunk readers.
bool FUNC_Load(uint8_t* payload, uint32_t length, uint8_t* base);
bool TXTR_Load(uint8_t* payload, uint32_t length, uint8_t* base);

// The open-file dialog; empty when cancelled or when no dialog can be shown.
std::string GameData_PickFile();

// True for tags of the engine's chunk table (known even when no reader is registered yet).
bool GameData_IsKnownChunk(uint32_t tag);
