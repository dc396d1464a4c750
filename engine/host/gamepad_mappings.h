// Gamepad mappings: which raw button, axis or hat of a pad is which standard control,
// in the text form of one mapping per line ("guid,name,key:value,...").
//
// The mapping list is searched newest first and its records live until the program
// ends; a record not in the list belongs to the one pad holding it. Entries are
// indexed by GamepadInput; a raw index or hat mask of -1 means none.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kGamepadInputCount = 40;

// The standard inputs, by entry index.
enum GamepadInput : int32_t {
    GP_A = 0,
    GP_B,
    GP_X,
    GP_Y,
    GP_LEFTSHOULDER,
    GP_RIGHTSHOULDER,
    GP_LEFTTRIGGER,
    GP_RIGHTTRIGGER,
    GP_GUIDE,
    GP_START,
    GP_LEFTSTICK,
    GP_RIGHTSTICK,
    GP_DPUP,
    GP_DPDOWN,
    GP_DPLEFT,
    GP_DPRIGHT,
    GP_LEFTX,
    GP_LEFTX_POSITIVE,
    GP_LEFTX_NEGATIVE,
    GP_LEFTY,
    GP_LEFTY_POSITIVE,
    GP_LEFTY_NEGATIVE,
    GP_RIGHTX,
    GP_RIGHTX_POSITIVE,
    GP_RIGHTX_NEGATIVE,
    GP_RIGHTY,
    GP_RIGHTY_POSITIVE,
    GP_RIGHTY_NEGATIVE,
    GP_BACK,
    GP_MISC1,
    GP_MISC2,
    GP_MISC3,
    GP_MISC4,
    GP_PADDLE1,
    GP_PADDLE2,
    GP_PADDLE3,
    GP_PADDLE4,
    GP_TOUCHPAD,
    GP_MISC5,
    GP_MISC6,
};

// Entry kinds and flags.
inline constexpr int32_t kMapNone = 0, kMapAxis = 1, kMapButton = 2, kMapHat = 3;
inline constexpr int32_t kMapPositiveHalf = 1, kMapNegativeHalf = 2, kMapInverted = 4;

// Platform codes.
inline constexpr int32_t kMapPlatformWindows = 0, kMapPlatformMac = 1, kMapPlatformAndroid = 4, kMapPlatformLinux = 6;
// The platform whose mappings pads are matched against.
inline constexpr int32_t kMapRunningPlatform = kMapPlatformWindows;

struct GamepadMappingEntry {
    int32_t kind = kMapNone;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t flags = 0;
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int32_t platform = kMapRunningPlatform;
    bool inList = false;
    GamepadMappingEntry entries[kGamepadInputCount];
};

// The input's name ("a", "+leftx", ...); null outside 0..39.
const char* Mapping_InputName(int32_t input);

// One mapping string parsed into a new record (not added to the list); null when the
// string lacks its GUID and name.
GamepadMapping* Mapping_Parse(const char* text);
// Parses and adds each string of a null-terminated array; the number added.
int32_t Mapping_AddTable(const char* const* strings);
// Adds every mapping line of a whole file's text; the number added.
int32_t Mapping_AddText(const char* text, int32_t length);
// Reads the file through the sandbox (save area first) and adds its lines; 0 when unreadable.
int32_t Mapping_AddFile(const char* name);
// Adds one parsed record at the head of the list.
void Mapping_AddToList(GamepadMapping* mapping);
// The newest list record for the running platform whose GUID matches the 16 bytes.
GamepadMapping* Mapping_FindByGuid(const uint8_t guid[16]);
// The list, newest first.
GamepadMapping* Mapping_List();
// Frees every list record (process end and tests).
void Mapping_ClearList();
// 32 lower-case hex digits of a 16-byte GUID.
std::string Mapping_GuidText(const uint8_t guid[16]);

// The mapping's text form, ending in a comma.
std::string Mapping_ToText(const GamepadMapping* mapping);

// The value of one standard input from a pad's raw values: -1..1 for the four stick
// axes, 0..1 for every other input.
float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t input, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);

// Adds the built-in table, then "gamecontrollerdb.txt", then the mapping in the
// environment variable "SDL_GAMECONTROLLERCONFIG" when it is set.
void Mapping_LoadStartupMappings();
