// The game-data state, the header values and the loader's messages. Nothing here reads the
// file: the host's loader fills the state; this holds it for every area.
#include "script/game_data.h"

#include <cstdarg>
#include <cstdio>

#include "platform/console.h"
#include "script/chunk_reader.h"
#include "script/errors.h"
#include "script/game_header.h"

GameDataState g_GameData;

namespace {
const std::string& NoGameDataPath()
{
    static const std::string empty;
    return empty;
}
const std::string& (*g_gameDataPathSource)() = NoGameDataPath;
} // namespace

void GameData_SetPathSource(const std::string& (*source)()) { g_gameDataPathSource = source ? source : NoGameDataPath; }
const std::string& GameData_Path() { return g_gameDataPathSource(); }
GameHeaderInfo g_GameHeader;
GameOptions g_GameOptions;

namespace {
LoaderLogSink g_logSink = nullptr;
} // namespace

void GameData_SetLogSink(LoaderLogSink sink) { g_logSink = sink; }

void GameData_Log(LoaderConsole console, const char* format, ...)
{
    char text[kConsoleMaxText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_logSink != nullptr) {
        g_logSink(console, text);
        return;
    }
    tagIConsole* target = console == LoaderConsole::Trace    ? g_TraceConsole
                          : console == LoaderConsole::Output ? g_OutputConsole
                                                             : g_MainConsole;
    target->Output("%s", text);
}

void GameData_ReportError(const char* text)
{
    GameData_Log(LoaderConsole::Main, "%s", text);
    if (g_logSink == nullptr) Error_Report(text, false, true);
}

const uint8_t* DebugInfo_FindCodeLines(int codeIndex)
{
    const GameDataState& g = g_GameData;
    if (codeIndex < 0 || uint32_t(codeIndex) >= g.dbgiCount) return nullptr;
    const int32_t table = int32_t(LoadU32(g.dbgiEntries + 4 * size_t(codeIndex)));
    if (table < 0 || uint32_t(table) >= g.lineTableCount) return nullptr;
    const uint32_t offset = LoadU32(g.lineTables + 4 * size_t(table));
    // The table is {u32 count; count words}: it must lie inside the debug file.
    if (offset == 0 || offset > g.debugSize || g.debugSize - offset < 4) return nullptr;
    const uint32_t count = LoadU32(g.debugData + offset);
    if (uint64_t(count) * 4 > g.debugSize - offset - 4) return nullptr;
    return g.debugData + offset;
}

uint32_t GameHeader::RoomOrderOffset(uint8_t version)
{
    if (version < 8) return 44;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

uint32_t GameHeader::MinimumLength(uint8_t version) { return RoomOrderOffset(version); }

void GameHeader_Reset()
{
    g_GameHeader = GameHeaderInfo{};
    g_GameOptions = GameOptions{};
}
