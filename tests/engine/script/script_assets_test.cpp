// Script assets and code objects loaded from a written game-data file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "script/chunk_reader.h"
#include "host/gamedata.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/script.h"
#include "script/bytecode.h"
#include "script/vm_exec.h"
#include "script/vm_stack.h"
#include "script/value.h"
#include "support/script_runtime.h"

namespace {

using ScriptAssetsAsm = BytecodeAssembler;

std::vector<double> g_recorded;

void RecordBuiltin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, 0);
    if (argc > 0) g_recorded.push_back(args[0].real);
}

int32_t RecordId()
{
    static const int32_t id = [] {
        Function_Add("script_assets_record", RecordBuiltin, 1, false);
        int32_t found = -1;
        Function_Find("script_assets_record", &found);
        return found;
    }();
    return id;
}

// Stands in for the call instruction: hands the first argument to the recorder.
uint8_t* RecordingCall(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*)
{
    const int32_t argc = Instr::Value16(word);
    auto* args = reinterpret_cast<RValue*>(sp);
    if (argc > 0) g_recorded.push_back(args[0].real);
    for (int32_t i = 0; i < argc; ++i) RValue_FreeIfOwned(&args[i]);
    sp += 16 * argc - 16;
    RValue_InitReal(reinterpret_cast<RValue*>(sp), 0);
    return sp;
}

// Code that hands `mark` to the recording builtin.
CodeEntryDesc Recorder(const std::string& name, int16_t mark)
{
    ScriptAssetsAsm a;
    a.PushImmediate(mark).Conv(BT_INT, BT_VARIABLE).Call(RecordId(), 1).PopZ(BT_VARIABLE).Exit();
    return a.Entry(name);
}

struct ScriptDesc {
    std::string name; // "" for an empty slot
    uint32_t codeIndex = 0;
};

void WriteScripts(GameDataWriter& w, const std::vector<ScriptDesc>& scripts)
{
    ChunkWriter& c = w.Chunk("SCPT");
    c.U32(uint32_t(scripts.size()));
    const uint32_t table = c.Size();
    c.Zeros(4 * scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].name.empty()) continue;
        const uint32_t at = c.Size();
        c.String(scripts[i].name).U32(scripts[i].codeIndex);
        c.RefAt(uint32_t(table + 4 * i), c.At(at));
    }
}

class ScriptAssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        GameData_SetLogSink([](LoaderConsole, const char*) {});
        g_recorded.clear();
        savedCall = g_VMOpcodeTable[OP_CALL];
        g_VMOpcodeTable[OP_CALL] = RecordingCall;
    }
    void TearDown() override
    {
        g_VMOpcodeTable[OP_CALL] = savedCall;
        Script_FreeTable();
        Code_FreeTable();
        GameData_SetLogSink(nullptr);
        GameData_Free();
    }
    bool Load(std::vector<uint8_t> bytes)
    {
        file = std::move(bytes);
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }
    // Four code entries, scripts over three of them with an empty slot, and
    // two global scripts listed out of index order.
    std::vector<uint8_t> Fixture(uint8_t version = 17)
    {
        GameDataWriter w;
        HeaderDesc header;
        header.version = version;
        WriteHeader(w, header);
        WriteCode(w,
                  {Recorder("krs_Script_walk", 1), Recorder("jump", 2), Recorder("glob_a", 3), Recorder("glob_b", 4)},
                  version >= 15);
        WriteScripts(w, {{"krs_Script_walk", 0}, {"", 0}, {"jump", 1}, {"walk", 0x80000001u}});
        WriteIdList(w, "GLOB", {3, 2});
        return w.Build();
    }
    std::vector<uint8_t> file;
    VMHandler savedCall = nullptr;
};

TEST_F(ScriptAssetsTest, FixtureLoadsAndGlobalScriptsRunInOrder)
{
    ASSERT_TRUE(Load(Fixture()));
    ASSERT_EQ(Script_Count(), 4);
    try {
        ASSERT_TRUE(Script_Prepare());
    } catch (DVKRSException& e) {
        FAIL() << e.Message();
    }
    EXPECT_EQ(g_recorded, (std::vector<double>{4, 3}));
    EXPECT_EQ(Script_GlobalCodeCount(), 2);

    RValue result;
    RValue_InitUndefined(&result);
    g_recorded.clear();
    EXPECT_TRUE(Function_ExecuteById(100002, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(g_recorded, std::vector<double>{2});
    EXPECT_FALSE(Function_ExecuteById(100001, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_TRUE(Script_IsConstructor(Script_Get(3)));
    EXPECT_EQ(Script_Get(3)->code->flags & CODE_FLAG_CONSTRUCTOR, CODE_FLAG_CONSTRUCTOR);
    EXPECT_EQ(Script_FindByCodeIndex(1), Script_Get(2));
}

TEST_F(ScriptAssetsTest, OldLayoutEntriesHaveNoCountsAndFollowTheLength)
{
    ASSERT_TRUE(Load(Fixture(14)));
    CCode jump(1, 0);
    EXPECT_STREQ(jump.name, "jump");
    ASSERT_NE(jump.bytecode, nullptr);
    EXPECT_EQ(jump.bytecode->length, int32_t(4 * Recorder("jump", 2).bytecode.size()));
    const uint8_t* entry = file.data() + LoadU32(g_GameData.codeOffsets + 4);
    EXPECT_EQ(jump.bytecode->code, entry + 8);
    EXPECT_EQ(jump.locals, 0);
    EXPECT_EQ(jump.entryOffset, 0);
}

TEST_F(ScriptAssetsTest, LookupsByNameAndId)
{
    ASSERT_TRUE(Load(Fixture()));
    // Two scripts answer to "walk": the later one wins, with or without the prefix.
    EXPECT_EQ(Script_FindByName("walk"), 100003);
    EXPECT_EQ(Script_FindByName("krs_Script_walk"), 100000);
    EXPECT_EQ(Script_FindByName("jump"), 100002);
    EXPECT_EQ(Script_FindByName("fly"), -1);
    EXPECT_EQ(Script_FindIndexByName("jump"), 2);
    EXPECT_STREQ(Script_GetName(100000), "walk");
    EXPECT_STREQ(Script_GetName(2), "jump");
    EXPECT_STREQ(Script_GetName(100002), "jump");
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(9), "<undefined>");
    EXPECT_FALSE(Script_Exists(100001));
    EXPECT_TRUE(Script_Exists(100003));
    EXPECT_EQ(Script_NameListCount(), 4);
}

TEST_F(ScriptAssetsTest, CodeObjectsOfEntriesAndBeyond)
{
    ASSERT_TRUE(Load(Fixture()));
    const int32_t before = g_CodeListCount;
    {
        CCode jump(1, 0);
        EXPECT_STREQ(jump.name, "jump");
        EXPECT_EQ(jump.kind, 1);
        ASSERT_NE(jump.bytecode, nullptr);
        EXPECT_GT(jump.bytecode->length, 0);
        EXPECT_EQ(g_CodeListHead, &jump);

        CCode beyond(40, 0);
        EXPECT_EQ(beyond.name, nullptr);
        EXPECT_STREQ(beyond.source, "");
        EXPECT_EQ(beyond.bytecode, nullptr);
        RValue result;
        RValue_InitUndefined(&result);
        EXPECT_TRUE(Code_Execute(nullptr, nullptr, &beyond, &result, 0));
        EXPECT_TRUE(g_recorded.empty());
        EXPECT_EQ(g_CodeListCount, before + 2);
    }
    EXPECT_EQ(g_CodeListCount, before);

    EXPECT_EQ(Code_Append(2, 0), 0);
    EXPECT_EQ(Code_TableCapacity(), 4); // the code entry count
    for (int i = 1; i < 5; ++i) Code_Append(-1, 0);
    EXPECT_EQ(Code_TableCapacity(), 6);
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
    EXPECT_EQ(Code_GetByIndex(Code_TableCount()), nullptr);
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    ASSERT_NE(Code_GetByIndex(0), nullptr);
    EXPECT_STREQ(Code_GetByIndex(0)->name, "glob_a");
}

TEST_F(ScriptAssetsTest, ExecuteByIdRestoresArgumentsAndRunsBuiltins)
{
    ASSERT_TRUE(Load(Fixture()));
    RValue outer;
    RValue_InitReal(&outer, 1);
    g_VMArguments = &outer;
    g_VMArgumentCount = 1;
    RValue arg;
    RValue_InitReal(&arg, 42);
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_TRUE(Function_ExecuteById(RecordId(), nullptr, nullptr, 1, &result, &arg));
    EXPECT_EQ(g_recorded, std::vector<double>{42});
    for (int32_t bad : {99999, -1, 100009}) {
        EXPECT_FALSE(Function_ExecuteById(bad, nullptr, nullptr, 1, &result, &arg)) << bad;
        EXPECT_EQ(g_VMArguments, &outer);
        EXPECT_EQ(g_VMArgumentCount, 1);
    }
    g_VMArguments = nullptr;
    g_VMArgumentCount = 0;
}

TEST_F(ScriptAssetsTest, BrokenScriptChunksAreRefused)
{
    struct Case {
        const char* what;
        std::vector<ScriptDesc> scripts;
        uint32_t badRecord; // patched into slot 0 when not 0
    };
    const std::vector<Case> cases = {
        {"code index past the code chunk", {{"walk", 9}}, 0},
        {"record outside the file", {{"walk", 0}}, 0x7FFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteCode(w, {Recorder("walk", 1)}, true);
        if (c.badRecord)
            w.Chunk("SCPT").U32(1).U32(c.badRecord);
        else
            WriteScripts(w, c.scripts);
        EXPECT_FALSE(Load(w.Build()));
        Script_FreeTable();
        GameData_Free();
    }
}

} // namespace
