// Extension packages written by the tools' EXTN writer and read through the
// loader: the package model, library loading with its search order and failure
// texts, binding (decorations, parameter checks, a function defined twice), the
// calls of every call key, the runner-interface table and the async callbacks,
// start and end functions, and the option queries.
#include "net/extensions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/async_maps.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/http_client.h"
#include "gamedata_writer.h"
#include "gamedata_writer_extensions.h"
#include "host/extension_host.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "net/network.h"
#include "net/steam_functions.h"
#include "platform/dynamic_library.h"
#include "platform/steam.h"
#include "script/array.h"
#include "script/checksum.h"
#include "script/conversions.h"
#include "script/extensions.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/runner_state.h"
#include "script/string.h"
#include "script/value.h"
#include "support/capture_stdout.h"
#include "support/http_loopback.h"

namespace {

namespace fs = std::filesystem;

fs::path& ExtFolder()
{
    static fs::path folder;
    return folder;
}

// Libraries are looked for in the test's folder, as the game's bundle.
bool ExtTestResolve(const char* name, std::string* path)
{
    const fs::path candidate = ExtFolder() / name;
    if (!fs::exists(candidate)) return false;
    *path = candidate.string();
    return true;
}

void ExtNoBuiltins() {}

ExtensionFunctionDesc Fn(const std::string& name, int32_t id, std::vector<int32_t> args, int32_t result = 2)
{
    ExtensionFunctionDesc f;
    f.name = name;
    f.id = id;
    f.arguments = std::move(args);
    f.resultKind = result;
    return f;
}

ExtensionFileDesc File(const std::string& name, std::vector<ExtensionFunctionDesc> functions,
                       const std::string& init = "", const std::string& final = "")
{
    ExtensionFileDesc f;
    f.fileName = name;
    f.initFunction = init;
    f.finalFunction = final;
    f.functions = std::move(functions);
    return f;
}

class Extensions : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        GameData_SetBuiltinRegistration(ExtNoBuiltins);
        ExtensionHost_Install();
        Extension_SetBundleResolver(ExtTestResolve);
        ExtFolder() = fs::temp_directory_path() / ("kv_ext_" + std::to_string(::getpid()));
        fs::create_directories(ExtFolder());
        fs::copy_file(fs::path(KVTEST_EXT_DIR) / "kvtest_ext.so", ExtFolder() / "kvtest_ext.so",
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        Extension_Shutdown(); // as the runner's shut-down: libraries closed
        Extension_SetRunFlags(false, false);
        GameData_SetBuiltinRegistration(nullptr);
        GameData_Free();
        std::error_code ignored;
        fs::remove_all(ExtFolder(), ignored);
    }
    bool Load(const std::vector<ExtensionPackageDesc>& packages)
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        WriteExtensions(w, packages);
        file = w.Build();
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }
    static RValue Call(const char* name, std::vector<RValue> args = {})
    {
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t id = Extension_FindFunction(name);
        EXPECT_GE(id, 0) << name;
        Extension_CallFunction(nullptr, nullptr, id, int32_t(args.size()), args.data(), &result);
        for (RValue& a : args) RValue_FreeIfOwned(&a);
        return result;
    }
    static RValue Num(double v)
    {
        RValue r;
        RValue_InitReal(&r, v);
        return r;
    }
    static RValue Text(const char* t)
    {
        RValue r;
        RValue_InitStringCopy(&r, t);
        return r;
    }
    static std::string TextOf(RValue v)
    {
        std::string out = v.Kind() == VALUE_STRING && RValue_StringText(&v) ? RValue_StringText(&v) : "<not text>";
        RValue_FreeIfOwned(&v);
        return out;
    }
    std::vector<uint8_t> file;
};

// Every call key: up to four arguments each a number or a text, a number or a text result.
struct KeyCase {
    int32_t key;
    std::vector<int32_t> kinds; // 1 text, 2 number (the EXTN kinds)
    bool textResult;
};

std::vector<KeyCase> AllKeys()
{
    std::vector<KeyCase> keys;
    for (int n = 0; n <= 4; ++n)
        for (int bits = 0; bits < (1 << n); ++bits)
            for (int result = 1; result <= 2; ++result) {
                KeyCase k{result, {}, result == 2};
                int32_t scale = 10;
                for (int i = 0; i < n; ++i, scale *= 10) {
                    const bool text = (bits >> i) & 1;
                    k.kinds.push_back(text ? 1 : 2);
                    k.key += (text ? 2 : 1) * scale;
                }
                keys.push_back(k);
            }
    return keys;
}

TEST_F(Extensions, EveryCallKeyPassesItsArgumentsInOrderAndReturnsItsResultKind)
{
    const std::vector<KeyCase> keys = AllKeys();
    ASSERT_EQ(keys.size(), 62u);
    ExtensionPackageDesc p;
    p.name = "KvTest";
    ExtensionFileDesc f = File("kvtest_ext.so", {});
    for (size_t i = 0; i < keys.size(); ++i)
        f.functions.push_back(
            Fn("k" + std::to_string(keys[i].key), int32_t(i), keys[i].kinds, keys[i].textResult ? 1 : 2));
    f.functions.push_back(Fn("sum16", 62, std::vector<int32_t>(16, 2)));
    p.files.push_back(f);
    ASSERT_TRUE(Load({p}));

    const char* const texts[] = {"alpha", "bb", "", "delta"};
    for (const KeyCase& k : keys) {
        std::vector<RValue> args;
        double expected = 0.5;
        std::string expectedText;
        for (size_t i = 0; i < k.kinds.size(); ++i) {
            if (k.kinds[i] == 1) {
                args.push_back(Text(texts[i]));
                expected += double(i + 1) * (1000.0 * uint8_t(texts[i][0]) + double(std::strlen(texts[i])));
                expectedText += std::string("s") + texts[i] + "|";
            } else {
                const double v = 1.25 * double(i + 1);
                args.push_back(Num(v));
                expected += double(i + 1) * v;
                char piece[32];
                std::snprintf(piece, sizeof piece, "n%g|", v);
                expectedText += piece;
            }
        }
        const std::string name = "k" + std::to_string(k.key);
        RValue result = Call(name.c_str(), args);
        if (k.textResult) {
            EXPECT_EQ(TextOf(result), expectedText) << name;
        } else {
            ASSERT_EQ(result.Kind(), VALUE_REAL) << name;
            EXPECT_DOUBLE_EQ(result.real, expected) << name;
        }
    }

    std::vector<RValue> numbers;
    double expected = 0;
    for (int i = 0; i < 16; ++i) {
        numbers.push_back(Num(i * 0.5 + 1));
        expected += (i + 1) * (i * 0.5 + 1);
    }
    EXPECT_DOUBLE_EQ(Call("sum16", numbers).real, expected);
}

TEST_F(Extensions, ConversionsWrongCountsNullTextsAndTheNoCallSwitch)
{
    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(File("kvtest_ext.so",
                           {Fn("k121", 0, {1, 2}), Fn("null_text", 1, {}, 1), Fn("k11", 2, {2}), Fn("k21", 3, {1})}));
    ASSERT_TRUE(Load({p}));
    // A text where a number is declared arrives as 0; a number where a text is declared as null.
    EXPECT_DOUBLE_EQ(Call("k11", {Text("9")}).real, 0.5);
    EXPECT_DOUBLE_EQ(Call("k21", {Num(3)}).real, 0.5 - 1.0);
    // An int64 and a bool arrive as doubles.
    RValue wide;
    RValue_InitInt64(&wide, 7);
    EXPECT_DOUBLE_EQ(Call("k11", {wide}).real, 7.5);
    RValue flag;
    RValue_InitBool(&flag, true);
    EXPECT_DOUBLE_EQ(Call("k11", {flag}).real, 1.5);
    // A wrong count calls nothing.
    EXPECT_DOUBLE_EQ(Call("k121", {Text("a"), Num(1), Num(2)}).real, 0);
    // A null text result reads as "".
    EXPECT_EQ(TextOf(Call("null_text")), "");

    // "-ext": every library call gives 0.
    Extension_SetRunFlags(true, false);
    EXPECT_DOUBLE_EQ(Call("k11", {Num(2)}).real, 0);
    EXPECT_EQ(Call("null_text").Kind(), VALUE_REAL);
}

TEST_F(Extensions, LoadFailuresAreReportedWithWhatTheFileLooksLike)
{
    // A text file, a 32-bit PE, and nothing at all.
    std::ofstream(ExtFolder() / "text.so") << "hello there, this is not a library at all; it is only a text file.";
    std::vector<char> pe(0x200, 0);
    pe[0] = 'M', pe[1] = 'Z';
    pe[60] = char(0x80);
    pe[0x80] = 'P', pe[0x81] = 'E';
    pe[0x84] = 0x4C, pe[0x85] = 0x01;
    std::ofstream(ExtFolder() / "x86.so", std::ios::binary).write(pe.data(), long(pe.size()));

    ExtensionPackageDesc p;
    p.name = "Broken";
    p.files.push_back(File("text.so", {Fn("text_fn", 0, {2})}));
    p.files.push_back(File("x86.so", {Fn("x86_fn", 1, {2})}));
    p.files.push_back(File("missing.so", {Fn("missing_fn", 2, {})}));
    CapturedStdOut out;
    ASSERT_TRUE(Load({p}));
    const std::string text = out.Text();
    const std::string textPath = (ExtFolder() / "text.so").string();
    EXPECT_NE(text.find("LoadLibraryW(\"" + textPath + "\") failed with error code 8 (\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"). The file is not a valid DLL (expected a 0x5a4d signature, got 0x6568)."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64)."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("LoadLibraryW(\"missing.so\") failed with error code 2 (\""), std::string::npos) << text;
    EXPECT_NE(text.find("File doesn't exist."), std::string::npos) << text;
    // Their functions keep their ids and give 0.
    EXPECT_DOUBLE_EQ(Call("x86_fn", {Num(4)}).real, 0);
    EXPECT_DOUBLE_EQ(Call("missing_fn").real, 0);
}

TEST_F(Extensions, NamePatternsParameterChecksAndAFunctionDefinedTwice)
{
    // Only "libkvpat.so" exists: "kvpat.so" is found through the patterns.
    fs::copy_file(ExtFolder() / "kvtest_ext.so", ExtFolder() / "libkvpat.so");
    ExtensionPackageDesc p;
    p.name = "Patterns";
    ExtensionFunctionDesc again = Fn("k111_again", 3, {2, 2});
    again.externalName = "k111";
    p.files.push_back(File("kvpat.so", {Fn("k111", 0, {1, 1}), Fn("k11111", 1, {2, 2, 2, 2, 1}),
                                        Fn("seventeen", 2, std::vector<int32_t>(17, 2)), again}));
    CapturedStdOut out;
    ASSERT_TRUE(Load({p}));
    const std::string text = out.Text();
    EXPECT_EQ(text.find("LoadLibraryW"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR :: Extension function k11111 has more than 4 parameters and they are not all numbers\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ERROR :: Extension function seventeen has too many parameters (limit 16) - has 17\n"),
              std::string::npos)
        << text;
    EXPECT_DOUBLE_EQ(Call("k11111", {Num(1), Num(2), Num(3), Num(4), Text("x")}).real, 0);
    // Both declarations bind one record; the second one's argument kinds (numbers) hold.
    int32_t kind0 = 0, dll0 = -1, kind3 = 0, dll3 = -2;
    Extension_GetFunctionKind(0, &kind0, &dll0);
    Extension_GetFunctionKind(3, &kind3, &dll3);
    EXPECT_EQ(dll0, dll3);
    ASSERT_NE(Extension_GetDLLFunction(dll0), nullptr);
    EXPECT_EQ(Extension_GetDLLFunction(dll0)->stringArgs[0], 0);
    EXPECT_DOUBLE_EQ(Call("k111_again", {Num(2), Num(3)}).real, 0.5 + 2 + 6);
}

// A module of the runtime exporting "_name@bytes" (8 a number, 4 a text) and the builtin shape.
double DecoratedFn(double a, const char*, double b) { return a * 100 + b; }
void ShapedFn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignReal(&result, argc * 10 + (argc > 0 ? args[0].real : 0));
}
const DynamicLibraryExport kDecoratedExports[] = {
    {"_decorated@20", reinterpret_cast<void*>(DecoratedFn)},
    {"?shaped_mod@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z", reinterpret_cast<void*>(ShapedFn)},
};

TEST_F(Extensions, DecoratedNamesAndTheBuiltinShapeBindWithTheirKinds)
{
    DynamicLibrary_RegisterModule("kvmodule.so", kDecoratedExports, 2);
    ExtensionPackageDesc p;
    p.name = "Module";
    p.files.push_back(File("kvmodule.so", {Fn("decorated", 0, {2, 1, 2}), Fn("shaped_mod", 1, {2})}));
    p.files.push_back(File("kvtest_ext.so", {Fn("shaped", 2, {2})}));
    ASSERT_TRUE(Load({p}));
    int32_t kind = 0, dll = -1;
    ASSERT_TRUE(Extension_GetFunctionKind(0, &kind, &dll));
    ASSERT_NE(Extension_GetDLLFunction(dll), nullptr);
    EXPECT_EQ(Extension_GetDLLFunction(dll)->callKind, 1);
    EXPECT_DOUBLE_EQ(Call("decorated", {Num(3), Text("t"), Num(4)}).real, 304);
    // The builtin shape takes whatever count it is given.
    EXPECT_DOUBLE_EQ(Call("shaped_mod", {Num(5), Num(6)}).real, 25);
    EXPECT_DOUBLE_EQ(Call("shaped", {Num(5), Num(1), Num(1)}).real, 8); // the shared object's C++ name
}

std::vector<std::pair<int32_t, double>> g_ExtSeen;

void ExtRecordEvent(int32_t subtype)
{
    double value = -1;
    if (const CDS_Map* map = DS_GetMap(AsyncLoadMap)) {
        RValue key;
        RValue_InitStringCopy(&key, "value");
        if (const DsMapEntry* e = map->Find(&key)) value = e->value.real;
        RValue_FreeIfOwned(&key);
    }
    g_ExtSeen.emplace_back(subtype, value);
}

TEST_F(Extensions, TheRunnerInterfaceAndRegisterCallbacksPostEventsWithTheirMaps)
{
    AsyncMaps_Install();
    g_ExtSeen.clear();
    Async_DiscardAll();
    Async_SetDeliveryHooks(ExtRecordEvent, [](int32_t map) { DestroyDsMap(map, false); });

    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(
        File("kvtest_ext.so", {Fn("table_size", 0, {}), Fn("table_post", 1, {2, 2}), Fn("table_next_id", 2, {}),
                               Fn("kv_RegisterCallbacks", 3, {2, 2, 2, 2}), Fn("callbacks_post", 4, {2})}));
    ASSERT_TRUE(Load({p}));
    EXPECT_DOUBLE_EQ(Call("table_size").real, 800);
    EXPECT_EQ(Call("table_next_id").real, Async_PeekRequestId());
    Call("table_post", {Num(69), Num(12)});
    Call("callbacks_post", {Num(70)});
    Async_DispatchEvents();
    ASSERT_EQ(g_ExtSeen.size(), 2u);
    EXPECT_EQ(g_ExtSeen[0], std::make_pair(69, 12.0));
    EXPECT_EQ(g_ExtSeen[1], std::make_pair(70, 42.0));
    Async_SetDeliveryHooks(nullptr, nullptr);
    Async_SetDataHooks(AsyncDataHooks{});
}

TEST_F(Extensions, TheRunnerInterfaceReadsBuffersEncodesAndBuildsStructs)
{
    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(File("kvtest_ext.so",
                           {Fn("table_buffer_content", 0, {2}), Fn("table_base64", 1, {2}), Fn("struct_probe", 2, {}),
                            Fn("struct_keys", 3, {2, 2}), Fn("value_probe", 4, {2, 2, 2})}));
    ASSERT_TRUE(Load({p}));
    // Slot 51: an empty buffer gives true with no block; a freed index gives false; bytes are copied.
    const int32_t empty = Buffer_Create(16, BUFFER_GROW, 1);
    EXPECT_DOUBLE_EQ(Call("table_buffer_content", {Num(empty)}).real, 1000);
    const uint8_t bytes[] = {200, 2, 3};
    Buffer_WriteBlock(empty, bytes, 3);
    EXPECT_DOUBLE_EQ(Call("table_buffer_content", {Num(empty)}).real, 3.2);
    Buffer_Free(empty);
    EXPECT_DOUBLE_EQ(Call("table_buffer_content", {Num(empty)}).real, -1);
    // Slot 65: three bytes need a text of at least 8.
    for (const auto& [size, expected] : {std::pair{3, 0.0}, {4, 0.0}, {7, 0.0}, {8, 1.0}, {16, 1.0}})
        EXPECT_DOUBLE_EQ(Call("table_base64", {Num(size)}).real, expected) << size;
    // Slots 75-80 and 89: 78 and 89 both add a 32-bit integer.
    RValue made = Call("struct_probe");
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    struct Member {
        const char* name;
        RValueKind kind;
        double number;
    };
    for (const Member& m : {Member{"flag", VALUE_BOOL, 1}, Member{"real", VALUE_REAL, 1.5},
                            Member{"int", VALUE_INT32, 5}, Member{"int32", VALUE_INT32, 6}}) {
        const RValue* v = DVObjectBase_FindMemberByName(made.obj, m.name);
        ASSERT_NE(v, nullptr) << m.name;
        EXPECT_EQ(v->Kind(), m.kind) << m.name;
        EXPECT_DOUBLE_EQ(RValue_ToReal(v), m.number) << m.name;
    }
    EXPECT_STREQ(RValue_StringText(DVObjectBase_FindMemberByName(made.obj, "text")), "x");
    // Slots 22, 19, 93 and 29: a text's hash, a hex text as a pointer, a struct argument, a new array.
    RValue asStruct;
    RValue_CopyConstruct(&asStruct, &made);
    RValue probe = Call("value_probe", {Text("abc"), Text("ff"), asStruct});
    ASSERT_EQ(probe.Kind(), VALUE_ARRAY);
    ASSERT_EQ(probe.arr->length, 3);
    EXPECT_DOUBLE_EQ(probe.arr->ElementAt(0)->real, double(CRC32_String("abc")));
    EXPECT_DOUBLE_EQ(probe.arr->ElementAt(1)->real, 255);
    EXPECT_DOUBLE_EQ(probe.arr->ElementAt(2)->real, 1);
    RValue_FreeIfOwned(&probe);
    // Slot 92: room for 2 of 5 names stores 2 and answers 5; room for 8 stores all 5.
    RValue copy;
    RValue_CopyConstruct(&copy, &made);
    EXPECT_DOUBLE_EQ(Call("struct_keys", {copy, Num(2)}).real, 521);
    RValue_CopyConstruct(&copy, &made);
    EXPECT_DOUBLE_EQ(Call("struct_keys", {copy, Num(8)}).real, 551);
    RValue_FreeIfOwned(&made);
}

TEST_F(Extensions, TheAllowListSlotsOpenFoldersToTheSandbox)
{
    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(File("kvtest_ext.so", {Fn("allow_probe", 0, {1, 1, 1})}));
    ASSERT_TRUE(Load({p}));
    const std::string readFolder = (ExtFolder() / "kv_read").string(),
                      writeFolder = (ExtFolder() / "kv_write").string();
    const std::string added = (ExtFolder() / "kv_added").string();
    EXPECT_DOUBLE_EQ(
        Call("allow_probe", {Text(readFolder.c_str()), Text(writeFolder.c_str()), Text(added.c_str())}).real,
        2 + 8 + 16);
}

std::vector<std::pair<int32_t, double>> g_ExtHttpSeen;

TEST_F(Extensions, ALibraryStartsARequestThroughTheTableWithTheIdItRead)
{
    HttpLoopback server;
    AsyncMaps_Install();
    Async_DiscardAll();
    Async_SetReaper(HTTP_ReapFinishedThreads);
    g_ExtHttpSeen.clear();
    Async_SetDeliveryHooks(
        [](int32_t subtype) {
            double marker = -1, id = -1;
            if (const CDS_Map* map = DS_GetMap(AsyncLoadMap)) {
                RValue key;
                RValue_InitStringCopy(&key, "ext_http");
                if (const DsMapEntry* e = map->Find(&key)) marker = e->value.real;
                RValue_FreeIfOwned(&key);
                RValue_InitStringCopy(&key, "id");
                if (const DsMapEntry* e = map->Find(&key)) id = e->value.real;
                RValue_FreeIfOwned(&key);
            }
            if (marker == 1) g_ExtHttpSeen.emplace_back(subtype, marker);
            if (id >= 0) g_ExtHttpSeen.emplace_back(-int32_t(id) - 100, id); // progress maps name the record
        },
        [](int32_t map) { DestroyDsMap(map, false); });
    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(File("kvtest_ext.so", {Fn("table_http_get", 0, {1})}));
    ASSERT_TRUE(Load({p}));
    const double before = Async_PeekRequestId();
    const double id = Call("table_http_get", {Text(server.Url("/text").c_str())}).real;
    EXPECT_EQ(id, before);
    EXPECT_EQ(Async_PeekRequestId(), before + 1);
    bool delivered = false;
    for (int i = 0; i < 400 && !delivered; ++i) {
        Async_DispatchEvents();
        for (const auto& [subtype, marker] : g_ExtHttpSeen) delivered |= subtype == 62 && marker == 1;
        if (!delivered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(delivered);
    HTTP_JoinAll(true);
    Async_SetReaper(nullptr);
    Async_SetDeliveryHooks(nullptr, nullptr);
    Async_SetDataHooks(AsyncDataHooks{});
}

TEST_F(Extensions, StartAndEndFunctionsRunOnceEach)
{
    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(
        File("kvtest_ext.so",
             {Fn("ext_init", 0, {}), Fn("ext_final", 1, {}), Fn("ext_init_count", 2, {}), Fn("ext_final_count", 3, {})},
             "ext_init", "ext_final"));
    ASSERT_TRUE(Load({p}));
    const double inits = Call("ext_init_count").real;
    const double finals = Call("ext_final_count").real;
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_DOUBLE_EQ(Call("ext_init_count").real, inits + 1);
    EXPECT_DOUBLE_EQ(Call("ext_final_count").real, finals);
    EXPECT_TRUE(Extension_Finalize());
    EXPECT_DOUBLE_EQ(Call("ext_final_count").real, finals + 1);
}

TEST_F(Extensions, ThePreGraphicsHookCallsTheFirstFileFoundWithItsArgument)
{
    CapturedStdOut out;
    Extension_RunPreGraphicsInit("absent.so||nothing.so", "PreGraphicsInitialisation", "x");
    EXPECT_NE(out.Text().find("Failed to initialized extension, tried files: absent.so||nothing.so.\n"),
              std::string::npos)
        << out.Text();
    Extension_RunPreGraphicsInit("absent.so|kvtest_ext.so", "PreGraphicsInitialisation", "from-ini");
    ExtensionPackageDesc p;
    p.name = "KvTest";
    p.files.push_back(File("kvtest_ext.so", {Fn("pregraphics_arg", 0, {}, 1)}));
    ASSERT_TRUE(Load({p}));
    EXPECT_EQ(TextOf(Call("pregraphics_arg")), "from-ini");
}

TEST_F(Extensions, AChunkWhoseRecordsLieOutsideTheFileIsRefused)
{
    struct BadCase {
        const char* what;
        std::vector<uint32_t> words;
    };
    for (const BadCase& c : {BadCase{"package outside", {1, 0xFFFFFF00u}}, BadCase{"count past the end", {1000}}}) {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        ChunkWriter& extn = w.Chunk("EXTN");
        for (uint32_t word : c.words) extn.U32(word);
        file = w.Build();
        Code_Load(file.data(), uint32_t(file.size()));
        EXPECT_FALSE(GameData_ProcessChunks(file.data(), uint32_t(file.size()))) << c.what;
        GameData_Free();
    }
}

TEST_F(Extensions, PackagesAndOptionsAnswerTheQueries)
{
    ExtensionPackageDesc first;
    first.name = "Opts";
    first.version = "2.5.1";
    first.options = {{"flagLower", "true", 0}, {"flagExact", "True", 0}, {"ratio", "3.5", 1}, {"label", "hi", 2}};
    ExtensionPackageDesc gap;
    gap.empty = true;
    gap.name = "Gap";
    ExtensionPackageDesc second;
    second.name = "Opts";
    second.version = "9";
    ASSERT_TRUE(Load({first, gap, second}));
    EXPECT_EQ(Extension_PackageCount(), 3);
    EXPECT_EQ(Extension_FindPackage("Opts"), 0);
    EXPECT_EQ(Extension_FindPackage("Gap"), -1);
    EXPECT_EQ(Extension_GetPackage(1), nullptr);

    RValue v;
    RValue_InitUndefined(&v);
    Extension_GetVersion(0, &v);
    EXPECT_EQ(TextOf(v), "2.5.1");
    struct OptionCase {
        const char* name;
        RValueKind kind;
        double number;
    };
    for (const OptionCase& c : {OptionCase{"flagLower", VALUE_BOOL, 0}, OptionCase{"flagExact", VALUE_BOOL, 1},
                                OptionCase{"ratio", VALUE_REAL, 3.5}, OptionCase{"absent", VALUE_UNDEFINED, 0}}) {
        RValue_InitUndefined(&v);
        Extension_GetOptionValue(0, c.name, &v);
        EXPECT_EQ(v.Kind(), c.kind) << c.name;
        if (c.kind != VALUE_UNDEFINED) {
            EXPECT_DOUBLE_EQ(RValue_ToReal(&v), c.number) << c.name;
        }
    }
    RValue_InitUndefined(&v);
    Extension_GetOptionValue(0, "label", &v);
    EXPECT_EQ(TextOf(v), "hi");
    RValue_InitUndefined(&v);
    Extension_GetOptionCount(0, &v);
    EXPECT_DOUBLE_EQ(v.real, 4);
    Extension_GetOptionCount(-1, &v);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
}

TEST_F(Extensions, TheSteamFunctionsResolveThroughTheDeclaredPackage)
{
    ExtensionPackageDesc steam;
    steam.name = "Steamworks";
    steam.files.push_back(
        File(kSteamworksLibrary, {Fn("steam_initialised", 0, {}), Fn("steam_current_game_language", 1, {}, 1)}));
    ASSERT_TRUE(Load({steam}));
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("steam_initialised", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE);
    RValue running = Call("steam_initialised");
    EXPECT_FALSE(RValue_ToBool(&running));
    Steam_SetRunning(true, "german");
    running = Call("steam_initialised");
    EXPECT_TRUE(RValue_ToBool(&running));
    EXPECT_EQ(TextOf(Call("steam_current_game_language")), "german");
    Steam_SetRunning(false);
}

} // namespace
