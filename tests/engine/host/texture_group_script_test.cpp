// A dynamic texture group driven from a game's own code: a data file written by
// the tools with a group "tg" whose page lives in tg_0.png beside it, a sprite
// on that page, and a "fallbacktexture" image on a page inside the file. The
// object's Create event loads the group and its Draw event draws the sprite and
// watches the group. Started as the executable starts, on the gl backend over
// EGL: the sprite shows the fallback until the page is read and decoded on the
// job manager's workers, then its own pixels. Skipped where EGL cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_sprites.h"
#include "gamedata_writer_vari.h"
#include "graphics/image_decoders.h"
#include "graphics/texture_table.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "render/texture_stages.h"
#include "render/vertex_batch.h"
#include "rooms/room_draw.h"
#include "script/object.h"
#include "support/capture_stdout.h"
#include "support/temp_sandbox.h"

namespace {

// An argument: a number or a text.
struct TgArg {
    double number = 0;
    const char* text = nullptr;
    TgArg(double n) : number(n) {}
    TgArg(int n) : number(n) {}
    TgArg(const char* t) : text(t) {}
};

struct TgScript {
    BytecodeAssembler code;
    std::vector<std::pair<int32_t, std::string>> variables, functions;
    std::vector<std::string>* strings;

    TgScript& Call(const char* name, std::vector<TgArg> args, const char* into = "w")
    {
        for (auto a = args.rbegin(); a != args.rend(); ++a) {
            if (a->text != nullptr) {
                auto at = std::find(strings->begin(), strings->end(), a->text);
                if (at == strings->end()) at = strings->insert(at, a->text);
                code.PushString(int32_t(at - strings->begin())).Conv(BT_STRING, BT_VARIABLE);
            } else {
                code.PushDouble(a->number).Conv(BT_DOUBLE, BT_VARIABLE);
            }
        }
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(args.size()));
        variables.emplace_back(code.Here(), into);
        code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        return *this;
    }
};

std::vector<uint8_t> TgSolid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px;
    for (int32_t i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
    return px;
}

constexpr int32_t kTgSide = 8, kTgX = 40, kTgY = 30;

std::vector<uint8_t> TgGame()
{
    std::vector<std::string> strings;
    TgScript create{{}, {}, {}, &strings}, draw{{}, {}, {}, &strings};
    create.Call("texturegroup_get_status", {"tg"}, "s_before")
        .Call("texturegroup_load", {"tg"}, "loaded")
        .Call("texturegroup_get_status", {"tg"}, "s_after");
    create.code.Exit();
    draw.Call("draw_sprite", {0, 0, kTgX, kTgY})
        .Call("texturegroup_get_status", {"tg"}, "s_draw")
        .Call("texture_is_ready", {"tg"}, "ready");
    draw.code.Exit();

    GameDataWriter w;
    for (const std::string& s : strings) w.Intern(s);
    HeaderDesc header;
    header.windowWidth = 160, header.windowHeight = 120;
    header.roomOrder = {0};
    header.lastInstanceId = 100001;
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    const std::vector<FilePlace> starts =
        WriteCode(w, {create.code.Entry("tg_create"), draw.code.Entry("tg_draw")}, true);
    CodeReferences refs;
    refs.Add(starts[0], create.functions, create.variables);
    refs.Add(starts[1], draw.functions, draw.variables);
    refs.Write(w);

    // Entry 0 on the page inside the file (the fallback), entry 1 on the group's page.
    TexturePageDesc inside;
    inside.sourceWidth = inside.targetWidth = inside.boundingWidth = kTgSide;
    inside.sourceHeight = inside.targetHeight = inside.boundingHeight = kTgSide;
    TexturePageDesc outside = inside;
    outside.texture = 1;
    const std::vector<FilePlace> entries = WriteTexturePages(w, {inside, outside});
    TextureGroupDesc def;
    def.name = "Default";
    def.pages = {0};
    TextureGroupDesc tg;
    tg.name = "tg";
    tg.extension = ".png";
    tg.loadType = 1;
    tg.pages = {1};
    tg.sprites = {0};
    WriteTextureGroups(w, {def, tg});
    TextureDesc red;
    red.image = EncodePNG(kTgSide, kTgSide, TgSolid(kTgSide, kTgSide, 255, 0, 0));
    TextureDesc file;
    file.width = file.height = kTgSide;
    WriteTextures(w, {red, file});
    ChunkWriter& embi = w.Chunk("EMBI");
    embi.U32(1).U32(1).String("__fallbacktexture__").Ref(entries[0]);
    SpriteDesc sprite;
    sprite.name = "spr_tg";
    sprite.width = sprite.height = kTgSide;
    sprite.bboxRight = sprite.bboxBottom = kTgSide - 1;
    sprite.frames = {entries[1]};
    sprite.masks = {std::vector<uint8_t>(size_t(kTgSide), 0xFF)};
    WriteSprites(w, {sprite});

    ObjectDesc thing;
    thing.name = "obj_tg";
    thing.events = {{EVENT_CREATE, 0, 0}, {EVENT_DRAW, EVENT_DRAW_NORMAL, 1}};
    WriteObjects(w, {thing}, header.version);
    RoomDesc room;
    room.name = "rm_tg";
    room.width = 160, room.height = 120;
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.type = 2;
    instances.instanceIds = {100001};
    room.layers = {instances};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

// The textures the sprite's quads were drawn with, frame by frame.
std::vector<const GRTexture*> g_tgDrawn;

void TgCollect(int32_t kind, GRTexture* texture, uint32_t formatId, const uint8_t*, int32_t)
{
    if (kind == kPrimitiveTriangleList && formatId == kFormatTextured) g_tgDrawn.push_back(texture);
}

class TextureGroupScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", TgGame()));
        const std::vector<uint8_t> green = EncodePNG(kTgSide, kTgSide, TgSolid(kTgSide, kTgSide, 0, 255, 0));
        FILE* f = std::fopen((box.bundle + "/tg_0.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(green.data(), 1, green.size(), f);
        std::fclose(f);
        Gpu_AllowGL(true);
        started = true;
    }
    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        g_tgDrawn.clear();
        if (!started) return;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
    }
    double Real(const char* name)
    {
        const RValue* v = DVObjectBase_FindMemberByName(self, name);
        return v != nullptr && (v->Kind() == VALUE_REAL || v->Kind() == VALUE_BOOL) ? v->real : -12345;
    }
    // The application surface's pixel (R, G, B) at the sprite's centre.
    static std::vector<uint8_t> PixelAtSprite()
    {
        GRTexture* surface = GR_Texture_GetGPU(GR_Surface_GetTexture(GR_Surface_ApplicationSurface()));
        if (surface == nullptr) return {};
        const std::vector<uint8_t> px = GR_Texture_ReadPixels(surface, kTgX + kTgSide / 2, kTgY + kTgSide / 2, 1, 1);
        if (px.size() < 3) return {};
        return {px[0], px[1], px[2]};
    }

    // The system clock: the job manager's workers read it too, and a fake one is the test's alone.
    TempSandbox box{"game", ""};
    bool started = false;
    CInstance* self = nullptr;
};

} // namespace

TEST_F(TextureGroupScript, TheRoomDrawsTheFallbackUntilTheGroupsPageIsLoaded)
{
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Real("s_before"), 0);
    EXPECT_EQ(Real("loaded"), 0);
    EXPECT_EQ(Real("s_after"), 1);

    const TextureTableEntry* fallback = GR_Texture_GetEntry(Texture_ChunkIndex(0));
    ASSERT_TRUE(fallback != nullptr && fallback->texture != nullptr);
    VertexBuilder_SetSink(TgCollect);
    Run_DoFrame();
    auto drew = [](const GRTexture* t) { return std::find(g_tgDrawn.begin(), g_tgDrawn.end(), t) != g_tgDrawn.end(); };
    EXPECT_TRUE(drew(fallback->texture));
    EXPECT_EQ(PixelAtSprite(), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(Real("ready"), 0);

    for (int frame = 0; frame < 600 && Real("s_draw") != 3; ++frame) Run_DoFrame();
    EXPECT_EQ(Real("s_draw"), 3);
    g_tgDrawn.clear();
    Run_DoFrame();
    VertexBuilder_SetSink(nullptr);
    const TextureTableEntry* page = GR_Texture_GetEntry(Texture_ChunkIndex(1));
    ASSERT_TRUE(page != nullptr && page->texture != nullptr);
    EXPECT_FALSE(page->substitute);
    EXPECT_TRUE(drew(page->texture));
    EXPECT_FALSE(drew(fallback->texture));
    EXPECT_EQ(Real("ready"), 1);
    EXPECT_EQ(PixelAtSprite(), (std::vector<uint8_t>{0, 255, 0}));
}
