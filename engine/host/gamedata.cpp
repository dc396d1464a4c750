// The game-data file: finding and reading it, the two passes over its chunks and the name
// linking after them. The file is read whole once and never copied; every offset, length and
// count taken from it is checked against it before use, and a file that fails a check is
// refused with a message naming the chunk.
#include "host/gamedata.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "data/ini_file.h"
#include "data/sandbox.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "graphics/texture_groups.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/game_header.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/textures.h"
#include "rooms/backgrounds.h"
#include "rooms/particles.h"
#include "rooms/room_draw.h"
#include "script/bytecode.h"
#include "script/builtin_variables.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/variable_names.h"

namespace {

constexpr uint32_t kGEN7 = ChunkTag("GEN7"), kGEN8 = ChunkTag("GEN8"), kGENL = ChunkTag("GENL");
constexpr uint32_t kOPTN = ChunkTag("OPTN"), kSTRG = ChunkTag("STRG"), kVARI = ChunkTag("VARI");
constexpr uint32_t kCODE = ChunkTag("CODE"), kFUNC = ChunkTag("FUNC"), kEXTN = ChunkTag("EXTN");
constexpr uint32_t kGLOB = ChunkTag("GLOB"), kKVEN = ChunkTag("KVEN"), kTPAG = ChunkTag("TPAG");
constexpr uint32_t kTXTR = ChunkTag("TXTR"), kFEAT = ChunkTag("FEAT"), kNINE = ChunkTag("NINE");

// Tags the second pass knows. Those without a reader of their own are handed to the reader
// their subsystem registered, or skipped while it has none.
constexpr uint32_t kKnownChunks[] = {
    kGEN8,
    kOPTN,
    kSTRG,
    kVARI,
    kCODE,
    kFUNC,
    kEXTN,
    kGLOB,
    kKVEN,
    kTPAG,
    kTXTR,
    kFEAT,
    kNINE,
    ChunkTag("DAFL"),
    ChunkTag("HELP"),
    ChunkTag("RASP"),
    ChunkTag("PSPS"),
    ChunkTag("STAT"),
    ChunkTag("SOND"),
    ChunkTag("AUDO"),
    ChunkTag("AGRP"),
    ChunkTag("SHDR"),
    ChunkTag("SPRT"),
    ChunkTag("BGND"),
    ChunkTag("FONT"),
    ChunkTag("EMBI"),
    ChunkTag("TGIN"),
    ChunkTag("PATH"),
    ChunkTag("TMLN"),
    ChunkTag("OBJT"),
    ChunkTag("ROOM"),
    ChunkTag("LANG"),
    ChunkTag("TAGS"),
    ChunkTag("UILR"),
    ChunkTag("SCPT"),
    ChunkTag("SEQN"),
    ChunkTag("ACRV"),
    ChunkTag("FEDS"),
    ChunkTag("PSEM"),
    ChunkTag("PSYS"),
};

void RunLoadStep(LoadStep step)
{
    if (auto run = GameData_FindLoadStep(step)) run();
}

void BeginWalk(uint8_t* data, uint32_t size)
{
    ChunkLoadState& load = ChunkLoad();
    load.base = data;
    load.size = size;
    load.chunk = 0;
    load.refused = false;
    load.headerSeen = false;
}

bool FormLengthMatches(const uint8_t* data, uint32_t size)
{
    return data != nullptr && size >= 8 && LoadU32(data + 4) == size - 8;
}

// Walks the chunk headers once: every chunk must lie inside the file.
bool ChunksInsideFile(const uint8_t* data, uint32_t size)
{
    ChunkLoadState& load = ChunkLoad();
    for (uint32_t offset = 8; offset < size;) {
        if (size - offset < 8) {
            char text[160];
            std::snprintf(
                text, sizeof text,
                "Error: game data file: chunk header at offset %u is cut off by the end of the file (%u bytes)\n",
                offset, size);
            GameData_ReportError(text);
            load.refused = true;
            return false;
        }
        load.chunk = LoadU32(data + offset);
        const uint32_t length = LoadU32(data + offset + 4);
        if (length > size - offset - 8) {
            GameData_RefuseChunk("length %u at offset %u runs past the end of the file (%u bytes)", length, offset,
                                 size);
            return false;
        }
        offset += 8 + length;
    }
    load.chunk = 0;
    return true;
}

// Stops a walk when the window was asked to close (Ctrl+C) while the game loads.
bool StopForClose()
{
    if (!Window_CloseRequested()) return false;
    if (!g_GameData.interrupted) GameData_Log(LoaderConsole::Main, "Loading interrupted: the window was closed\n");
    g_GameData.interrupted = true;
    return true;
}

template <typename Visit> void WalkChunks(uint8_t* data, uint32_t size, Visit visit)
{
    ChunkLoadState& load = ChunkLoad();
    for (uint32_t offset = 8; offset < size && !load.refused && !StopForClose();) {
        const uint32_t tag = LoadU32(data + offset);
        const uint32_t length = LoadU32(data + offset + 4);
        load.chunk = tag;
        visit(tag, data + offset + 8, length);
        offset += 8 + length;
    }
    load.chunk = 0;
}

// STRG: u32 count, then offsets of {u32 length; bytes; NUL} records.
void ReadStrings(uint8_t* payload, uint32_t length)
{
    ChunkCursor in(payload, length);
    const uint32_t count = in.U32();
    if (!in.Has(count, 4)) return;
    g_GameData.strings.clear();
    g_GameData.strings.reserve(count);
    const uint8_t* base = ChunkLoad().base;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = in.U32();
        if (!GameData_InFile(record, 4)) {
            GameData_RefuseChunk("string %u at offset %u outside the file", i, record);
            return;
        }
        const uint32_t bytes = LoadU32(base + record);
        if (!GameData_InFile(uint64_t(record) + 4, uint64_t(bytes) + 1) || base[uint64_t(record) + 4 + bytes] != 0) {
            GameData_RefuseChunk("string %u at offset %u (%u bytes) runs past the end of the file", i, record, bytes);
            return;
        }
        g_GameData.strings.push_back(reinterpret_cast<const char*>(base + record + 4));
    }
}

// A list chunk: u32 count, then count u32 values, kept in place.
const uint8_t* ReadIdList(uint8_t* payload, uint32_t length, uint32_t* count)
{
    ChunkCursor in(payload, length);
    const uint32_t n = in.U32();
    if (!in.Has(n, 4)) return nullptr;
    *count = n;
    return payload + 4;
}

void ReadFeatures(uint8_t* payload, uint32_t length)
{
    ChunkCursor in(payload, length);
    const uint32_t count = in.U32();
    if (!in.Has(count, 4)) return;
    g_GameData.features.clear();
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) g_GameData.features.push_back(in.String());
}

// Older bytecode is renumbered in place to the current opcodes.
constexpr uint8_t kOldOpcodes[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

void RenumberOldBytecode(uint8_t* payload, uint32_t length)
{
    ChunkCursor in(payload, length);
    const uint32_t count = in.U32();
    if (!in.Has(count, 4)) return;
    uint8_t* base = ChunkLoad().base;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = in.U32();
        if (!GameData_InFile(entry, 8)) {
            GameData_RefuseChunk("code entry %u at offset %u outside the file", i, entry);
            return;
        }
        const uint32_t bytes = LoadU32(base + entry + 4);
        const uint64_t start = uint64_t(entry) + 8;
        if (!GameData_InFile(start, bytes)) {
            GameData_RefuseChunk("bytecode of code entry %u (%u bytes) runs past the end of the file", i, bytes);
            return;
        }
        for (uint64_t at = start; at + 4 <= start + bytes;) {
            uint32_t word = LoadU32(base + at);
            const uint32_t oldTop = word >> 24;
            const uint32_t opcode = kOldOpcodes[oldTop & 0x1F];
            word = (word & ~(0x1Fu << 24)) | opcode << 24;
            if (opcode == 21) word = (word & ~0xFF00u) | ((oldTop - 16) & 0xFF) << 8;
            StoreU32(base + at, word);
            at += 4;
            if (word & (1u << 30)) {
                const uint32_t type = (word >> 16) & 0xF;
                at += (type == 0 || type == 3) ? 8 : (type == 1 || type == 2 || (type >= 4 && type <= 6)) ? 4 : 0;
            }
        }
    }
}

void ReadFirstPassChunk(uint32_t tag, uint8_t* payload, uint32_t length)
{
    switch (tag) {
    case kSTRG:
        GameData_Log(LoaderConsole::Trace, "ID_STRG\n");
        ReadStrings(payload, length);
        break;
    case kCODE: {
        GameData_Log(LoaderConsole::Trace, "Code_Load()\n");
        g_GameData.hasCode = true;
        // A file with bytecode of its own runs it: the linked compiled code was made for
        // another file, and its code indices would name the wrong functions.
        if (g_GameData.compiledFunctionCount > 0 && ReadIdList(payload, length, &g_GameData.codeCount) != nullptr &&
            g_GameData.codeCount > 0) {
            GameData_Log(LoaderConsole::Main, "The game data carries its own code: the compiled code is not used\n");
            *g_GameData.link = CompiledCodeLink{};
            g_GameData.compiledFunctionCount = 0;
        }
        if (g_GameData.compiledFunctionCount > 0) {
            g_GameData.codeCount = uint32_t(g_GameData.compiledFunctionCount);
        } else {
            g_GameData.codeOffsets = ReadIdList(payload, length, &g_GameData.codeCount);
        }
        break;
    }
    case kVARI: {
        GameData_Log(LoaderConsole::Trace, "VARI_Load()\n");
        const char* error = nullptr;
        if (!VARI_Load(payload, length, ChunkLoad().base, ChunkLoad().size, &error) && error != nullptr)
            GameData_RefuseChunk("%s", error);
        g_GameData.variChunk = payload;
        g_GameData.variWords = length / 4;
        break;
    }
    case kGEN7:
    case kGEN8:
    case kGENL:
        // One header per file: a second would register every builtin again.
        if (ChunkLoad().headerSeen) {
            GameData_RefuseChunk("a second header chunk in the file");
            break;
        }
        ChunkLoad().headerSeen = true;
        GameData_Log(LoaderConsole::Trace, "Get Header Information\n");
        Header_ReadFirstPass(payload, length);
        if (GameData_Refused()) break;
        GameData_Log(LoaderConsole::Trace, "InitKRSFunctions\n");
        if (auto registerAll = GameData_BuiltinRegistration()) registerAll();
        break;
    default:
        // EXTN and whatever else a subsystem reads before the window exists.
        if (ChunkReader reader = GameData_FindChunkReader(tag, ChunkPass::First))
            reader(payload, length, ChunkLoad().base);
        break;
    }
}

void ReadSecondPassChunk(uint32_t tag, uint8_t* payload, uint32_t length)
{
    uint8_t* base = ChunkLoad().base;
    switch (tag) {
    case kGEN8: GEN8_Load(payload, length, base); return;
    case kOPTN: Option_Load(payload, length, base); return;
    case kSTRG:
    case kVARI:
    case kEXTN: return;
    case kCODE:
        if (!g_GameHeader.newBytecode) RenumberOldBytecode(payload, length);
        return;
    case kFUNC: FUNC_Load(payload, length, base); return;
    case kGLOB: g_GameData.globCodeIds = ReadIdList(payload, length, &g_GameData.globCount); return;
    case kKVEN: g_GameData.kvenCodeIds = ReadIdList(payload, length, &g_GameData.kvenCount); return;
    case kTPAG: {
        uint32_t count = 0;
        if (ReadIdList(payload, length, &count) != nullptr) {
            g_GameData.tpag = payload;
            g_GameData.tpagLength = length;
        }
        return;
    }
    case kTXTR: TXTR_Load(payload, length, base); return;
    case kFEAT: ReadFeatures(payload, length); return;
    case kNINE: GameData_Log(LoaderConsole::Main, "Nine-slice resource type not handled yet\n"); return;
    default: break;
    }
    if (ChunkReader reader = GameData_FindChunkReader(tag, ChunkPass::Second)) {
        reader(payload, length, base);
        if (tag == ChunkTag("EMBI")) Particles_BindShapeImages();
    } else if (!GameData_IsKnownChunk(tag)) {
        GameData_Log(LoaderConsole::Main, "unknown Chunk %s:%d\n", ChunkName(tag).c_str(), int32_t(tag));
        g_GameData.unknownChunk = true;
    }
}

std::string GameDataFolderOf(const std::string& path)
{
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string ExecutablePath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void ReadDebugInfo(const std::string& gamePath)
{
    const size_t slash = gamePath.find_last_of("/\\");
    const size_t dot = gamePath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    const std::string path = gamePath.substr(0, dot) + ".dvdebug";
    if (!LoadSave_FileExists(path.c_str())) return;
    int size = 0;
    uint8_t* block = LoadSave_ReadBundleFile(path.c_str(), &size);
    if (block == nullptr) return;
    GameDataState& g = g_GameData;
    g.debugData = block;
    g.debugSize = uint32_t(size);
    if (!FormLengthMatches(block, g.debugSize)) return;

    // The debug file is walked with the same checks; a broken one is dropped, not fatal.
    ChunkLoadState saved = ChunkLoad();
    BeginWalk(block, g.debugSize);
    if (ChunksInsideFile(block, g.debugSize)) {
        WalkChunks(block, g.debugSize, [&](uint32_t tag, uint8_t* payload, uint32_t length) {
            GameData_Log(LoaderConsole::Trace, "Process Chunk: %s   %d\n", ChunkName(tag).c_str(), int32_t(length));
            if (length == 0) return;
            ChunkCursor in(payload, length);
            if (tag == ChunkTag("DBGI")) {
                const uint32_t n = in.U32();
                if (!in.Has(n, 4)) return;
                g.dbgiEntries = payload + 4;
                g.dbgiCount = n;
                in.Skip(4 * n);
                const uint32_t m = in.U32();
                if (!in.Has(m, 4)) return;
                g.lineTables = payload + in.Offset();
                g.lineTableCount = m;
            } else if (tag == ChunkTag("SCPT")) {
                in.U32();
                g.scptEntries = payload + 4;
                g.scptCount = in.Remaining() / 4;
            } else if (tag == ChunkTag("INST")) {
                const uint32_t n = in.U32();
                if (!in.Has(n, 4)) return;
                g.instEntries = payload + 4;
                g.instCount = n;
            }
        });
    }
    if (ChunkLoad().refused) {
        g.dbgiEntries = g.lineTables = g.scptEntries = g.instEntries = nullptr;
        g.dbgiCount = g.lineTableCount = g.scptCount = g.instCount = 0;
    }
    ChunkLoad() = saved;
}

} // namespace

// ---- Registration and logging ------------------------------------------------

bool GameData_IsKnownChunk(uint32_t tag)
{
    for (uint32_t known : kKnownChunks)
        if (known == tag) return true;
    return false;
}

// ---- Start-up steps ----------------------------------------------------------

bool RunnerLoadGame(int* exitCode)
{
    GameDataState& g = g_GameData;
    if (exitCode != nullptr) *exitCode = 0;
    std::string gamePath = Runner_GameDataPath();
    GameData_Log(LoaderConsole::Trace, "RunnerLoadGame: %s\n", gamePath.c_str());
    if (g.link == nullptr) {
        g.link = new CompiledCodeLink{};
        Code_LinkCompiledCode(g.link);
        g.compiledFunctionCount = g.link->compiledFunctionCount;
    }

    const bool inlineData = g.link->embeddedGameData != nullptr;
    std::string path;
    if (inlineData) {
        gamePath = ExecutablePath();
        Runner_SetGameDataPath(gamePath);
    } else if (!gamePath.empty()) {
        LoadSave_SetProgramFolder(GameDataFolderOf(gamePath).c_str());
        if (!g.workingFolderKnown) {
            Variable_InitWorkingDirectory();
            LoadSave_SetWorkingFolder(g.workingFolder.c_str());
        }
        char resolved[2048] = "";
        std::error_code error;
        const bool missing = gamePath[0] == '/' && !std::filesystem::exists(gamePath, error);
        if (missing) {
            // Said as it is: the file sandbox would only refuse a name it cannot place.
            GameData_Log(LoaderConsole::Output, "The game file %s does not exist\n", gamePath.c_str());
        } else if (LoadSave_FileExists(gamePath.c_str())) {
            LoadSave_ResolveReadPath(resolved, sizeof resolved, gamePath.c_str());
            g.readFromSaveArea = false;
        } else {
            LoadSave_ResolveWritePath(resolved, sizeof resolved, gamePath.c_str());
            GameData_Log(LoaderConsole::Trace, "not in bundle\n");
            g.readFromSaveArea = true;
        }
        path = resolved;
        GameData_Log(LoaderConsole::Trace, "RunnerLoadGame() - %s\n", path.c_str());
    } else {
        path = g_RunnerOptions.headless ? std::string() : GameData_PickFile();
        if (path.empty()) {
            if (exitCode != nullptr) *exitCode = 1;
            return false;
        }
        gamePath = path;
        Runner_SetGameDataPath(gamePath);
        LoadSave_SetProgramFolder(GameDataFolderOf(path).c_str());
        GameData_Log(LoaderConsole::Trace, "RunnerLoadGame() - %s\n", path.c_str());
    }

    GameData_Log(LoaderConsole::Trace, "DVG Game launching. Game file: %s\n", gamePath.c_str());

    // "options.ini" beside the data file.
    const std::string folder = GameDataFolderOf(gamePath);
    if (gamePath.find_first_of("/\\") != std::string::npos) {
        g.optionsPath = folder + "/options.ini";
        GameData_Log(LoaderConsole::Trace, "Checking if INIFile exists at %s\n", g.optionsPath.c_str());
        if (LoadSave_FileExists(g.optionsPath.c_str())) {
            GameData_Log(LoaderConsole::Trace, "INIFile %s Exists, loading....\n", g.optionsPath.c_str());
            delete g.optionsFile;
            g.optionsFile = new IniFile(g.optionsPath.c_str(), true, true);
        }
    }
    Options_ReadStartupIni(g.optionsFile);

    ReadDebugInfo(gamePath);

    const int64_t start = Timing_Time();
    if (inlineData) {
        // The patches of the load write into the block, so the program's own copy stays as it is.
        if (g.data == nullptr) {
            g.size = g.link->embeddedGameDataSize;
            g.data = static_cast<uint8_t*>(MM_ALLOC_RAW(size_t(g.size) + 1));
            std::memcpy(g.data, g.link->embeddedGameData, g.size);
            g.data[g.size] = 0;
            g.ownsData = true;
        }
    } else if (g.data == nullptr && !path.empty()) {
        int size = 0;
        g.data = g.readFromSaveArea ? LoadSave_ReadSaveFile(gamePath.c_str(), &size)
                                    : LoadSave_ReadBundleFile(gamePath.c_str(), &size);
        g.size = g.data != nullptr ? uint32_t(size) : 0;
        g.ownsData = g.data != nullptr;
        if (g.data != nullptr)
            GameData_Log(LoaderConsole::Trace, "Loaded File %s(%d)\n", path.c_str(), size);
        else
            GameData_Log(LoaderConsole::Output, "FAILED to load File %s\n", path.c_str());
    }
    GameData_Log(LoaderConsole::Output, "Reading File %s took %d ms\n", path.c_str(),
                 int((Timing_Time() - start) / 1000));

    if (g.data == nullptr) {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", gamePath.c_str());
        GameData_ReportError(text);
        if (exitCode != nullptr) *exitCode = 1;
        return false;
    }
    return true;
}

void Code_Load(uint8_t* data, uint32_t size)
{
    GameDataState& g = g_GameData;
    g.data = data;
    g.size = size;
    g.refused = false;
    g.interrupted = false;
    BeginWalk(data, size);
    if (!FormLengthMatches(data, size)) {
        char text[160];
        std::snprintf(text, sizeof text, "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                      int32_t(size), data != nullptr && size >= 8 ? int32_t(LoadU32(data + 4)) : 0);
        GameData_ReportError(text);
        ChunkLoad().refused = true;
        g.refused = true;
        return;
    }
    if (!ChunksInsideFile(data, size)) {
        g.refused = true;
        return;
    }
    WalkChunks(data, size, [](uint32_t tag, uint8_t* payload, uint32_t length) {
        if (length != 0) ReadFirstPassChunk(tag, payload, length);
    });
    g.refused = ChunkLoad().refused;
}

bool LoadGameData()
{
    GameData_Log(LoaderConsole::Trace, "LoadGameData()\n");
    const bool loaded = GameData_ProcessChunks(g_GameData.data, g_GameData.size);
    // A file that cannot start its game ends the run with a failure; a close asked for while
    // loading ends it as any close does.
    if (!loaded && !g_GameData.interrupted) g_ExitCode = 1;
    return loaded;
}

bool GameData_ProcessChunks(uint8_t* data, uint32_t size)
{
    GameDataState& g = g_GameData;
    GameData_Log(LoaderConsole::Trace, "initialise everything! %p, %u\n", static_cast<void*>(data), size);

    for (LoadStep step : {LoadStep::ResetSprites, LoadStep::ResetBackgrounds, LoadStep::ResetPaths,
                          LoadStep::ResetScripts, LoadStep::ResetFonts, LoadStep::ResetTimeLines,
                          LoadStep::ResetObjects, LoadStep::ResetRooms, LoadStep::ResetShaders})
        RunLoadStep(step);
    Options_ResetDefaults();
    RunLoadStep(LoadStep::ResetCameras);

    CompiledCodeLink* link = g.link;
    if (link != nullptr)
        Variable_RegisterLinkNames(link->variableRefs, link->declaredVariableCount, link->variableTableSize);
    RunLoadStep(LoadStep::LoadingGeneration);
    RunLoadStep(LoadStep::CreateGlobalObject);

    if (data == nullptr) {
        // Nothing is loaded: objects made from now on are young again.
        RunLoadStep(LoadStep::NormalGeneration);
        return false;
    }
    g.unknownChunk = false;
    BeginWalk(data, size);
    // A file the first pass refused is not walked again: it cannot start a game.
    bool ok = !g.refused && FormLengthMatches(data, size) && ChunksInsideFile(data, size);
    if (ok) {
        WalkChunks(data, size, [](uint32_t tag, uint8_t* payload, uint32_t length) {
            GameData_Log(LoaderConsole::Trace, "Process Chunk: %s   %u  (%4.2fMB)\n", ChunkName(tag).c_str(), length,
                         double(length) * (1.0 / 1048576.0));
            if (length != 0) ReadSecondPassChunk(tag, payload, length);
        });
        ok = !ChunkLoad().refused && !g.interrupted;
    }
    g.refused = g.refused || !ok;

    // The room-wide camera comes after the room definitions' cameras.
    View_InitRoomCamera();
    RunLoadStep(LoadStep::AfterChunks);
    RunLoadStep(LoadStep::FontShaders);

    if (link != nullptr) {
        const int64_t t0 = Timing_Time();
        Variable_ResolveLinkNames(link->variableRefs, link->variableTableSize);
        const int64_t t1 = Timing_Time();
        const int32_t builtinRefs = CompiledCodeLink_ResolveBuiltins(link);
        const int64_t t2 = Timing_Time();
        CompiledCodeLink_ResolveFunctions(link);
        const int64_t t3 = Timing_Time();
        const int64_t t4 = t3;
        int32_t variableRefs = 0;
        if (link->variableRefs != nullptr)
            while (link->variableRefs[variableRefs] != nullptr) ++variableRefs;
        GameData_Log(LoaderConsole::Output,
                     "DVC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
                     int((t3 - t0) / 1000), int((t1 - t0) / 1000), int((t2 - t1) / 1000), int((t4 - t2) / 1000),
                     link->compiledFunctionCount, builtinRefs, variableRefs);
    }

    RunLoadStep(LoadStep::NormalGeneration);
    return ok && !g.unknownChunk;
}

bool GameData_InitGraphics()
{
    GameData_Log(LoaderConsole::Trace, "GR_D3D_Init()\n");
    uint32_t screenFlags = g_GameHeader.windowFlags;
    if (g_RunnerOptions.inAWindow) screenFlags &= ~1u;
    if (!GR_D3D_Init(Window_Main(), int32_t(g_GameHeader.windowWidth), int32_t(g_GameHeader.windowHeight), screenFlags))
        return false;
    GameData_Log(LoaderConsole::Trace, "Tileset_InitTextures()\n");
    Tileset_InitTextures();
    GameData_Log(LoaderConsole::Trace, "Sprite_InitTextures()\n");
    return true;
}

bool PrepareGame()
{
    struct Step {
        PrepareStep step;
        const char* label;
        const char* failure;
    };
    static const Step kSteps[] = {
        {PrepareStep::Audio, "Audio_Init()\n", nullptr},
        {PrepareStep::Game, "Game_Prepare()\n", nullptr},
        {PrepareStep::Scripts, "Script_Prepare() \n", "Failed to compile the scripts."},
        {PrepareStep::TimeLines, "TimeLine_Prepare() \n", "Failed to compile the actions in the time lines."},
        {PrepareStep::Objects, "Object_Prepare() \n", nullptr},
        {PrepareStep::Rooms, "Room_Prepare() \n", nullptr},
        {PrepareStep::Sequences, nullptr, "Failed to prepare Sequences"},
        {PrepareStep::RenderState, nullptr, nullptr},
    };
    for (const Step& s : kSteps) {
        if (s.label != nullptr) GameData_Log(LoaderConsole::Output, "%s", s.label);
        auto run = GameData_FindPrepareStep(s.step);
        if (run != nullptr && !run() && s.failure != nullptr) {
            GameData_ReportError(s.failure);
            return false;
        }
    }
    GameData_Log(LoaderConsole::Output, "Finished PrepareGame() \n");
    return true;
}

void GameData_Free()
{
    GameDataState& g = g_GameData;
    // Sprites, pages and named images use the file in place.
    Sprite_FreeAll();
    Texture_UnloadDataPages();
    NamedImages_Free();
    View_ReleaseRoomCamera(); // made by the load with the file's rooms
    // Code records that outlive the image must not lend its handler tables to
    // the next image loaded at the same address.
    if (g.data != nullptr) VMHandlerTableCache_ForgetRange(g.data, g.data + g.size);
    if (g.ownsData) LoadSave_FreeBlock(g.data);
    LoadSave_FreeBlock(g.debugData);
    delete g.optionsFile;
    delete g.link;
    g = GameDataState{};
    ChunkLoad() = ChunkLoadState{};
}

std::string GameData_PickFile()
{
    // No file dialog is available to the loader here: the game must be named on the command line.
    return std::string();
}

// ---- The loader's own chunk readers -----------------------------------------

bool FUNC_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    ChunkCursor in(payload, length);
    const bool newLayout = g_GameHeader.newBytecode;
    uint32_t count;
    if (newLayout) {
        count = in.U32();
        if (!in.Has(count, 12)) return false;
    } else {
        count = length / 12;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = in.String();
        const uint32_t occurrences = in.U32();
        const uint32_t firstAt = in.U32();
        if (!in.Ok() || GameData_Refused()) return false;
        int32_t id = -1;
        if (name == nullptr || !Function_Find(name, &id)) {
            GameData_RefuseChunk("Error on load\nUnable to find function %s", name != nullptr ? name : "");
            return false;
        }
        // Every occurrence is a word of its own further on in the file, so a chain holds at
        // most as many occurrences as the file has words, and each step must move past the
        // word it patched: a count or a distance from the file can never loop for ever.
        if (occurrences > GameData_Size() / 4) {
            GameData_RefuseChunk("function %s: %u occurrences cannot fit in the file (%u bytes)", name, occurrences,
                                 GameData_Size());
            return false;
        }
        uint64_t at = firstAt;
        for (uint32_t k = 0; k < occurrences; ++k) {
            const uint64_t word = newLayout ? at : at + 4;
            if (!GameData_InFile(word, 4) || (newLayout && at < 4)) {
                GameData_RefuseChunk("function %s: occurrence %u at offset %llu outside the file", name, k,
                                     (unsigned long long)at);
                return false;
            }
            const uint32_t distance = LoadU32(base + word);
            if (k + 1 < occurrences && distance < 4) {
                GameData_RefuseChunk("function %s: occurrence %u at offset %llu does not move forward (distance %u)",
                                     name, k, (unsigned long long)at, distance);
                return false;
            }
            uint32_t patched = uint32_t(id);
            if (newLayout && (uint32_t(base[at - 4]) | uint32_t(base[at - 3]) << 8) == 0xFFF5) patched |= 0x5000000;
            StoreU32(base + word, patched);
            at += distance;
        }
    }
    return true;
}

bool TXTR_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    // A record: flags, mip levels, data size, width, height, page in its group, image offset.
    constexpr uint32_t kRecordBytes = 28;
    ChunkCursor in(payload, length);
    const uint32_t count = in.U32();
    if (!in.Has(count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = in.U32();
        if (!GameData_InFile(entry, kRecordBytes)) {
            GameData_RefuseChunk("texture entry %u at offset %u outside the file", i, entry);
            return false;
        }
        const uint32_t bytes = LoadU32(base + entry + 8), image = LoadU32(base + entry + 24);
        if (image != 0 && !GameData_InFile(image, bytes)) {
            GameData_RefuseChunk("texture %u: image of %u bytes at offset %u outside the file", i, bytes, image);
            return false;
        }
    }
    // Pages of an earlier file point into its image.
    Texture_UnloadDataPages();
    g_GameData.textureIds.assign(count, -1);
    in.Seek(4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = base + in.U32();
        const uint32_t flags = LoadU32(record), mips = LoadU32(record + 4), bytes = LoadU32(record + 8);
        const int32_t width = int16_t(LoadU32(record + 12)), height = int16_t(LoadU32(record + 16));
        const uint32_t image = LoadU32(record + 24);
        const int32_t id = GR_Texture_CreateEntry(image != 0 ? base + image : nullptr, bytes, flags & 1);
        TextureTableEntry* e = GR_Texture_GetEntry(id);
        e->sourceIndex = int32_t(i);
        e->groupPageIndex = int32_t(LoadU32(record + 20));
        e->mipLevels = int32_t(mips);
        if (e->texture == nullptr) {
            e->width = e->textureWidth = width;
            e->height = e->textureHeight = height;
            e->texelWidth = width > 0 ? 1.0f / float(width) : 1.0f;
            e->texelHeight = height > 0 ? 1.0f / float(height) : 1.0f;
        } else if (mips != 0) {
            e->texture->flags |= kTexMipsAllowed;
            e->texture->mipCount = int32_t(mips);
        }
        g_GameData.textureIds[i] = id;
    }

    // Texture-page entries name their page by TXTR index; from here on by texture id.
    if (g_GameData.tpag != nullptr) {
        ChunkCursor pages(g_GameData.tpag, g_GameData.tpagLength);
        const uint32_t n = pages.U32();
        for (uint32_t i = 0; i < n && pages.Ok(); ++i) {
            const uint32_t entry = pages.U32();
            if (!GameData_InFile(uint64_t(entry) + 20, 2)) {
                GameData_RefuseChunk("texture page %u at offset %u outside the file", i, entry);
                return false;
            }
            const int16_t index = int16_t(base[entry + 20] | base[entry + 21] << 8);
            if (index < 0 || uint32_t(index) >= count) {
                GameData_Log(LoaderConsole::Main, "what!!!!\n");
                continue;
            }
            const uint32_t id = uint32_t(g_GameData.textureIds[size_t(index)]);
            base[entry + 20] = uint8_t(id);
            base[entry + 21] = uint8_t(id >> 8);
        }
    }
    Texture_SetChunkMap(g_GameData.textureIds.data(), int32_t(count));
    TextureGroups_MapPages();
    TextureGroups_TagPages();
    return true;
}
