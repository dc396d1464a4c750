// The game-data file's state that every area reads: what the loader found in the file, where
// its messages go, and the debug-information lookups. The host's loader (host/gamedata.h) fills it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IniFile;
struct CompiledCodeLink;

// The path of the game-data file: the runner installs where it keeps it; empty until then.
void GameData_SetPathSource(const std::string& (*source)());
const std::string& GameData_Path();

// One instance for the process: everything the loader found in the file.
struct GameDataState {
    // The game path itself is the runner's (Runner_GameDataPath, read through GameData_Path).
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

// Loader messages: to the recording sink when one is set, else to the engine's consoles.
void GameData_Log(LoaderConsole console, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A load error: to the error reporter (shown, never thrown) and the main console.
void GameData_ReportError(const char* text);

// Line table of a code entry in the debug-information file, or null.
const uint8_t* DebugInfo_FindCodeLines(int codeIndex);
