// The values of the game header chunk (GEN8; GEN7 or GENL in older files) and the options chunk
// (OPTN) that every area reads: the layout, the defaults and the order of precedence. The host's
// readers fill them (host/game_header.h).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IniFile;

// Window-flag bits of the header.
enum : uint32_t {
    kWindowFullScreen = 0x1,
    kWindowKeepAspect = 0x10,
    kWindowArrowCursor = 0x20,
    kWindowResizable = 0x40,
    kWindowNoExternalCalls = 0x1000,
    kWindowRoamingSaveArea = 0x2000,
    kWindowBorderless = 0x4000,
};

// The header payload, kept in place in the data block. Fields are read through the accessors
// because the payload has no alignment in the file.
struct GameHeader {
    const uint8_t* data = nullptr;
    uint32_t length = 0;

    uint8_t DebugOff() const { return data[0]; }
    uint8_t Version() const { return data[1]; }
    // Offset of the room-order list for a format version.
    static uint32_t RoomOrderOffset(uint8_t version);
    // Bytes a header of this version must hold before its room order.
    static uint32_t MinimumLength(uint8_t version);
};

// The values taken from the header (copies made once per load).
struct GameHeaderInfo {
    GameHeader header;
    bool read = false; // a header chunk was met by the first pass
    uint8_t debugOff = 0;
    uint8_t version = 0;
    bool hasProjectName = false;
    std::string projectName; // `game_project_name`; names the save area
    std::string displayName = "Made with Kelvrin";
    std::string configName; // the game configuration's name; empty when the header names none
    uint32_t gameId = 0;
    uint32_t gameIdentifier[4] = {};
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint64_t targetMask = 0;
    uint64_t featureMask = 0;
    uint32_t applicationId = 0;
    uint32_t debuggerPort = 0;
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t windowFlags = 2;
    double gameSpeed = 0;     // V >= 14 only
    bool newBytecode = false; // V >= 15
};

extern GameHeaderInfo g_GameHeader;

// Option-flag bits of the options chunk.
enum : uint32_t {
    kOptShowCursor = 4,
    kOptAltEnterFullScreen = 9,
    kOptPauseWhenInactive = 15,
    kOptErrorsEndGame = 21,
    kOptCollisionCompat = 27,
    kOptSandboxOff = 28,
    kOptArrayCopyOnWrite = 29,
    kOptJsonTrailingText = 30,
    kOptNumberTrailingText = 31,
    kOptMethodOtherIsCaller = 32,
    kOptAudioErrorsLogged = 33,
    kOptDeprecatedBuiltins = 34,
    kOptPrimitiveOffset = 35,
    kOptPollMouse = 36,
};

// The settings of the options chunk and "options.ini". Those that the command line also sets
// live with it (g_RunnerOptions: "-inawindow", "-steam", "-noerrors", "-trace", ...), the sleep
// margin with the clock and the debug switch with the debug overlay.
struct GameOptions {
    uint64_t flags = (1ull << kOptShowCursor) | (1ull << kOptAltEnterFullScreen) | (1ull << kOptArrayCopyOnWrite) |
                     (1ull << kOptDeprecatedBuiltins) | (1ull << kOptPrimitiveOffset);
    uint32_t windowColour = 0xFF000000;                         // 0xAABBGGRR, black
    std::vector<std::pair<std::string, std::string>> constants; // kept named constants

    bool drawColourSet = false;
    uint32_t drawColour = 0;
    int32_t version[4] = {}; // major, minor, build, revision

    int32_t vertexBufferMethod = 0;                 // 0 one vertex buffer, 1 none, 2 several
    bool orientation[4] = {true, true, true, true}; // landscape, flipped, portrait, flipped

    // Pre-graphics initialisations asked for by "options.ini": {extension file, argument}. The
    // extension layer runs one only for an extension the data file declares, from the
    // program's folder; the line alone never chooses native code to load.
    std::vector<std::pair<std::string, std::string>> preGraphicsInits;

    bool Flag(uint32_t bit) const { return (flags >> bit) & 1; }
};

extern GameOptions g_GameOptions;

// Back to the state before any header or options were read (a relaunch, tests).
void GameHeader_Reset();
