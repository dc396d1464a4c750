// Secure map files and buffers: the layout, the install key, and what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/buffer_table.h"
#include "script/checksum.h"
#include "data/ds_list_map_builtins.h"
#include "data/ds_map_secure.h"
#include "data/json_ds.h"
#include "data/sandbox.h"
#include "engine/data/ds_fixture.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/temp_sandbox.h"

namespace {

class SecureMaps : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Buffer_DeleteAll();
    }
    void TearDown() override
    {
        Buffer_DeleteAll();
        DsTest::TearDown();
    }
    static void Registrar()
    {
        DsListMap_AddFunctions();
        Json_AddFunctions();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Registrar, name, std::move(args));
    }
    static RValue Str(const char* text) { return TestValue_String(text); }
    static RValue MapRef(int32_t index)
    {
        RValue v;
        RValue_InitRef(&v, REFTYPE_DS_MAP, uint32_t(index));
        return v;
    }
    static int32_t IndexOf(const RValue& handle)
    {
        EXPECT_EQ(handle.Kind(), VALUE_REF);
        EXPECT_EQ(RefPayload_Type(handle.bits), REFTYPE_DS_MAP);
        return RefPayload_Index(handle.bits);
    }
    std::string SavePath(const char* name) const { return box.dataHome + "/proj/" + name; }
    std::string ReadFile(const char* name) const
    {
        std::ifstream in(SavePath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const char* name, const std::string& bytes) const
    {
        std::filesystem::create_directories(box.dataHome + "/proj");
        std::ofstream(SavePath(name), std::ios::binary) << bytes;
    }
    std::string Json(int32_t map) { return TextOf(Call("json_encode", {Num(map)})); }
    static std::string TextOf(RValue v)
    {
        std::string s = RValue_StringText(&v) ? RValue_StringText(&v) : "";
        RValue_FreeIfOwned(&v);
        return s;
    }

    TempSandbox box{"bundle", "proj"};
};

TEST_F(SecureMaps, EmptyMapFileIsTagThenBase64AndLoadsBack)
{
    const int32_t map = NewMap();
    EXPECT_EQ(Call("ds_map_secure_save", {MapRef(map), Str("empty.dat")}).real, 0.0);
    const std::string file = ReadFile("empty.dat");
    ASSERT_EQ(file.size(), 80u + 8u) << "the tag, then the base64 of \"{ }\" and its zero byte";
    for (int i = 0; i < 80; ++i) EXPECT_TRUE(std::isxdigit(uint8_t(file[i])) && !std::isupper(uint8_t(file[i]))) << i;
    char expected[16] = {};
    Base64_Encode("{ }", 4, expected, sizeof expected);
    EXPECT_EQ(file.substr(80), expected);

    // The tag: the words of the content code and the install code, interleaved.
    uint8_t key[SECURE_MAP_KEY_BYTES];
    ASSERT_TRUE(SecureMap_InstallKey(key));
    uint8_t content[HMAC_SHA1_BYTES];
    HMAC_SHA1(key, sizeof key, "{ }", 4, content);
    char firstWord[9];
    std::snprintf(firstWord, sizeof firstWord, "%02x%02x%02x%02x", content[0], content[1], content[2], content[3]);
    EXPECT_EQ(file.substr(0, 8), firstWord);

    const int32_t loaded = IndexOf(Call("ds_map_secure_load", {Str("empty.dat")}));
    ASSERT_NE(loaded, -1);
    EXPECT_NE(loaded, map);
    ASSERT_NE(Map(loaded), nullptr);
    EXPECT_EQ(Map(loaded)->Size(), 0);
}

TEST_F(SecureMaps, NestedStructuresComeBackFlaggedAndSavesAreIdentical)
{
    RValue json = Call("json_decode", {Str("{\"m\":{\"x\":1.0},\"l\":[1.0,\"two\"],\"n\":3.0}")});
    const int32_t map = IndexOf(json);
    const std::string before = Json(map);
    Call("ds_map_secure_save", {MapRef(map), Str("nested.dat")});
    Call("ds_map_secure_save", {MapRef(map), Str("again.dat")});
    EXPECT_EQ(ReadFile("nested.dat"), ReadFile("again.dat"));

    const int32_t loaded = IndexOf(Call("ds_map_secure_load", {Str("nested.dat")}));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Json(loaded), before);
    RValue m = Str("m"), l = Str("l");
    EXPECT_EQ(Map(loaded)->Find(&m)->value.kind, VALUE_REAL | KIND_TAG_NESTED_MAP);
    EXPECT_EQ(Map(loaded)->Find(&l)->value.kind, VALUE_REAL | KIND_TAG_NESTED_LIST);
    RValue_Free(&m);
    RValue_Free(&l);
}

TEST_F(SecureMaps, KeyIsMadeOnceWithOwnerOnlyMode)
{
    uint8_t first[SECURE_MAP_KEY_BYTES], second[SECURE_MAP_KEY_BYTES];
    ASSERT_TRUE(SecureMap_InstallKey(first));
    ASSERT_TRUE(SecureMap_InstallKey(second));
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
    struct stat st {};
    const std::string keyPath = SecureMap_KeyPath();
    EXPECT_EQ(keyPath, box.dataHome + "/.proj.install/" + SECURE_MAP_KEY_FILE) << "beside the save area, not in it";
    ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, SECURE_MAP_KEY_BYTES);
    EXPECT_FALSE(std::filesystem::exists(SavePath(SECURE_MAP_KEY_FILE)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(box.dataHome + "/.proj.install"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left beside the key";
}

TEST_F(SecureMaps, ScriptsCannotReachTheKeyAndAnOlderSaveAreaKeyMovesOut)
{
    // A key an older build left in the save area: files signed with it still load, and the
    // key leaves the save area on first use.
    const std::string oldKey(SECURE_MAP_KEY_BYTES, 'k');
    WriteFile(SECURE_MAP_KEY_FILE, oldKey);
    const int32_t map = IndexOf(Call("json_decode", {Str("{\"gold\":10.0}")}));
    EXPECT_EQ(Call("ds_map_secure_save", {MapRef(map), Str("save.dat")}).real, 0.0);
    EXPECT_FALSE(std::filesystem::exists(SavePath(SECURE_MAP_KEY_FILE)));
    std::ifstream in(SecureMap_KeyPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), oldKey);

    // What a script can do through the file builtins' names (the save area, ".." folded
    // inside it) reaches neither the key nor its folder.
    for (const char* name :
         {"secure_map.key", "../.proj.install/secure_map.key", "../../data/.proj.install/secure_map.key"}) {
        char resolved[2048];
        LoadSave_ResolveWritePath(resolved, sizeof resolved, name);
        EXPECT_NE(std::string(resolved), SecureMap_KeyPath()) << name;
    }
    // A key file a script writes into the save area is not the install's key.
    WriteFile(SECURE_MAP_KEY_FILE, std::string(SECURE_MAP_KEY_BYTES, 'x'));
    EXPECT_GE(IndexOf(Call("ds_map_secure_load", {Str("save.dat")})), 0);
}

// Each case changes the saved file or the install; the load gives -1 and builds nothing.
TEST_F(SecureMaps, RefusedFilesLoadAsMinusOne)
{
    const int32_t map = IndexOf(Call("json_decode", {Str("{\"gold\":10.0}")}));
    Call("ds_map_secure_save", {MapRef(map), Str("save.dat")});
    const std::string good = ReadFile("save.dat");
    char tampered[64] = {};
    Base64_Encode("{ \"gold\": 99.0 }", 17, tampered, sizeof tampered);
    struct Case {
        const char* name;
        std::string bytes;
        bool newInstall;
    };
    std::string changedTag = good;
    changedTag[5] = changedTag[5] == 'a' ? 'b' : 'a';
    const std::vector<Case> cases = {
        {"fewer than 80 bytes", good.substr(0, 79), false},
        {"tag alone", good.substr(0, 80), false},
        {"changed tag", changedTag, false},
        {"changed content behind a good tag", good.substr(0, 80) + tampered, false},
        {"not base64", good.substr(0, 80) + "!!!!", false},
        {"another install", good, true},
    };
    for (const Case& c : cases) {
        WriteFile("save.dat", c.bytes);
        if (c.newInstall) std::filesystem::remove(SecureMap_KeyPath());
        int32_t last = -1, length = 0;
        DS_CountMaps(&last, &length);
        EXPECT_EQ(IndexOf(Call("ds_map_secure_load", {Str("save.dat")})), -1) << c.name;
        int32_t lastAfter = -1;
        DS_CountMaps(&lastAfter, &length);
        EXPECT_EQ(lastAfter, last) << c.name;
    }
    EXPECT_EQ(IndexOf(Call("ds_map_secure_load", {Str("missing.dat")})), -1);
}

TEST_F(SecureMaps, ABrokenKeyFileIsNeverReplaced)
{
    std::filesystem::create_directories(box.dataHome + "/.proj.install");
    std::ofstream(SecureMap_KeyPath(), std::ios::binary) << "short";
    const int32_t map = NewMap();
    EXPECT_EQ(Call("ds_map_secure_save", {MapRef(map), Str("x.dat")}).real, 0.0);
    EXPECT_FALSE(std::filesystem::exists(SavePath("x.dat"))) << "nothing is written without a key";
    std::ifstream in(SecureMap_KeyPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "short");
}

TEST_F(SecureMaps, BufferFormRoundTripsFromItsStart)
{
    const int32_t map = IndexOf(Call("json_decode", {Str("{\"a\":[1.0,{\"b\":\"c\"}]}")}));
    const int32_t buffer = Buffer_Create(16, BUFFER_GROW, 1);
    IBuffer* b = Buffer_Get(buffer);
    RValue byte;
    RValue_InitReal(&byte, 9);
    b->Write(BUFFER_U8, &byte);
    const int32_t start = b->cursor;
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {MapRef(map), Num(buffer)}).real, 0.0);
    b->Seek(0, start);
    RValue handle;
    RValue_InitRef(&handle, REFTYPE_BUFFER, uint32_t(buffer));
    const int32_t loaded = IndexOf(Call("ds_map_secure_load_buffer", {handle}));
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Json(loaded), Json(map));

    RValue missing;
    RValue_InitRef(&missing, REFTYPE_BUFFER, 40);
    EXPECT_EQ(IndexOf(Call("ds_map_secure_load_buffer", {missing})), -1);
}

} // namespace
