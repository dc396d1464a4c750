#include "script/resource_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/dval_assets.h"
#include "builtin_call.h"
#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "instances/instance.h"
#include "instances/paths.h"
#include "instances/timelines.h"
#include "rooms/particles.h"
#include "render/shaders.h"
#include "rooms/backgrounds.h"
#include "rooms/room.h"
#include "script/assets.h"
#include "script/calls.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object_table.h"
#include "script/script.h"
#include "script/vm_exec.h"
#include "sequences/sequence_assets.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace {

// What the last recorded call saw.
struct Seen {
    int32_t argc = -1;
    std::vector<std::string> args;
    int32_t newDepth = -1;
    int32_t currentArgCount = -1;
};
Seen g_Seen;

void ResourceRecord(int32_t argc, RValue* const* argv)
{
    g_Seen = Seen{argc, {}, g_NewDepth, g_VMArgumentCount};
    for (int32_t i = 0; i < argc; ++i) g_Seen.args.push_back(TestText(*argv[i]));
}

void RecordingBuiltin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<RValue*> argv;
    for (int32_t i = 0; i < argc; ++i) argv.push_back(&args[i]);
    ResourceRecord(argc, argv.data());
    RValue_Free(&result);
    RValue_InitReal(&result, 7);
}

RValue* RecordingScript(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    ResourceRecord(argc, argv);
    RValue_Free(result);
    RValue_InitStringCopy(result, "done");
    return result;
}

void RegisterTestBuiltins()
{
    Function_Add("resource_test_record", RecordingBuiltin, -1, false);
    Function_Add("@@resource_test@@", RecordingBuiltin, 0, false);
}

TestOwned ResourceCall(const char* name, const std::vector<TestOwned>& args)
{
    return TestCallBuiltin(Resource_RegisterBuiltins, name, args);
}

// The id of a recording builtin, registered again after another suite emptied the registry.
int32_t RecordingBuiltinId(const char* name)
{
    TestBuiltins_Native(RegisterTestBuiltins, name);
    return Function_FindBuiltin(name);
}

TestOwned Ref(int32_t type, int32_t index)
{
    TestOwned o;
    RValue_InitRef(&o.v, type, uint32_t(index));
    return o;
}

std::string Shown(const TestOwned& v)
{
    if (v.v.Kind() != VALUE_REF) return TestText(v.v);
    return std::to_string(RefPayload_Type(v.v.bits) - REFTYPE_ASSET_BASE) + ":" +
           std::to_string(RefPayload_Index(v.v.bits));
}

CScript g_MoveScript;
CSprite g_SharedSprite, g_OtherSprite;
CSprite* g_Sprites[3] = {&g_SharedSprite, nullptr, &g_OtherSprite};
char g_FireName[] = "ps_fire";
CParticleSystemAsset g_Fire = [] {
    CParticleSystemAsset a;
    a.name = g_FireName;
    a.index = 7;
    return a;
}();

// One asset of every kind, with some names shared between kinds.
class Assets : public ::testing::Test {
protected:
    void SetUp() override
    {
        static CObjectDef shared("shared", 900), internal("__DVInternalObject__x", 901);
        if (!g_ObjectTable) ObjectTable_Create();
        if (!ObjectTable_Find(g_ObjectTable, 900)) ObjectTable_Insert(g_ObjectTable, 900, &shared);
        if (!ObjectTable_Find(g_ObjectTable, 901)) ObjectTable_Insert(g_ObjectTable, 901, &internal);
        g_SharedSprite.name = "shared";
        g_OtherSprite.name = "spr_only";
        g_SpriteItems = g_Sprites;
        g_SpriteCount = 3;
        AudioAssetInfo sound;
        sound.name = "snd_tile";
        int32_t slot = -1;
        DVAL_AddAsset(&sound, &slot);
        Audio_Init();
        Background_Add("snd_tile", new CBackground());
        Background_Add("ts_only", new CBackground());
        g_PathAssets.Add("pth");
        Font_Add(new CFontKV(), "fnt");
        g_TimeLineAssets.Add("tl");
        g_RoomDefinitions.assign(1, RoomDefinition{});
        g_RoomDefinitions[0].name = "rm_start";
        g_ShaderAssets.Add("sh");
        SequenceManager::CreateSequence()->name = MemoryManager::StrDup("seq");
        AnimCurvePool::Create()->name = MemoryManager::StrDup("curve");
        g_ParticleSystemAssets = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &g_Fire};
        Script_FreeTable();
        g_MoveScript.name = "krs_Script_scr_move";
        g_MoveScript.function = RecordingScript;
        scriptId = FUNCTION_ID_SCRIPT_BASE + Script_Add(&g_MoveScript);
        ScriptTest_ThrowErrors();
    }
    void TearDown() override
    {
        g_SpriteItems = nullptr;
        g_SpriteCount = 0;
        Audio_Quit();
        Background_Clear();
        for (NamedAssets* table : {&g_PathAssets, &g_TimeLineAssets, &g_ShaderAssets}) table->Clear();
        SequenceManager::Shutdown();
        Font_Init();
        g_RoomDefinitions.clear();
        g_ParticleSystemAssets.clear();
        Script_FreeTable();
    }
    int32_t scriptId = -1;
};

TEST_F(Assets, NamesResolveInKindOrder)
{
    const int32_t builtin = RecordingBuiltinId("resource_test_record");
    ASSERT_GE(builtin, 0);
    RecordingBuiltinId("@@resource_test@@");
    const struct {
        const char* name;
        std::string found;
    } cases[] = {
        {"shared", "0:900"}, // an object beats a sprite of the same name
        {"spr_only", "1:2"},
        {"snd_tile", "2:0"}, // a sound beats a tile set
        {"ts_only", "13:1"},
        {"pth", "4:0"},
        {"fnt", "6:0"},
        {"tl", "7:0"},
        {"scr_move", "5:" + std::to_string(scriptId)},
        {"resource_test_record", "5:" + std::to_string(builtin)},
        {"@@resource_test@@", "-1"}, // never matched as a builtin
        {"rm_start", "3:0"},
        {"sh", "8:0"},
        {"seq", "9:0"},
        {"curve", "10:0"},
        {"ps_fire", "11:7"},
        {"nothing", "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(ResourceCall("asset_get_index", {TestStr(c.name)})), c.found) << c.name;
        const std::string kind = c.found == "-1" ? "-1" : c.found.substr(0, c.found.find(':'));
        EXPECT_EQ(TestText(ResourceCall("asset_get_type", {TestStr(c.name)}).v), kind) << c.name;
    }
    int32_t kind = 42;
    EXPECT_EQ(Asset_FindIndexByName("nothing", &kind), -1);
    EXPECT_EQ(kind, 42);
}

TEST_F(Assets, ReferenceArgumentsGiveTheirIndexOrKind)
{
    EXPECT_EQ(TestText(ResourceCall("asset_get_index", {Ref(REFTYPE_SPRITE, 3)}).v), "3");
    EXPECT_EQ(TestText(ResourceCall("asset_get_index", {Ref(REFTYPE_INSTANCE, 100001)}).v), "-1");
    EXPECT_EQ(TestText(ResourceCall("asset_get_type", {Ref(REFTYPE_TILESET, 0)}).v), "13");
    EXPECT_EQ(TestText(ResourceCall("asset_get_type", {Ref(REFTYPE_DS_MAP, 0)}).v), "-1");

    int32_t kind = -1;
    const TestOwned sprite = Ref(REFTYPE_SPRITE, 3);
    EXPECT_EQ(RValue_GetAssetRef(&sprite.v, &kind), int64_t(RefPayload_Make(REFTYPE_SPRITE, 3)));
    EXPECT_EQ(kind, ASSET_SPRITE);
    const TestOwned instance = Ref(REFTYPE_INSTANCE, 100001);
    EXPECT_EQ(RValue_GetAssetRef(&instance.v, &kind), -1);
    const TestOwned number = TestNum(3);
    EXPECT_EQ(RValue_GetAssetRef(&number.v, &kind), -1);
}

TEST_F(Assets, IdsListEveryExistingAssetOfTheKind)
{
    auto ids = [](int32_t kind) {
        std::vector<std::string> out;
        const TestOwned array = ResourceCall("asset_get_ids", {TestNum(kind)});
        EXPECT_EQ(array.v.Kind(), VALUE_ARRAY);
        for (int32_t i = 0; array.v.arr && i < array.v.arr->length; ++i) {
            const RValue& e = array.v.arr->elements[i];
            out.push_back(std::to_string(RefPayload_Type(e.bits) - REFTYPE_ASSET_BASE) + ":" +
                          std::to_string(RefPayload_Index(e.bits)));
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(ASSET_SPRITE), (V{"1:0", "1:2"})); // the empty slot is skipped
    EXPECT_EQ(ids(ASSET_TILESET), (V{"13:0", "13:1"}));
    EXPECT_EQ(ids(ASSET_SCRIPT), (V{"5:" + std::to_string(scriptId)}));
    EXPECT_EQ(ids(ASSET_PARTICLE_SYSTEM), (V{"11:7"}));
    EXPECT_EQ(ids(ASSET_TILEMAP), V{});
    EXPECT_EQ(ids(99), V{});
    const V objects = ids(ASSET_OBJECT);
    EXPECT_NE(std::find(objects.begin(), objects.end(), "0:900"), objects.end());
    EXPECT_EQ(std::find(objects.begin(), objects.end(), "0:901"), objects.end()); // internal
}

TEST_F(Assets, NamesOfAssetsAndKinds)
{
    const int32_t builtin = RecordingBuiltinId("resource_test_record");
    const struct {
        int32_t index, kind;
        const char* name; // null: none
    } cases[] = {
        {900, ASSET_OBJECT, "shared"},
        {5, ASSET_OBJECT, nullptr},
        {-1, ASSET_SPRITE, nullptr},
        {1, ASSET_SPRITE, nullptr},
        {2, ASSET_SPRITE, "spr_only"},
        {0, ASSET_TIMELINE, "tl"},
        {3, ASSET_TIMELINE, nullptr},
        {0, ASSET_ROOM, "rm_start"},
        {scriptId, ASSET_SCRIPT, "scr_move"},
        {scriptId + 1, ASSET_SCRIPT, nullptr},
        {builtin, ASSET_SCRIPT, "resource_test_record"},
        {7, ASSET_PARTICLE_SYSTEM, "ps_fire"},
        {1, ASSET_PARTICLE_SYSTEM, nullptr},
        {0, ASSET_TILEMAP, nullptr},
    };
    for (const auto& c : cases) {
        const char* name = Asset_GetName(c.index, c.kind);
        EXPECT_EQ(name ? std::string(name) : "(null)", c.name ? c.name : "(null)") << c.index << " " << c.kind;
    }
    EXPECT_STREQ(AssetKind_GetName(ASSET_OBJECT), "object");
    EXPECT_STREQ(AssetKind_GetName(ASSET_ANIMCURVE), "animation curve");
    EXPECT_STREQ(AssetKind_GetName(ASSET_TILESET), "tile set");
    EXPECT_STREQ(AssetKind_GetName(ASSET_TILEMAP), "unknown");
    EXPECT_STREQ(AssetKind_GetName(-1), "unknown");
}

TEST(AssetArguments, StringListsTakeStringsOnly)
{
    CapturedStdOut out;
    int32_t count = -1;
    const TestOwned one = TestStr("enemy");
    const char** list = Arg_GetStringList(&one.v, 0, "asset_add_tags", &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(list[0], "enemy");
    MM_FREE(list);

    const TestOwned mixed = TestArrayOf({TestStr("a"), TestNum(1), TestStr("b")});
    list = Arg_GetStringList(&mixed.v, 0, "asset_add_tags", &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0], "a");
    EXPECT_STREQ(list[1], "b");
    MM_FREE(list);

    const TestOwned args[] = {TestNum(0), TestArrayOf({})};
    EXPECT_EQ(Arg_GetStringList(&args[0].v, 0, "tag_get_assets", &count), nullptr);
    EXPECT_EQ(Arg_GetStringList(&args[1].v, 0, "tag_get_assets", &count), nullptr);
    EXPECT_EQ(out.Text(), "tag_get_assets: parameter 1 should be string or array of strings\n"
                          "tag_get_assets: array parameter 1 invalid\n");
}

TEST(AssetArguments, TextureArgumentsAreIndicesOrHandedOutPageEntries)
{
    TexturePageEntry entry{};
    entry.texture = 12;
    RValue pointer;
    pointer.ptr = &entry;
    pointer.flags = 0;
    pointer.kind = VALUE_PTR;
    EXPECT_EQ(Texture_ArgToId(nullptr), -1);
    const TestOwned minusOne = TestNum(-1), zero = TestNum(0);
    EXPECT_EQ(Texture_ArgToId(&minusOne.v), -1);
    EXPECT_EQ(Texture_ArgToId(&zero.v), 0);
    // An address the engine never handed out is not read through: no texture.
    EXPECT_EQ(Texture_ArgToId(&pointer), -1);
}

// ---- script builtins ----------------------------------------------------------

TEST_F(Assets, ScriptNames)
{
    const int32_t builtin = RecordingBuiltinId("resource_test_record");
    const struct {
        TestOwned function;
        const char* name;
    } cases[] = {
        {TestNum(-1), "<undefined>"},           {Ref(REFTYPE_SCRIPT, builtin), "resource_test_record"},
        {TestNum(99999), "<unknown>"},          {TestNum(scriptId), "scr_move"},
        {TestNum(scriptId + 5), "<undefined>"},
    };
    for (const auto& c : cases) EXPECT_EQ(TestText(ResourceCall("script_get_name", {c.function}).v), c.name);

    // A method of a compiled function learns its name from the script table.
    auto* method = new CScriptRef();
    method->compiledFunction = RecordingScript;
    TestOwned value;
    RValue_InitObject(&value.v, method);
    EXPECT_EQ(TestText(ResourceCall("script_get_name", {value}).v), "scr_move");
    EXPECT_STREQ(method->functionName, "scr_move");
    auto* nameless = new CScriptRef();
    TestOwned other;
    RValue_InitObject(&other.v, nameless);
    EXPECT_EQ(ResourceCall("script_get_name", {other}).v.Kind(), VALUE_UNDEFINED);

    EXPECT_EQ(TestText(ResourceCall("script_exists", {TestNum(scriptId)}).v), "1");
    EXPECT_EQ(TestText(ResourceCall("script_exists", {TestNum(0)}).v), "1"); // index 0 of the table
    EXPECT_EQ(TestText(ResourceCall("script_exists", {TestNum(scriptId + 1)}).v), "0");
}

TEST_F(Assets, ScriptExecutePassesTheArgumentsAfterTheFunction)
{
    const int32_t builtin = RecordingBuiltinId("resource_test_record");
    g_NewDepth = 0;

    EXPECT_EQ(TestText(ResourceCall("script_execute", {TestNum(builtin)}).v), "7");
    EXPECT_EQ(g_Seen.argc, 0);

    ResourceCall("script_execute", {Ref(REFTYPE_SCRIPT, builtin), TestNum(1), TestStr("b")});
    EXPECT_EQ(g_Seen.args, (std::vector<std::string>{"1", "b"}));

    // A script runs with the new-depth counter at 1 (a constructor may run) and
    // the arguments as the current ones.
    EXPECT_EQ(TestText(ResourceCall("script_execute", {TestNum(scriptId), TestNum(5)}).v), "done");
    EXPECT_EQ(g_Seen.args, std::vector<std::string>{"5"});
    EXPECT_EQ(g_Seen.newDepth, 1);
    EXPECT_EQ(g_NewDepth, 0);

    auto* method = new CScriptRef();
    method->compiledFunction = RecordingScript;
    TestOwned value;
    RValue_InitObject(&value.v, method);
    ResourceCall("script_execute", {value, TestStr("via method")});
    EXPECT_EQ(g_Seen.args, std::vector<std::string>{"via method"});

    EXPECT_EQ(ScriptTest_RaisedBy([&] { ResourceCall("script_execute", {TestNum(scriptId + 9)}); }),
              "Trying to execute non-existing script.");
}

TEST_F(Assets, ScriptExecuteExtTakesASliceOfTheArray)
{
    const TestOwned five = TestArrayOf({TestNum(0), TestNum(1), TestNum(2), TestNum(3), TestNum(4)});
    using V = std::vector<std::string>;
    const struct {
        std::vector<TestOwned> rest;
        V passed;
    } cases[] = {
        {{}, V{}},
        {{five}, V{"0", "1", "2", "3", "4"}},
        {{five, TestNum(2)}, V{"2", "3", "4"}},
        {{five, TestNum(5)}, V{}},
        {{five, TestNum(1), TestNum(2)}, V{"1", "2"}},
        {{five, TestNum(1), TestNum(9)}, V{"1", "2", "3", "4"}},
        {{five, TestNum(1), TestNum(-3)}, V{}}, // a negative count passes nothing
    };
    for (const auto& c : cases) {
        std::vector<TestOwned> args{TestNum(scriptId)};
        args.insert(args.end(), c.rest.begin(), c.rest.end());
        g_Seen = Seen{};
        EXPECT_EQ(ScriptTest_RaisedBy([&] { ResourceCall("script_execute_ext", args); }), "");
        EXPECT_EQ(g_Seen.args, c.passed) << c.rest.size();
        EXPECT_EQ(g_Seen.currentArgCount, int32_t(c.passed.size()));
    }
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  ResourceCall("script_execute_ext", {TestNum(scriptId), five, TestNum(6)});
              }),
              "array base offset 6 is out of range 0..5");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  ResourceCall("script_execute_ext", {TestNum(scriptId), five, TestNum(-1)});
              }),
              "array base offset -1 is out of range 0..5");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  ResourceCall("script_execute_ext", {TestNum(scriptId), TestNum(3)});
              }),
              "script_execute_ext : argument 2 is not an array");
}

TEST_F(Assets, ScriptExecuteExtReleasesEveryCopyOfALongArgumentList)
{
    const TestOwned text = TestStr("shared text");
    const int32_t before = text.v.str->refCount;
    std::vector<TestOwned> items(200, text);
    const TestOwned many = TestArrayOf(items);
    items.clear();
    const int32_t held = text.v.str->refCount;
    ResourceCall("script_execute_ext", {TestNum(scriptId), many});
    EXPECT_EQ(g_Seen.argc, 200);
    EXPECT_EQ(g_Seen.args.back(), "shared text");
    EXPECT_EQ(text.v.str->refCount, held);
    EXPECT_EQ(held, before + 200);
}

TEST(ResourceTable, ScriptAndAssetBuiltinsInTableOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    Resource_RegisterBuiltins();
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinCount; ++i) names.push_back(g_BuiltinTable[i].name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"script_exists", "script_get_name", "script_execute", "script_execute_ext",
                                        "asset_get_index", "asset_get_type", "asset_get_ids"}));
    Function_FreeTable();
    Function_ClearNames();
}

} // namespace
