// The game header, the options chunk and "options.ini". The command line is applied first,
// "options.ini" next (skipping keys whose option was given), the chunks last.
#include "host/game_header.h"

#include "host/gamedata.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/ini_file.h"
#include "data/json.h"
#include "data/sandbox.h"
#include "debug/debug_overlay.h"
#include "host/command_line.h"
#include "instances/instance_ids.h"
#include "net/extensions.h"
#include "platform/clock.h"
#include "rooms/room_order.h"
#include "script/variable_names.h"

namespace {

uint64_t LoadU64(const uint8_t* p) { return LoadU32(p) | uint64_t(LoadU32(p + 4)) << 32; }

// A header shorter than its version's fields is refused rather than read past.
bool HeaderFits(uint32_t length, uint32_t needed)
{
    if (length >= needed) return true;
    GameData_RefuseChunk("header of %u bytes is shorter than the %u its version needs", length, needed);
    return false;
}

void ReadWindow(const uint8_t* p, GameHeaderInfo& h)
{
    h.windowWidth = LoadU32(p + 60);
    h.windowHeight = LoadU32(p + 64);
    h.windowFlags = LoadU32(p + 68);
    if (g_RunnerOptions.inAWindow) h.windowFlags &= ~kWindowFullScreen;
}

// The C library's leading-number reading: text that is not a number reads as 0.
int32_t IniInt(IniFile* ini, const char* section, const char* key, bool* present = nullptr)
{
    IniPair* pair = ini->FindKey(section, key);
    if (present != nullptr) *present = pair != nullptr;
    return pair != nullptr ? int32_t(std::strtol(pair->value.c_str(), nullptr, 10)) : 0;
}

bool IniBool(const std::string& value)
{
    if (value == "True") return true;
    if (value == "False") return false;
    return std::strtol(value.c_str(), nullptr, 10) != 0;
}

} // namespace

void Header_ReadFirstPass(uint8_t* payload, uint32_t length)
{
    GameHeaderInfo& h = g_GameHeader;
    if (!HeaderFits(length, 2) || !HeaderFits(length, GameHeader::MinimumLength(payload[1]))) return;
    const uint8_t v = payload[1];
    h.header = GameHeader{payload, length};
    h.read = true;
    h.debugOff = payload[0];
    h.version = v;

    const char* project = GameData_String(LoadU32(payload + 40));
    if (GameData_Refused()) return;
    h.hasProjectName = project != nullptr;
    h.projectName = project != nullptr ? project : "";
    h.gameId = LoadU32(payload + 20);
    if (LoadU32(payload + 8) != 0) {
        const char* config = GameData_String(LoadU32(payload + 8));
        if (GameData_Refused()) return;
        h.configName = config != nullptr ? config : "";
    }

    if (v >= 10 && LoadU32(payload + 100) != 0) {
        const char* display = GameData_String(LoadU32(payload + 100));
        if (GameData_Refused()) return;
        h.displayName = display;
    }
    if (v >= 11) h.targetMask = LoadU64(payload + 104);
    h.featureMask = v >= 12 ? LoadU64(payload + 112) : ~0ull;
    if (v >= 13) h.applicationId = LoadU32(payload + 120);
    if (v >= 14) h.debuggerPort = LoadU32(payload + 124);
    if (v >= 8) ReadWindow(payload, h);
    if (h.windowFlags & kWindowNoExternalCalls) g_RunnerOptions.steam = true;

    h.newBytecode = v >= 15;
    g_VariableNames.dynamicNames = h.newBytecode;
    LoadSave_SetProjectName(h.projectName.c_str(), (h.windowFlags & kWindowRoamingSaveArea) != 0);
}

bool GEN8_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    GameHeaderInfo& h = g_GameHeader;
    if (!HeaderFits(length, 2)) return true;
    const uint8_t v = payload[1];
    const uint32_t r = GameHeader::RoomOrderOffset(v);
    if (!HeaderFits(length, r + 4)) return true;
    const uint32_t rooms = LoadU32(payload + r);
    const uint64_t roomsEnd = uint64_t(r) + 4 + 4 * uint64_t(rooms);
    if (roomsEnd + (v >= 14 ? 44 : 0) > length) {
        GameData_RefuseChunk("room order of %u rooms runs past the header's %u bytes", rooms, length);
        return true;
    }

    h.header = GameHeader{payload, length};
    h.version = v;
    h.gameId = LoadU32(payload + 20);
    for (int i = 0; i < 4; ++i) h.gameIdentifier[i] = LoadU32(payload + 24 + 4 * i);
    h.lastInstanceId = LoadU32(payload + 12);
    h.lastTileId = LoadU32(payload + 16);
    Instance_NextId = int32_t(h.lastInstanceId);
    g_TileIdCounter = int32_t(h.lastTileId);
    if (v >= 8) ReadWindow(payload, h);
    RoomOrder_Load(payload + r);
    if (v >= 14) {
        float speed;
        std::memcpy(&speed, payload + roomsEnd + 40, sizeof speed);
        h.gameSpeed = speed;
    }
    return true;
}

void Options_ResetDefaults()
{
    GameOptions& o = g_GameOptions;
    o.flags |= (1ull << kOptShowCursor) | (1ull << kOptAltEnterFullScreen);
    o.flags &= ~((1ull << kOptPauseWhenInactive) | (1ull << kOptErrorsEndGame));
    o.constants.clear();
    g_RunnerOptions.noErrors = false;
}

bool Option_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    GameOptions& o = g_GameOptions;
    ChunkCursor in(payload, length);
    if (in.I32() >= 0) return in.Ok();
    if (in.U32() != 2) return false;
    uint64_t flags = in.U64();
    in.Skip(4);
    const uint32_t colour = in.U32();
    in.Skip(36);
    const uint32_t count = in.U32();
    if (!in.Has(count, 8)) return false;

    struct Constant {
        const char* name;
        const char* value;
    };
    std::vector<Constant> constants(count);
    for (Constant& c : constants) {
        c.name = in.String();
        c.value = in.String();
        if (GameData_Refused()) return false;
        if (c.name == nullptr) c.name = "";
        if (c.value == nullptr) c.value = "";
    }

    if (g_RunnerOptions.wallpaper) flags &= ~(1ull << kOptSandboxOff);
    o.flags = flags;
    LoadSave_SetSandboxOff(o.Flag(kOptSandboxOff));
    JSON_SetStrict(!o.Flag(kOptJsonTrailingText));
    o.windowColour = colour | 0xFF000000u;

    for (const Constant& c : constants) {
        if (std::strcmp(c.name, "@@SleepMargin") == 0) {
            Timing_SetSleepMargin(int32_t(std::strtol(c.value, nullptr, 10)));
        } else if (std::strcmp(c.name, "@@DrawColour") == 0) {
            o.drawColour = uint32_t(std::strtoul(c.value, nullptr, 0));
            o.drawColourSet = true;
        }
    }
    static const char* const kVersionNames[4] = {"@@VersionMajor", "@@VersionMinor", "@@VersionBuild",
                                                 "@@VersionRevision"};
    o.constants.clear();
    for (const Constant& c : constants) {
        if (std::strcmp(c.name, "@@SleepMargin") == 0 || std::strcmp(c.name, "@@DrawColour") == 0) continue;
        const auto version = std::find_if(std::begin(kVersionNames), std::end(kVersionNames),
                                          [&](const char* n) { return std::strcmp(n, c.name) == 0; });
        if (version != std::end(kVersionNames))
            o.version[version - std::begin(kVersionNames)] = int32_t(std::strtol(c.value, nullptr, 10));
        else
            o.constants.emplace_back(c.name, c.value);
    }
    return true;
}

void Options_ReadPlatformIni(IniFile* ini)
{
    if (ini == nullptr) return;
    GameOptions& o = g_GameOptions;
    std::vector<const IniSection*> sections;
    for (const auto& [name, section] : ini->Sections()) sections.push_back(&section);
    std::sort(sections.begin(), sections.end(), [](const IniSection* a, const IniSection* b) { return a->id < b->id; });
    for (const IniSection* section : sections) {
        const auto file = section->pairs.find("PreGraphicsInitFile");
        if (file == section->pairs.end()) continue;
        const auto arg = section->pairs.find("PreGraphicsInitArg");
        o.preGraphicsInits.emplace_back(file->second.value, arg != section->pairs.end() ? arg->second.value : "");
        Extension_RunPreGraphicsInit(o.preGraphicsInits.back().first.c_str(), "PreGraphicsInitialisation",
                                     o.preGraphicsInits.back().second.c_str());
    }

    bool present = false;
    if (!g_RunnerOptions.noVertexBufferChoice) {
        const int32_t method = IniInt(ini, "Windows", "VertexBufferMethod", &present);
        if (present && method >= 0 && method <= 2) o.vertexBufferMethod = method;
    }
    if (!g_RunnerOptions.manualVSync && IniInt(ini, "Windows", "AlternateSyncMethod") != 0)
        g_RunnerOptions.manualVSync = true;
    if (!g_RunnerOptions.sleepMarginGiven) {
        const int32_t margin = IniInt(ini, "Windows", "SleepMargin", &present);
        if (present) Timing_SetSleepMargin(std::max(margin, 0));
    }
}

void Options_ReadStartupIni(IniFile* ini)
{
    if (ini == nullptr) return;
    Options_ReadPlatformIni(ini);

    // Handed to the platform's orientation hook, which has nothing to turn on this platform.
    static const char* const kOrientation[4] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                                "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i)
        if (IniPair* pair = ini->FindKey("DEFAULT", kOrientation[i]))
            g_GameOptions.orientation[i] = IniBool(pair->value);

    bool present = false;
    const int32_t debug = IniInt(ini, "DEFAULT", "Debug", &present);
    if (present) DebugOverlay_Flags[0] = debug != 0 ? kDebugOverlayOpenMain : 0;
    const int32_t trace = IniInt(ini, "DEFAULT", "Trace", &present);
    if (present) g_RunnerOptions.trace = trace != 0;
}
