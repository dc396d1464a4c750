// Texture groups and the texture loader, from game-data files written by the
// tools' writer and page files beside them, with the job manager's real
// workers reading and decoding: the group chunk and its checks, group status,
// added groups' slots, the page file names and their search order, the loader's
// states frame by frame, and the residency gate's requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/texture_fixture.h"
#include "gamedata_writer.h"
#include "gamedata_writer_sprites.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/texture_builtins.h"
#include "graphics/texture_groups.h"
#include "graphics/texture_loader.h"
#include "graphics/texture_table.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/code.h"
#include "script/jobs.h"
#include "script/args.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/temp_sandbox.h"

namespace {

using LoaderBytes = std::vector<uint8_t>;

std::vector<std::string> g_loaderLog;
void LoaderRecord(LoaderConsole, const char* text) { g_loaderLog.push_back(text); }
void LoaderNoBuiltins() {}

LoaderBytes SolidPixels(int32_t w, int32_t h, uint8_t r)
{
    LoaderBytes px;
    for (int32_t i = 0; i < w * h; ++i) px.insert(px.end(), {r, uint8_t(255 - r), 7, 255});
    return px;
}

// Writes `bytes` to a file, making its folder.
void WriteLoaderFile(const std::string& path, const LoaderBytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A job that holds its worker until released: a read queued behind it is slow.
struct WorkerGate {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    std::atomic<bool> running{false};
    static void Run(void* self)
    {
        auto* g = static_cast<WorkerGate*>(self);
        g->running = true;
        std::unique_lock<std::mutex> hold(g->lock);
        g->cv.wait(hold, [g] { return g->open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        cv.notify_all();
    }
};

class TextureLoader : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ImageDecoders_Install();
        Texture_SetGlobalScale(1);
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_loaderLog.clear();
        GameData_SetLogSink(LoaderRecord);
        GameData_SetBuiltinRegistration(LoaderNoBuiltins);
        RenderCapture::Console().clear();
        Thread_TagAsMain();
        jobs.Init(1);
        g_pJobManager = &jobs;
        TextureLoadManager_Create();
        TextureLoadManager_Start();
    }
    void TearDown() override
    {
        // Every request runs to its end before the loader goes: no callback is left in flight.
        Pump([] { return LoaderIdle(); }, 5000);
        delete g_pTextureLoadManager;
        g_pTextureLoadManager = nullptr;
        g_pJobManager = nullptr;
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        TextureGroups_Free();
        GameData_Free();
        TextureTest::TearDown();
    }

    static std::string& Messages() { return RenderCapture::Console(); }

    static bool LoaderIdle()
    {
        const TextureLoadManager* l = g_pTextureLoadManager;
        return l->textures.count == 0 && l->groups.count == 0 && l->sprites.count == 0;
    }

    // Frames of the loader until `done` holds (false when it never does).
    template <typename F> static bool Pump(F done, int frames = 4000)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            TextureLoadManager_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Header, options, the groups, page 0 (a 2 x 2 PNG inside the file) and
    // pages 1 and 2 without images (4 x 2), page 2 in no group.
    bool Load(std::vector<TextureGroupDesc> groups, uint32_t version = 1, void (*patch)(LoaderBytes&) = nullptr,
              bool withSprite = false)
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        TexturePageDesc a;
        a.sourceWidth = a.targetWidth = a.boundingWidth = 2;
        a.sourceHeight = a.targetHeight = a.boundingHeight = 2;
        const std::vector<FilePlace> entries = WriteTexturePages(w, {a});
        WriteTextureGroups(w, groups, version);
        TextureDesc inside;
        inside.image = EncodePNG(2, 2, SolidPixels(2, 2, 10));
        TextureDesc outside;
        outside.width = 4, outside.height = 2, outside.groupPage = 3;
        TextureDesc loose = outside;
        loose.groupPage = 0;
        WriteTextures(w, {inside, outside, loose});
        if (withSprite) {
            SpriteDesc sprite;
            sprite.name = "spr_fallback";
            sprite.frames = {entries[0]};
            sprite.masks = {LoaderBytes(1, 0x80)};
            WriteSprites(w, {sprite});
        }
        file = w.Build();
        if (patch != nullptr) patch(file);
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }

    static std::vector<TextureGroupDesc> TwoGroups(const std::string& directory = "")
    {
        TextureGroupDesc def;
        def.name = "Default";
        def.pages = {0};
        TextureGroupDesc tg;
        tg.name = "tg";
        tg.directory = directory;
        tg.extension = ".png";
        tg.loadType = 1;
        tg.pages = {1};
        tg.sprites = {4, 5};
        return {def, tg};
    }

    std::string Log() const
    {
        std::string all;
        for (const std::string& line : g_loaderLog) all += line;
        return all;
    }

    JobManager jobs;
    TempSandbox sandbox{"bundle", "loadertest"};
    LoaderBytes file;
};

} // namespace

TEST_F(TextureLoader, GroupChunkIsReadAndItsPagesBecomeTextureIndices)
{
    std::vector<TextureGroupDesc> groups = TwoGroups();
    TextureGroupDesc internal;
    internal.name = "__DV__fonts";
    TextureGroupDesc lower;
    lower.name = "__dv__other";
    lower.pages = {2};
    internal.pages = {};
    groups.push_back(internal);
    groups.push_back(lower);
    ASSERT_TRUE(Load(groups)) << Log();
    ASSERT_EQ(TextureGroup_Count(), 4);
    const TextureGroup* def = TextureGroup_Get(0);
    const TextureGroup* tg = TextureGroup_Get(1);
    ASSERT_NE(tg, nullptr);
    EXPECT_TRUE(def->loaded); // a default group starts loaded, a dynamic one not
    EXPECT_FALSE(tg->loaded);
    EXPECT_STREQ(tg->extension, ".png");
    EXPECT_EQ(tg->directory, nullptr);
    ASSERT_EQ(tg->sprites.count, 2);
    EXPECT_EQ(tg->sprites.At(1), 5);
    ASSERT_EQ(tg->pages.size(), 1u);
    const int32_t page1 = Texture_ChunkIndex(1);
    EXPECT_EQ(tg->pages[0], page1);
    EXPECT_EQ(GR_Texture_GetEntry(page1)->group, 1);
    EXPECT_EQ(GR_Texture_GetEntry(Texture_ChunkIndex(0))->group, 0);
    // "__DV__" marks internal groups, in that case only.
    EXPECT_FALSE(GR_Texture_GetEntry(Texture_ChunkIndex(2))->internalGroup);
    int32_t index = -1;
    EXPECT_EQ(TextureGroup_FindByName("TG", &index), tg);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(TextureGroup_FindByName("none"), nullptr);
    EXPECT_EQ(TextureGroup_FindByName(nullptr), nullptr);
    EXPECT_EQ(TextureGroup_FindByPage(page1), tg);
    EXPECT_EQ(TextureGroup_GetStatus(0), 2);
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
    EXPECT_EQ(TextureGroup_GetStatus(9), -1);
}

TEST_F(TextureLoader, InternalGroupPagesAreTaggedAndDamagedGroupChunksRefuseTheFile)
{
    std::vector<TextureGroupDesc> groups = TwoGroups();
    groups[1].name = "__DV__tg";
    ASSERT_TRUE(Load(groups)) << Log();
    EXPECT_TRUE(GR_Texture_GetEntry(Texture_ChunkIndex(1))->internalGroup);

    struct Case {
        const char* what;
        uint32_t version;
        void (*patch)(LoaderBytes&);
    };
    const Case cases[] = {
        {"a version above 1", 2, nullptr},
        // The first group's page-list offset (record offset 16) pointed past the file.
        {"a list outside the file", 1,
         [](LoaderBytes& f) {
             for (size_t at = 12; at + 8 < f.size(); ++at)
                 if (std::memcmp(&f[at - 8], "TGIN", 4) == 0) {
                     const uint32_t record = uint32_t(f[at + 8]) | uint32_t(f[at + 9]) << 8 |
                                             uint32_t(f[at + 10]) << 16 | uint32_t(f[at + 11]) << 24;
                     f[record + 16] = 0xF0, f[record + 17] = 0xFF, f[record + 18] = 0xFF, f[record + 19] = 0x7F;
                     return;
                 }
         }},
        // A group count far beyond the chunk.
        {"a count beyond the chunk", 1,
         [](LoaderBytes& f) {
             for (size_t at = 8; at + 8 < f.size(); ++at)
                 if (std::memcmp(&f[at], "TGIN", 4) == 0) {
                     f[at + 12] = 0xFF, f[at + 13] = 0xFF, f[at + 14] = 0, f[at + 15] = 0;
                     return;
                 }
         }},
    };
    for (const Case& c : cases) {
        GameData_Free();
        g_loaderLog.clear();
        EXPECT_FALSE(Load(TwoGroups(), c.version, c.patch)) << c.what;
        EXPECT_NE(Log().find("TGIN"), std::string::npos) << c.what << ": " << Log();
    }
}

TEST_F(TextureLoader, GroupStatusFollowsItsPagesAndAddedGroupsTakeFreeSlots)
{
    std::vector<TextureGroupDesc> groups = TwoGroups();
    groups[1].pages = {2, 0}; // a failed page first, a loaded one second
    TextureGroupDesc c, d;
    c.name = "c", d.name = "d";
    groups.push_back(c);
    groups.push_back(d);
    ASSERT_TRUE(Load(groups)) << Log();
    GR_Texture_GetEntry(Texture_ChunkIndex(2))->loadError = -1;
    TextureGroup_UpdateStatus(1);
    const TextureGroup* tg = TextureGroup_Get(1);
    EXPECT_FALSE(tg->loaded);
    EXPECT_FALSE(tg->fetched);
    EXPECT_TRUE(tg->failed);

    int32_t a = -1, b = -1, e = -1;
    TextureGroup_Add(&a);
    TextureGroup_Add(&b);
    TextureGroup* added = TextureGroup_Add(&e);
    EXPECT_EQ(std::vector<int32_t>({a, b, e}), std::vector<int32_t>({4, 5, 6}));
    EXPECT_EQ(TextureGroup_Count(), 9);
    EXPECT_FALSE(TextureGroup_Delete(1)); // only added groups can be deleted
    EXPECT_FALSE(TextureGroup_Delete(e)); // not yet made an added group by its caller
    added->loadType = kTextureGroupAdded;
    EXPECT_TRUE(TextureGroup_Delete(e));
    EXPECT_EQ(TextureGroup_Get(e), nullptr);
    int32_t again = -1;
    TextureGroup_Add(&again);
    EXPECT_EQ(again, e);
}

TEST_F(TextureLoader, DynamicGroupLoadsOnWorkersFromItsPageFile)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    WriteLoaderFile(sandbox.bundle + "/tg_3.png", EncodePNG(4, 2, SolidPixels(4, 2, 200)));
    TextureLoadManager* loader = g_pTextureLoadManager;
    // A default group is not loaded this way but counts as success.
    EXPECT_TRUE(loader->LoadGroup(0, true, true));
    EXPECT_NE(Messages().find("\"Default\" is of type Default"), std::string::npos) << Messages();
    EXPECT_TRUE(loader->LoadGroup(1, true, true));
    EXPECT_EQ(TextureGroup_GetStatus(1), 1);
    EXPECT_FALSE(loader->LoadGroup(1, true, true)); // still pending: no second request
    EXPECT_EQ(loader->groups.count, 1);
    ASSERT_TRUE(Pump([] { return TextureGroup_GetStatus(1) == 3; })) << TextureGroup_GetStatus(1);
    const TextureTableEntry* e = GR_Texture_GetEntry(Texture_ChunkIndex(1));
    ASSERT_NE(e->texture, nullptr);
    EXPECT_FALSE(e->substitute);
    EXPECT_EQ(e->width, 4);
    EXPECT_NE(e->texture->flags & kTexResident, 0u);
    EXPECT_EQ(e->texture->textureIndex, Texture_ChunkIndex(1));
    ASSERT_TRUE(Pump([] { return LoaderIdle(); }));
    // Unloading frees the page and the group reads unloaded again.
    EXPECT_TRUE(loader->UnloadGroup(1));
    EXPECT_EQ(GR_Texture_GetEntry(Texture_ChunkIndex(1))->texture, nullptr);
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
    EXPECT_FALSE(loader->UnloadGroup(0));
    EXPECT_NE(Messages().find("Texture group Default is in WAD and can't be unloaded"), std::string::npos);
}

TEST_F(TextureLoader, PageFileNamesAndTheSaveAreaFirst)
{
    struct Case {
        const char* what;
        std::string directory;
        std::string bundleFile; // written in the bundle with a 4 x 2 image
        std::string saveFile;   // written in the save area with an 8 x 2 image
        int32_t width;          // of the loaded page
    };
    const Case cases[] = {
        {"no directory", "", "tg_3.png", "", 4},
        {"a directory", "pages", "pages/tg_3.png", "", 4},
        {"the save area wins", "", "tg_3.png", "tg_3.png", 8},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(sandbox.bundle);
        std::filesystem::remove_all(sandbox.dataHome);
        std::filesystem::create_directories(sandbox.bundle);
        GameData_Free();
        ASSERT_TRUE(Load(TwoGroups(c.directory))) << Log();
        WriteLoaderFile(sandbox.bundle + "/" + c.bundleFile, EncodePNG(4, 2, SolidPixels(4, 2, 1)));
        if (!c.saveFile.empty())
            WriteLoaderFile(std::string(GetSavePrePend()) + c.saveFile, EncodePNG(8, 2, SolidPixels(8, 2, 2)));
        ASSERT_TRUE(g_pTextureLoadManager->LoadGroup(1, false, false)) << c.what;
        const TextureTableEntry* e = GR_Texture_GetEntry(Texture_ChunkIndex(1));
        ASSERT_NE(e->texture, nullptr) << c.what;
        EXPECT_EQ(e->width, c.width) << c.what;
    }
}

TEST_F(TextureLoader, APageInNoGroupIsReadFromItsTextureFileAndMissingFilesFail)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    const int32_t loose = Texture_ChunkIndex(2);
    WriteLoaderFile(sandbox.bundle + "/texture_2.dvtex", EncodePNG(4, 2, SolidPixels(4, 2, 3)));
    // On demand (the loader's default) a look-up asks for the page, once.
    EXPECT_FALSE(Texture_RequestLoad(loose, false, false, false, true));
    EXPECT_TRUE(Texture_RequestLoad(loose, true, false, false, true));
    EXPECT_EQ(g_pTextureLoadManager->textures.count, 1);
    ASSERT_TRUE(Pump([&] { return GR_Texture_GetEntry(loose)->texture != nullptr; }));
    EXPECT_TRUE(Texture_RequestLoad(loose, false, false, false, true));

    // The dynamic group's file is missing: a synchronous load fails and marks the page.
    EXPECT_FALSE(g_pTextureLoadManager->LoadGroup(1, true, false));
    EXPECT_EQ(GR_Texture_GetEntry(Texture_ChunkIndex(1))->loadError, -1);
    EXPECT_TRUE(TextureGroup_Get(1)->failed);
}

TEST_F(TextureLoader, OnDemandOffMakesNoRequestAndADynamicPageAsksForItsGroup)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    const int32_t page = Texture_ChunkIndex(1);
    g_pTextureLoadManager->onDemand = false;
    EXPECT_TRUE(Texture_RequestLoad(page, true, false, false, true));
    EXPECT_EQ(g_pTextureLoadManager->groups.count + g_pTextureLoadManager->textures.count, 0);
    g_pTextureLoadManager->onDemand = true;
    EXPECT_FALSE(Texture_RequestLoad(page, false, false, false, true));
    EXPECT_FALSE(Texture_RequestLoad(page, false, false, false, true));
    // One group request, which asked for its page at once.
    EXPECT_EQ(g_pTextureLoadManager->groups.count, 1);
    EXPECT_EQ(g_pTextureLoadManager->textures.count, 1);
}

TEST_F(TextureLoader, ASlowReadNeverHoldsUpTheFrame)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    WriteLoaderFile(sandbox.bundle + "/tg_3.png", EncodePNG(4, 2, SolidPixels(4, 2, 9)));
    // The only worker is busy: the page read waits behind it.
    WorkerGate gate;
    ASSERT_GE(JobManager_SubmitToWorker(WorkerGate::Run, 0, &gate, -1, nullptr, 0, false), 0);
    ASSERT_TRUE(Pump([&] { return gate.running.load(); }));
    ASSERT_TRUE(g_pTextureLoadManager->LoadGroup(1, true, true));
    for (int frame = 0; frame < 50; ++frame) TextureLoadManager_Update();
    EXPECT_EQ(TextureGroup_GetStatus(1), 1);
    const TextureLoadRequest* r = g_pTextureLoadManager->textures.first;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state.load(), kTexReqReading);
    gate.Open();
    EXPECT_TRUE(Pump([] { return TextureGroup_GetStatus(1) == 3; }));
}

TEST_F(TextureLoader, ARawTextureIsNeverDecodedOnAWorker)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    LoaderBytes raw = {0x13, 0xAB, 0xA1, 0x5C, 4, 0, 0, 0, 2, 0, 0, 0};
    raw.resize(12 + 32, 0x55);
    WriteLoaderFile(sandbox.bundle + "/tg_3.png", raw);
    ASSERT_TRUE(g_pTextureLoadManager->LoadGroup(1, true, true));
    int32_t seen = -1;
    ASSERT_TRUE(Pump([&] {
        for (const TextureLoadRequest* r = g_pTextureLoadManager->textures.first; r != nullptr; r = r->next)
            if (r->decoderKind != kDecNone) seen = r->state;
        return seen >= 0;
    }));
    EXPECT_EQ(seen, kTexReqCreate);
    EXPECT_EQ(g_pTextureLoadManager->textures.first->decoderKind.load(), kDecRaw);
    // No texture can be made of it: the page fails and the group request ends.
    ASSERT_TRUE(Pump([] { return LoaderIdle(); }));
    EXPECT_EQ(GR_Texture_GetEntry(Texture_ChunkIndex(1))->loadError, -1);
    EXPECT_EQ(TextureGroup_GetStatus(1), 0);
}

namespace {

RValue TexCall(const char* name, std::vector<RValue> args)
{
    return TestBuiltins_CallTakingStrings(Texture_AddFunctions, name, std::move(args));
}
RValue TexText(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v;
}
RValue TexNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}
double TexReal(const char* name, std::vector<RValue> args)
{
    RValue r = TexCall(name, std::move(args));
    const double d = r.real;
    RValue_FreeIfOwned(&r);
    return d;
}

} // namespace

TEST_F(TextureLoader, ScriptLoadsADynamicGroupAndWatchesItsStatus)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    WriteLoaderFile(sandbox.bundle + "/tg_3.png", EncodePNG(4, 2, SolidPixels(4, 2, 77)));
    EXPECT_EQ(TexReal("texture_debug_messages", {TexNumber(1)}), -1);
    EXPECT_EQ(TexReal("texturegroup_get_status", {TexText("tg")}), 0);
    EXPECT_EQ(TexReal("texturegroup_load", {TexText("tg")}), 0);
    EXPECT_EQ(TexReal("texturegroup_get_status", {TexText("tg")}), 1);
    EXPECT_EQ(TexReal("texturegroup_load", {TexText("tg")}), -1); // still pending
    EXPECT_EQ(TexReal("texture_is_ready", {TexText("tg")}), 0);
    ASSERT_TRUE(Pump([] { return TexReal("texturegroup_get_status", {TexText("tg")}) == 3; }));
    EXPECT_EQ(TexReal("texture_is_ready", {TexText("TG")}), 1);
    const std::string id = std::to_string(Texture_ChunkIndex(1));
    EXPECT_NE(Messages().find("Loaded texture - tg_3.png - "), std::string::npos) << Messages();
    EXPECT_NE(Messages().find("Texture unpacked - Group: \"tg\", Texture ID: " + id + ", Width: 4, Height 2\n"),
              std::string::npos)
        << Messages();
    EXPECT_EQ(TexReal("texture_is_ready", {TexNumber(Texture_ChunkIndex(1))}), 1);

    // A flushed page keeps its texture object and is not ready until set up again.
    EXPECT_EQ(TexReal("texture_flush", {TexText("tg")}), -1);
    EXPECT_NE(Messages().find("Texture flushed - Group: \"tg\", Texture ID: " + id), std::string::npos);
    EXPECT_EQ(TexReal("texture_debug_messages", {TexNumber(0)}), -1);
    const TextureTableEntry* e = GR_Texture_GetEntry(Texture_ChunkIndex(1));
    ASSERT_NE(e->texture, nullptr);
    EXPECT_EQ(TexReal("texture_is_ready", {TexText("tg")}), 0);
    EXPECT_EQ(TexReal("texturegroup_get_status", {TexText("tg")}), 2);
    EXPECT_EQ(TexReal("texture_prefetch", {TexText("tg")}), -1);
    EXPECT_EQ(TexReal("texture_is_ready", {TexText("tg")}), 1);
    EXPECT_EQ(TexReal("texturegroup_get_status", {TexText("tg")}), 3);

    ASSERT_TRUE(Pump([] { return LoaderIdle(); }));
    EXPECT_EQ(TexReal("texturegroup_unload", {TexText("tg")}), 0);
    EXPECT_EQ(TexReal("texturegroup_get_status", {TexText("tg")}), 0);
    EXPECT_EQ(TexReal("texturegroup_unload", {TexText("Default")}), -1);
}

TEST_F(TextureLoader, TextureBuiltinsAnswerForUnknownGroupsAndListMembers)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    Messages().clear();
    struct Case {
        const char* builtin;
        RValue (*argument)();
        double result;
        const char* message; // printed, or "" for none
    };
    const Case cases[] = {
        {"texturegroup_load", [] { return TexText("nope"); }, -1,
         "texturegroup_load(): Texture group \"nope\" not found\n"},
        {"texturegroup_load", [] { return TexNumber(5); }, -1, ""},
        {"texturegroup_load", [] { return TexText("Default"); }, 0, "is of type Default\n"},
        {"texturegroup_get_status", [] { return TexText("nope"); }, -1, "\"nope\" not found"},
        {"texturegroup_get_status", [] { return TexNumber(1); }, -1, ""},
        {"texturegroup_exists", [] { return TexText("TG"); }, 1, ""},
        {"texturegroup_exists", [] { return TexNumber(5); }, 0, ""},
        {"texture_is_ready", [] { return TexText("nope"); }, 0, "texture_is_ready(): Texture group nope not found\n"},
        {"texture_flush", [] { return TexText("nope"); }, -1, "texture_flush(): Texture group nope not found\n"},
        {"texture_prefetch", [] { return TexText("nope"); }, -1, "texture_prefetch(): Texture group nope not found\n"},
        {"texturegroup_unload", [] { return TexText("nope"); }, -1, "\"nope\" not found"},
    };
    for (const Case& c : cases) {
        Messages().clear();
        EXPECT_EQ(TexReal(c.builtin, {c.argument()}), c.result) << c.builtin;
        if (c.message[0] != '\0')
            EXPECT_NE(Messages().find(c.message), std::string::npos) << c.builtin << ": " << Messages();
        else
            EXPECT_EQ(Messages(), "") << c.builtin;
    }

    RValue names = TexCall("texturegroup_get_names", {});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    ASSERT_EQ(names.arr->length, 2);
    EXPECT_STREQ(Arg_GetString(names.arr->elements, 1), "tg");
    RValue_FreeIfOwned(&names);
    RValue sprites = TexCall("texturegroup_get_sprites", {TexText("tg")});
    ASSERT_EQ(sprites.arr->length, 2);
    EXPECT_EQ(sprites.arr->elements[1].Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(uint64_t(sprites.arr->elements[1].i64)), REFTYPE_SPRITE);
    EXPECT_EQ(RefPayload_Index(uint64_t(sprites.arr->elements[1].i64)), 5);
    RValue_FreeIfOwned(&sprites);
    RValue textures = TexCall("texturegroup_get_textures", {TexText("tg")});
    ASSERT_EQ(textures.arr->length, 1);
    EXPECT_EQ(textures.arr->elements[0].Kind(), VALUE_PTR);
    EXPECT_EQ(intptr_t(textures.arr->elements[0].ptr), Texture_ChunkIndex(1));
    RValue_FreeIfOwned(&textures);
    Messages().clear();
    RValue none = TexCall("texturegroup_get_fonts", {TexText("nope")});
    EXPECT_EQ(none.arr->length, 0);
    EXPECT_EQ(Messages(), "");
    RValue_FreeIfOwned(&none);
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  TexCall("texturegroup_get_textures", {TexText("tg"), TexNumber(1)});
              }),
              "texturegroup_get_textures() - needs the name of the texture group");

    // An unknown fallback sprite is refused and leaves none.
    EXPECT_EQ(TexReal("texturegroup_set_mode", {TexNumber(1), TexNumber(0), TexNumber(12345)}), -1);
    EXPECT_NE(Messages().find("Specified sprite 12345 does not exist, switching back to default\n"), std::string::npos);
    EXPECT_EQ(g_pTextureLoadManager->fallbackSprite, -1);
    EXPECT_FALSE(g_pTextureLoadManager->onDemand);
}

TEST_F(TextureLoader, TheFallbackSpriteStandsInForAPageNotInMemory)
{
    ASSERT_TRUE(Load(TwoGroups(), 1, nullptr, true)) << Log();
    g_pTextureLoadManager->onDemand = false;
    const int32_t loose = Texture_ChunkIndex(2);
    EXPECT_EQ(GR_Texture_Get(loose), nullptr); // no fallback of any kind yet
    EXPECT_EQ(TexReal("texturegroup_set_mode", {TexNumber(1), TexNumber(0), TexNumber(0)}), -1);
    EXPECT_EQ(g_pTextureLoadManager->fallbackSprite, 0);
    const TextureTableEntry* e = GR_Texture_Get(loose);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->substitute);
    EXPECT_EQ(e->texture, GR_Texture_GetEntry(Texture_ChunkIndex(0))->texture);
    EXPECT_EQ(GR_Texture_GetGPU(loose), nullptr); // a substitute is not the page's own

    // Coverage bytes become the alpha of a white texture.
    const uint8_t coverage[4] = {0, 64, 128, 255};
    const int32_t mask = GR_Texture_CreateAlphaMask(2, 2, coverage);
    const TextureTableEntry* m = GR_Texture_GetEntry(mask);
    ASSERT_TRUE(m != nullptr && m->texture != nullptr && m->texture->pixels != nullptr);
    EXPECT_EQ(LoaderBytes(m->texture->pixels, m->texture->pixels + 16),
              (LoaderBytes{255, 255, 255, 0, 255, 255, 255, 64, 255, 255, 255, 128, 255, 255, 255, 255}));
    EXPECT_EQ(GR_Texture_CreateAlphaMask(0, 2, coverage), -1);
}

TEST(TextureLoaderIds, RequestIdsWrapFromTheLargestValueToZero)
{
    int32_t counter = INT32_MAX - 1;
    EXPECT_EQ(TextureLoader_NextId(&counter), INT32_MAX - 1);
    EXPECT_EQ(TextureLoader_NextId(&counter), INT32_MAX);
    EXPECT_EQ(TextureLoader_NextId(&counter), 0);
    EXPECT_EQ(counter, 1);
}

TEST_F(TextureLoader, RequestsInFlightLetGoOfTheTableWhenItsPagesGo)
{
    ASSERT_TRUE(Load(TwoGroups())) << Log();
    WriteLoaderFile(sandbox.bundle + "/tg_3.png", EncodePNG(4, 2, SolidPixels(4, 2, 9)));
    WorkerGate gate;
    ASSERT_GE(JobManager_SubmitToWorker(WorkerGate::Run, 0, &gate, -1, nullptr, 0, false), 0);
    ASSERT_TRUE(Pump([&] { return gate.running.load(); }));
    ASSERT_TRUE(g_pTextureLoadManager->LoadGroup(1, true, true));
    TextureLoadManager_Update();
    const int32_t page = Texture_ChunkIndex(1);
    // The game data's pages go while the read waits; run-time textures take their slots.
    Texture_UnloadDataPages();
    std::vector<uint8_t> px(16, 0xAB);
    std::vector<int32_t> reused;
    for (int k = 0; k < 3; ++k) reused.push_back(GR_Texture_CreateFromRaw(2, 2, px.data(), 16, kTexRGBA8, 0));
    EXPECT_NE(std::find(reused.begin(), reused.end(), page), reused.end());
    gate.Open();
    ASSERT_TRUE(Pump([] { return LoaderIdle(); }));
    // The finished read did not land in a slot's new texture.
    for (int32_t index : reused) {
        const TextureTableEntry* e = GR_Texture_GetEntry(index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->width, 2) << index;
        EXPECT_EQ(e->loadError, 0) << index;
    }
}
