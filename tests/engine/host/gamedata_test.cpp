#include "host/gamedata.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "data/sandbox.h"
#include "debug/debug_overlay.h"
#include "gamedata_writer.h"
#include "gamedata_writer_vari.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/window.h"
#include "instances/instance_ids.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "rooms/room_order.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/game_state.h"
#include "script/gc.h"
#include "script/variable_names.h"

namespace {

struct LogLine {
    LoaderConsole console;
    std::string text;
};
std::vector<LogLine> g_log;

void GamedataRecord(LoaderConsole console, const char* text) { g_log.push_back({console, text}); }

std::vector<std::string> Lines(const char* prefix)
{
    std::vector<std::string> out;
    for (const LogLine& l : g_log)
        if (l.text.rfind(prefix, 0) == 0) out.push_back(l.text);
    return out;
}

bool Logged(const std::string& part)
{
    for (const LogLine& l : g_log)
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

void NoOpBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Builtins the fake compiled code and FUNC refer to; registered again whenever
// another test emptied the registry.
void RegisterTestBuiltins()
{
    int32_t id = -1;
    if (!Function_Find("loader_test_alpha", &id)) Function_Add("loader_test_alpha", NoOpBuiltin, 0, false);
    if (!Function_Find("loader_test_beta", &id)) Function_Add("loader_test_beta", NoOpBuiltin, 1, false);
}

int32_t FindId(const char* name)
{
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

std::vector<uint32_t> g_soundCalls;
bool SoundReader(uint8_t* payload, uint32_t length, uint8_t*)
{
    g_soundCalls.push_back(length);
    return true;
}

int g_builtinRegistrations = 0;
void CountRegistration() { ++g_builtinRegistrations; }

// Offset of the chunk header with this tag.
size_t ChunkAt(const std::vector<uint8_t>& file, const char (&tag)[5])
{
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + LoadU32(file.data() + at + 4))
        if (LoadU32(file.data() + at) == ChunkTag(tag)) return at;
    return 0;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestBuiltins();
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_log.clear();
        g_soundCalls.clear();
        g_builtinRegistrations = 0;
        GameData_SetLogSink(GamedataRecord);
        GameData_SetBuiltinRegistration(CountRegistration);
        // Tests that run SetUp again per case find their own reader in place.
        const ChunkReader current = GameData_FindChunkReader(ChunkTag("SOND"), ChunkPass::Second);
        if (current != SoundReader) audioReader = current;
        GameData_RegisterChunkReader(ChunkTag("SOND"), ChunkPass::Second, SoundReader);
    }
    void TearDown() override
    {
        // The audio engine's reader again, for the tests that follow.
        GameData_RegisterChunkReader(ChunkTag("SOND"), ChunkPass::Second, audioReader);
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        file.clear();
    }

    // Runs both passes over `bytes`, kept alive in `file`.
    bool Load(std::vector<uint8_t> bytes)
    {
        file = std::move(bytes);
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }

    std::vector<uint8_t> file;
    ChunkReader audioReader = nullptr;
};

} // namespace

TEST_F(LoaderTest, WholeFileLoadsInOrderAndLinks)
{
    GameDataWriter w;
    HeaderDesc header;
    header.projectName = "Marrow";
    header.displayName = "Marrow Keep";
    header.gameId = 77;
    header.lastInstanceId = 100123;
    header.lastTileId = 10000456;
    header.windowWidth = 1280;
    header.windowHeight = 720;
    header.windowFlags = 0x41;
    header.roomOrder = {3, 1, 2};
    header.gameSpeed = 30.0f;
    WriteHeader(w, header);
    OptionsDesc options;
    options.windowColour = 0x203040;
    options.constants = {{"@@VersionMajor", "1"}, {"@@VersionMinor", "2"}, {"colour", "blue"}};
    WriteOptions(w, options);
    const auto code = WriteCode(w, {{"gml_Script_a", {0xAAAAAAAA, 8, 0xBBBBBBBB, 0}, 0, 0}}, true);
    WriteFunctions(
        w,
        {{"loader_test_beta",
          {w.ChunkAt(code[0].chunk).At(code[0].offset + 4), w.ChunkAt(code[0].chunk).At(code[0].offset + 12)}}},
        true);
    WriteIdList(w, "GLOB", {0});
    WriteIdList(w, "KVEN", {});
    WriteFeatures(w, {"tiles", "audio"});
    w.Chunk("SOND").U32(5);
    w.Chunk("SPRT"); // empty: skipped without a reader call
    w.Chunk("NINE").U32(0);

    // A small compiled-code link: two builtin references, one function id record.
    BuiltinRef alpha{"loader_test_alpha", 0}, beta{"loader_test_beta", 0}, missing{"loader_test_none", 0};
    BuiltinRef* builtins[] = {&alpha, &beta, &missing, nullptr};
    VariableRef idRecord{"loader_test_beta", 100000};
    CompiledFunctionEntry functions[] = {{"loader_test_beta", nullptr, &idRecord}};
    VariableRef* variables[] = {nullptr};
    g_GameData.link = new CompiledCodeLink{};
    g_GameData.link->builtinRefs = builtins;
    g_GameData.link->variableRefs = variables;
    g_GameData.link->compiledFunctions = functions;
    g_GameData.link->compiledFunctionCount = 1;

    ASSERT_TRUE(Load(w.Build()));

    // First pass: header, then the builtin registration.
    EXPECT_EQ(g_builtinRegistrations, 1);
    const std::vector<std::string> chunks = Lines("Process Chunk:");
    const std::vector<std::string> expected = {
        "Process Chunk: GEN8   ", "Process Chunk: OPTN   ", "Process Chunk: CODE   ",
        "Process Chunk: FUNC   ", "Process Chunk: GLOB   ", "Process Chunk: KVEN   ",
        "Process Chunk: FEAT   ", "Process Chunk: SOND   ", "Process Chunk: SPRT   0  (0.00MB)\n",
        "Process Chunk: NINE   ", "Process Chunk: STRG   "};
    ASSERT_EQ(chunks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(chunks[i].rfind(expected[i], 0), 0u) << chunks[i];
    EXPECT_EQ(g_soundCalls, std::vector<uint32_t>{4});
    EXPECT_TRUE(Logged("Nine-slice resource type not handled yet\n"));

    EXPECT_EQ(g_GameHeader.projectName, "Marrow");
    EXPECT_EQ(g_GameHeader.displayName, "Marrow Keep");
    EXPECT_EQ(g_GameHeader.gameId, 77u);
    EXPECT_EQ(g_GameHeader.windowWidth, 1280u);
    EXPECT_EQ(g_GameHeader.windowHeight, 720u);
    EXPECT_EQ(g_GameHeader.windowFlags, 0x41u);
    EXPECT_EQ(g_GameHeader.gameSpeed, 30.0);
    EXPECT_EQ(Instance_NextId, 100123);
    EXPECT_EQ(g_TileIdCounter, 10000456);
    EXPECT_EQ(g_RoomOrder, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_STREQ(GetSavePrePend() + std::strlen(GetSavePrePend()) - 7, "Marrow/");

    EXPECT_EQ(g_GameOptions.windowColour, 0xFF203040u);
    EXPECT_EQ(g_GameOptions.version[0], 1);
    EXPECT_EQ(g_GameOptions.version[1], 2);
    ASSERT_EQ(g_GameOptions.constants.size(), 1u);
    EXPECT_EQ(g_GameOptions.constants[0].first, "colour");

    EXPECT_EQ(g_GameData.globCount, 1u);
    EXPECT_EQ(g_GameData.kvenCount, 0u);
    ASSERT_EQ(g_GameData.features.size(), 2u);
    EXPECT_STREQ(g_GameData.features[1], "audio");
    EXPECT_GE(g_GameData.strings.size(), 8u);

    // FUNC patched both occurrences with the function's id.
    const uint32_t word = w.Offset(code[0]);
    const int32_t betaId = FindId("loader_test_beta");
    EXPECT_EQ(LoadU32(file.data() + word + 4), uint32_t(betaId));
    EXPECT_EQ(LoadU32(file.data() + word + 12), uint32_t(betaId));
    EXPECT_EQ(LoadU32(file.data() + word), 0xAAAAAAAAu);

    // The link's names resolved after the chunk walk.
    EXPECT_EQ(alpha.index, FindId("loader_test_alpha"));
    EXPECT_EQ(beta.index, betaId);
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(idRecord.id, betaId);
    EXPECT_TRUE(Logged("DVC lookup took "));
    EXPECT_TRUE(Logged("with 1 userfuncs 3 patched funcs 0 vars\n"));
}

TEST_F(LoaderTest, BrokenFilesAreRefusedWithTheirMessage)
{
    auto good = [] {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        w.Chunk("SOND").U32(1).U32(2);
        return w.Build();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good();
        b.resize(b.size() - 3);
        cases.push_back({"truncated", b, "Error attempting to load wad file with unexpected size"});
    }
    {
        std::vector<uint8_t> b = good();
        b.resize(5);
        cases.push_back({"shorter than FORM", b, "unexpected size 5 szFORM 0"});
    }
    {
        std::vector<uint8_t> b = good();
        StoreU32(b.data() + ChunkAt(b, "SOND") + 4, 0x7FFFFFF0);
        cases.push_back({"chunk past end", b, "Error: game data chunk SOND: length 2147483632"});
    }
    {
        std::vector<uint8_t> b = good();
        b.insert(b.end(), {'A', 'B', 'C'});
        StoreU32(b.data() + 4, uint32_t(b.size() - 8));
        cases.push_back({"cut chunk header", b, "is cut off by the end of the file"});
    }
    {
        std::vector<uint8_t> b = good();
        StoreU32(b.data() + ChunkAt(b, "GEN8") + 8 + 40, uint32_t(b.size() + 100)); // the project name
        cases.push_back({"string outside file", b, "Error: game data chunk GEN8: string offset"});
    }
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        w.Chunk("ZZZZ").U32(1);
        cases.push_back({"unknown chunk", w.Build(), "unknown Chunk ZZZZ:1515870810\n"});
    }
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        w.Chunk("GLOB").U32(1000);
        cases.push_back({"count past payload", w.Build(), "Error: game data chunk GLOB: 1000 entries of 4 bytes"});
    }
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteFunctions(w, {{"no_such_function_anywhere", {{-1, 12}}}}, true);
        cases.push_back({"unknown function", w.Build(), "Unable to find function no_such_function_anywhere"});
    }
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteHeader(w, HeaderDesc{});
        cases.push_back({"two headers", w.Build(), "Error: game data chunk GEN8: a second header chunk in the file"});
    }
    for (Case& c : cases) {
        SetUp();
        EXPECT_FALSE(Load(c.bytes)) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name;
        EXPECT_LE(g_builtinRegistrations, 1) << c.name;
        TearDown();
    }
}

TEST_F(LoaderTest, FunctionChainsAreBoundedByTheFileAndMustMoveForward)
{
    // The builtin with id 0: a chain that patches it into a word of distance 0 never moved.
    const char* first = nullptr;
    Function_GetInfo(0, &first, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    struct Case {
        const char* name;
        const char* function;
        uint32_t count;
        uint32_t distance;
        const char* message;
    };
    const Case cases[] = {
        {"count from the file", first, 0xFFFFFFFFu, 4, "occurrences cannot fit in the file"},
        {"step of 0", first, 2, 0, "occurrence 0 at offset"},
        {"step of 0, other function", "loader_test_beta", 3, 0, "does not move forward (distance 0)"},
        {"step into the patched word", "loader_test_beta", 2, 2, "does not move forward (distance 2)"},
    };
    for (const Case& c : cases) {
        SetUp();
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        const auto code = WriteCode(w, {{"gml_Script_a", {c.distance, 0, 0, 0}, 0, 0}}, true);
        ChunkWriter& func = w.Chunk("FUNC");
        func.U32(1).String(c.function).U32(c.count).Ref(code[0]);
        EXPECT_FALSE(Load(w.Build())) << c.name;
        EXPECT_TRUE(Logged("Error: game data chunk FUNC: function ")) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name;
        TearDown();
    }
}

TEST_F(LoaderTest, ACloseAskedForWhileLoadingStopsTheLoad)
{
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    w.Chunk("SOND").U32(1);
    std::vector<uint8_t> bytes = w.Build();
    file = bytes;
    Code_Load(file.data(), uint32_t(file.size()));
    Window_CreateMain(64, 64); // the window turns Ctrl+C into a close request
    std::raise(SIGINT);
    g_GameData.data = file.data();
    g_GameData.size = uint32_t(file.size());
    g_ExitCode = 0;
    EXPECT_FALSE(LoadGameData());
    EXPECT_TRUE(g_GameData.interrupted);
    EXPECT_TRUE(Logged("Loading interrupted"));
    EXPECT_TRUE(g_soundCalls.empty());
    EXPECT_EQ(g_ExitCode, 0);               // ended as any close ends, not as a refused file
    EXPECT_TRUE(Window_TakeCloseRequest()); // still there for the run to end on
    Window_Destroy(Window_Main());
}

TEST_F(LoaderTest, ARefusedFileSetsExitCodeOne)
{
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    WriteFunctions(w, {{"no_such_function_anywhere", {{-1, 12}}}}, true);
    file = w.Build();
    Code_Load(file.data(), uint32_t(file.size()));
    g_ExitCode = 0;
    EXPECT_FALSE(LoadGameData());
    EXPECT_EQ(g_ExitCode, 1);
    g_ExitCode = 0;
}

TEST_F(LoaderTest, HeaderFieldsByVersion)
{
    struct Case {
        uint8_t version;
        uint32_t width;
        const char* display;
        uint64_t featureMask;
        uint64_t targetMask;
        double speed;
    };
    const Case cases[] = {
        {7, 800, "Made with Kelvrin", ~0ull, 0, 0},  // no window fields; rooms at 44
        {9, 1024, "Made with Kelvrin", ~0ull, 0, 0}, // display name only from 10
        {11, 1024, "Shown", ~0ull, 0x55, 0},         // feature mask all ones below 12
        {14, 1024, "Shown", 0x4, 0x55, 45.0},        // speed after 3 rooms and 40 bytes
    };
    for (const Case& c : cases) {
        SetUp();
        GameDataWriter w;
        HeaderDesc h;
        h.version = c.version;
        h.windowWidth = 1024;
        h.displayName = "Shown";
        h.targetMask = 0x55;
        h.featureMask = 0x4;
        h.roomOrder = {4, 5, 6};
        h.gameSpeed = 45.0f;
        WriteHeader(w, h);
        EXPECT_TRUE(Load(w.Build())) << int(c.version);
        EXPECT_EQ(g_GameHeader.windowWidth, c.width) << int(c.version);
        EXPECT_EQ(g_GameHeader.displayName, c.display) << int(c.version);
        EXPECT_EQ(g_GameHeader.featureMask, c.featureMask) << int(c.version);
        EXPECT_EQ(g_GameHeader.targetMask, c.targetMask) << int(c.version);
        EXPECT_EQ(g_GameHeader.gameSpeed, c.speed) << int(c.version);
        EXPECT_EQ(g_RoomOrder, (std::vector<int32_t>{4, 5, 6})) << int(c.version);
        TearDown();
    }
}

TEST_F(LoaderTest, HeaderQuirks)
{
    // "-inawindow" keeps every flag but full screen.
    g_RunnerOptions.inAWindow = true;
    GameDataWriter w;
    HeaderDesc h;
    h.windowFlags = 0x1000 | 0x40 | 0x1;
    WriteHeader(w, h);
    EXPECT_TRUE(Load(w.Build()));
    EXPECT_EQ(g_GameHeader.windowFlags, 0x1040u);
    EXPECT_TRUE(g_RunnerOptions.steam); // the store bit turns external calls off

    // GEN7 and GENL are read by the first pass but unknown to the second.
    SetUp();
    GameDataWriter old;
    HeaderDesc h7;
    h7.tag = "GENL";
    WriteHeader(old, h7);
    EXPECT_FALSE(Load(old.Build()));
    EXPECT_EQ(g_builtinRegistrations, 1);
    EXPECT_TRUE(Logged("unknown Chunk GENL:"));

    // A zero-length header means no header and no builtins.
    SetUp();
    GameDataWriter none;
    none.Chunk("GEN8");
    EXPECT_TRUE(Load(none.Build()));
    EXPECT_EQ(g_builtinRegistrations, 0);
    EXPECT_FALSE(g_GameHeader.read);
    EXPECT_EQ(g_GameHeader.windowWidth, 800u);
}

TEST_F(LoaderTest, OptionsConstantsAndLayouts)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> constants;
        uint32_t drawColour;
        int32_t sleepMargin;
    };
    const Case cases[] = {
        {{{"@@DrawColour", "0xFF0000FF"}, {"@@SleepMargin", "-4"}}, 0xFF0000FF, -4},
        {{{"@@DrawColour", "255"}, {"@@SleepMargin", "3"}}, 255, 3},
        {{{"@@DrawColour", "010"}}, 8, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        Timing_SetSleepMargin(10);
        g_RunnerOptions.sleepMarginGiven = true; // the chunk still replaces it
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        OptionsDesc o;
        o.constants = c.constants;
        o.flags |= 1ull << 28;
        WriteOptions(w, o);
        EXPECT_TRUE(Load(w.Build()));
        EXPECT_EQ(g_GameOptions.drawColour, c.drawColour);
        EXPECT_EQ(Timing_GetSleepMargin(), c.sleepMargin);
        EXPECT_TRUE(g_GameOptions.constants.empty());
        EXPECT_TRUE(LoadSave_SandboxOff());
        TearDown();
    }
    LoadSave_SetSandboxOff(false);
    Timing_SetSleepMargin(10);

    // Another layout version is not read: the defaults stay.
    SetUp();
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    OptionsDesc other;
    other.layoutVersion = 3;
    other.flags = 0;
    WriteOptions(w, other);
    EXPECT_TRUE(Load(w.Build()));
    EXPECT_TRUE(g_GameOptions.Flag(kOptShowCursor));
    EXPECT_TRUE(g_GameOptions.Flag(kOptArrayCopyOnWrite));
}

TEST_F(LoaderTest, OldBytecodeIsRenumberedOnce)
{
    GameDataWriter w;
    HeaderDesc h;
    h.version = 14;
    WriteHeader(w, h);
    // opcode 1 -> 5; 0x11 (a comparison) -> 21 with kind 0x11 - 16 = 1; an operand of type 3 (8 bytes)
    // is stepped over; 0x1F -> 31.
    const uint32_t withOperand = (1u << 30) | (1u << 24) | (3u << 16);
    const auto code =
        WriteCode(w, {{"old", {0x01000000, 0x11000000, withOperand, 0x01000000, 0x01000000, 0x1F000000}}}, false);
    EXPECT_TRUE(Load(w.Build()));
    const uint8_t* words = file.data() + w.Offset(code[0]);
    EXPECT_EQ(LoadU32(words), 0x05000000u);
    EXPECT_EQ(LoadU32(words + 4), 0x15000100u);
    EXPECT_EQ(LoadU32(words + 8), (1u << 30) | (5u << 24) | (3u << 16));
    EXPECT_EQ(LoadU32(words + 12), 0x01000000u); // operand words untouched
    EXPECT_EQ(LoadU32(words + 16), 0x01000000u);
    EXPECT_EQ(LoadU32(words + 20), 0x1F000000u);
}

TEST_F(LoaderTest, BytecodeOnlyFileKeepsTheVariableNamesItsCodeWasPatchedWith)
{
    // Three instruction/operand pairs: alpha at 0 and 2, beta at 1; gamma is never used.
    for (const uint8_t version : {uint8_t(17), uint8_t(14)}) {
        GameDataWriter w;
        HeaderDesc h;
        h.version = version;
        WriteHeader(w, h);
        const uint32_t instruction = 0x40050000u; // a 4-byte operand follows (kept by the old renumbering)
        const auto code =
            WriteCode(w, {{"vars", {instruction, 0x80000000u, instruction, 0x80000000u, instruction, 0x80000000u}}},
                      version >= 15);
        auto pair = [&](uint32_t n) { return FilePlace{code[0].chunk, code[0].offset + 8 * n}; };
        VariablesDesc vari;
        vari.newFormat = version >= 15;
        vari.declaredCount = 2;
        vari.variables = {{"alpha", -1, -1, {pair(0), pair(2)}}, {"beta", -1, -1, {pair(1)}}, {"gamma", -1, -1, {}}};
        WriteVariables(w, vari);
        // What RunnerLoadGame makes when the program carries no compiled code.
        g_GameData.link = new CompiledCodeLink{};
        ASSERT_TRUE(Load(w.Build())) << int(version);

        const uint8_t* words = file.data() + w.Offset(code[0]);
        const int32_t alpha = int32_t(LoadU32(words + 4) & 0x07FFFFFFu);
        const int32_t beta = int32_t(LoadU32(words + 12) & 0x07FFFFFFu);
        EXPECT_EQ(int32_t(LoadU32(words + 20) & 0x07FFFFFFu), alpha) << int(version);
        ASSERT_GE(alpha, 100000) << int(version);
        ASSERT_GE(beta, 100000) << int(version);
        EXPECT_NE(alpha, beta);
        // Names registered after the load take ids of their own.
        const int32_t later = Variable_FindSlotByName(nullptr, "loader_test_later");
        EXPECT_NE(later, alpha);
        EXPECT_NE(later, beta);
        EXPECT_STREQ(Variable_GetSlotName(nullptr, alpha), "alpha") << int(version);
        EXPECT_STREQ(Variable_GetSlotName(nullptr, beta), "beta") << int(version);
        EXPECT_EQ(Variable_FindSlot(nullptr, "alpha"), alpha);
        EXPECT_EQ(Variable_FindSlot(nullptr, "beta"), beta);
        GameData_Free();
        GameHeader_Reset();
    }
}

TEST_F(LoaderTest, WithoutADataBlockObjectsAreBornYoungAgain)
{
    GameData_RegisterLoadStep(LoadStep::LoadingGeneration, Runtime_BeginGameLoad);
    GameData_RegisterLoadStep(LoadStep::NormalGeneration, Runtime_EndGameLoad);
    EXPECT_FALSE(GameData_ProcessChunks(nullptr, 0));
    EXPECT_EQ(GC_GetAllocationGeneration(), 0);
}
