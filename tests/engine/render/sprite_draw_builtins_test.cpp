// The sprite and surface drawing builtins: argument rules (negative frames,
// the draw alpha, the room-sized tiling area), refusals and the direct
// entries; pixel reads and screen saves of the frame.
#include "render/sprite_draw_builtins.h"

#include <string>
#include <vector>

#include "data/sandbox.h"
#include "engine/graphics/quad_fixture.h"
#include "graphics/sprites.h"
#include "instances/instance.h"
#include "render/pixel_values.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "support/builtin_call.h"
#include "support/temp_sandbox.h"

namespace {

CRoom* g_room = nullptr;

class SpriteBuiltins : public QuadTest {
protected:
    void SetUp() override
    {
        QuadTest::SetUp();
        for (int16_t i = 0; i < 4; ++i) entries[i] = Entry(int16_t(i * 16), 0, 16, 16, 0, 0, 16, 16, 16, 16);
        sprite.name = "spr_hero";
        sprite.index = 0;
        sprite.frameCount = 4;
        sprite.width = sprite.height = 16;
        sprite.boundingRadius = 23;
        sprite.frames = {&entries[0], &entries[1], &entries[2], &entries[3]};
        savedCount = g_SpriteCount;
        savedItems = g_SpriteItems;
        table[0] = &sprite;
        g_SpriteCount = 1;
        g_SpriteItems = table;
        instance = new CInstance(100, 100, 100001, -1, false);
        instance->spriteIndex = 0;
        g_room = nullptr;
        Layer_SetRoomSources([] { return g_room; }, nullptr);
    }
    void TearDown() override
    {
        Layer_SetRoomSources(nullptr, nullptr);
        delete instance;
        g_SpriteCount = savedCount;
        g_SpriteItems = savedItems;
        Draw_SetCurrentInstance(nullptr);
        QuadTest::TearDown();
    }

    static RValue Num(double d) { return TestValue_Real(d); }
    RValue Call(void (*registrar)(), const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return TestBuiltins_Call(registrar, name, std::move(args), self);
    }
    // The frames of the quads drawn so far, from their left texture coordinates.
    static std::vector<int32_t> DrawnFrames()
    {
        std::vector<int32_t> frames;
        const std::vector<BatchVertex24> v = Drawn();
        for (size_t i = 0; i + 5 < v.size(); i += 6) frames.push_back(int32_t(v[i].u * 4.0f + 0.5f));
        Batches().clear();
        return frames;
    }

    TexturePageEntry entries[4] = {};
    CSprite sprite;
    CSprite* table[1] = {};
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
    CInstance* instance = nullptr;
};

TEST_F(SpriteBuiltins, ANegativeFrameFromAnInstanceIsItsImageIndexAndElsewhereWraps)
{
    instance->imageIndex = 2;
    Call(SpriteDraw_AddFunctions, "draw_sprite", {Num(0), Num(-1), Num(100), Num(100)}, instance);
    Call(SpriteDraw_AddFunctions, "draw_sprite", {Num(0), Num(-1), Num(100), Num(100)}, nullptr);
    Call(SpriteDraw_AddFunctions, "draw_sprite_ext",
         {Num(0), Num(-1), Num(100), Num(100), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)}, instance);
    EXPECT_EQ(DrawnFrames(), (std::vector<int32_t>{2, 3, 2}));

    // The direct entries refuse a negative frame outside an instance.
    Draw_SpriteDirect(nullptr, 0, -1, 100, 100);
    Draw_SpriteExt(nullptr, 0, -1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    Draw_SpritePartDirect(nullptr, 0, -1, 0, 0, 4, 4, 100, 100);
    EXPECT_TRUE(DrawnFrames().empty());
    EXPECT_EQ(Messages(), "draw_sprite() can only be called with a negative index from an instance\n"
                          "draw_sprite_ext() can only be called with a negative index from an instance\n"
                          "draw_sprite_part() can only be called with a negative index from an instance\n");
    Messages().clear();
    Draw_SpriteDirect(instance, 7, 0, 100, 100);
    EXPECT_EQ(Messages(), "Unable to render sprite 7\n");
    Draw_SpritePartDirect(instance, 0, -1, 0, 0, 4, 4, 100, 100);
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{2});
}

TEST_F(SpriteBuiltins, DrawSelfSpendsThePendingFrameOffsetOnce)
{
    instance->imageIndex = 1;
    instance->imageWrapCarry = 1;
    instance->imageAlpha = 0.5f;
    Draw_SetCurrentInstance(nullptr);
    Call(SpriteDraw_AddFunctions, "draw_self", {}, instance);
    Call(SpriteDraw_AddFunctions, "draw_self", {}, instance);
    EXPECT_EQ(instance->imageWrapCarry, 0.0f);
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);  // frame 2
    EXPECT_FLOAT_EQ(v[6].u, 0.25f); // frame 1
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
    EXPECT_EQ(Draw_CurrentInstance(), nullptr);

    // draw_sprite_ext puts back whatever instance was current.
    Draw_SetCurrentInstance(instance);
    Call(SpriteDraw_AddFunctions, "draw_sprite_ext",
         {Num(0), Num(0), Num(100), Num(100), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)}, nullptr);
    EXPECT_EQ(Draw_CurrentInstance(), instance);

    Messages().clear();
    Call(SpriteDraw_AddFunctions, "draw_self", {}, nullptr);
    EXPECT_EQ(Messages(), "draw_self() can only be called from an instance\n");
}

TEST_F(SpriteBuiltins, VectorAndSkeletonSpritesAreRefusedWhereTheyCannotBeDrawn)
{
    const std::vector<RValue> part = {Num(0), Num(0), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)};
    const std::vector<RValue> partExt = {Num(0), Num(0), Num(0), Num(0), Num(4), Num(4),
                                         Num(0), Num(0), Num(1), Num(1), Num(0), Num(1)};
    std::vector<RValue> general(16, Num(1));
    general[0] = Num(0);
    std::vector<RValue> pos(11, Num(1));
    pos[0] = Num(0);
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const Case cases[] = {{"draw_sprite_part", part},
                          {"draw_sprite_part_ext", partExt},
                          {"draw_sprite_general", general},
                          {"draw_sprite_pos", pos}};
    for (const Case& c : cases) {
        sprite.kind = SPRITE_KIND_VECTOR2;
        EXPECT_EQ(ScriptTest_RaisedBy([&] { Call(SpriteDraw_AddFunctions, c.name, c.args); }),
                  std::string(c.name) + ": not supported for vector sprites");
        sprite.kind = SPRITE_KIND_SKELETON;
        EXPECT_EQ(ScriptTest_RaisedBy([&] { Call(SpriteDraw_AddFunctions, c.name, c.args); }),
                  std::string(c.name) + ": not supported for skeleton based sprites");
    }
    // Stretched and tiled skeletons are only reported on the console.
    g_room = new CRoom();
    Call(SpriteDraw_AddFunctions, "draw_sprite_stretched", {Num(0), Num(0), Num(0), Num(0), Num(8), Num(8)});
    Call(SpriteDraw_AddFunctions, "draw_sprite_tiled", {Num(0), Num(0), Num(0), Num(0)});
    delete g_room;
    g_room = nullptr;
    EXPECT_EQ(Messages(), "draw_sprite_stretched: not supported for skeleton based sprites\n"
                          "draw_sprite_tiled: not supported for skeleton based sprites\n");
    sprite.kind = SPRITE_KIND_BITMAP;
    const std::string invalid = ScriptTest_RaisedBy([&] {
        Call(SpriteDraw_AddFunctions, "draw_sprite_pos", {Num(5), Num(0)});
    });
    EXPECT_NE(invalid.find("argument 1 invalid reference to (sprite) - requested 5 max is 1"), std::string::npos)
        << invalid;
}

TEST_F(SpriteBuiltins, GetTextureAnswersTheFramesPageEntryAndReportsOtherKinds)
{
    RValue out = Num(7);
    Sprite_GetTexture(&out, 3, 0); // no such sprite: the value stays
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    Sprite_GetTexture(&out, 0, -1);
    ASSERT_EQ(out.Kind(), VALUE_PTR);
    EXPECT_EQ(out.ptr, &entries[3]); // frames wrap
    sprite.kind = SPRITE_KIND_SKELETON;
    Sprite_GetTexture(&out, 0, 1);
    EXPECT_EQ(out.ptr, &entries[1]);
    sprite.kind = SPRITE_KIND_VECTOR;
    Sprite_GetTexture(&out, 0, 1);
    EXPECT_EQ(out.ptr, reinterpret_cast<void*>(intptr_t(-1)));
    sprite.kind = SPRITE_KIND_BITMAP;
    EXPECT_EQ(Messages(), "Trying to get texture from non-existing sprite.\n"
                          "sprite_get_texture: not supported for skeleton based sprites\n"
                          "sprite_get_texture: not supported for vector sprites\n");
}

TEST_F(SpriteBuiltins, StretchedSpritesUseTheDrawAlphaAndEmptySizesDrawNothing)
{
    Draw_SetAlpha(0.5f);
    Call(SpriteDraw_AddFunctions, "draw_sprite_stretched", {Num(0), Num(1), Num(10), Num(20), Num(32), Num(8)});
    Call(SpriteDraw_AddFunctions, "draw_sprite_stretched", {Num(0), Num(1), Num(10), Num(20), Num(0), Num(8)});
    Call(SpriteDraw_AddFunctions, "draw_sprite_stretched_ext",
         {Num(0), Num(1), Num(10), Num(20), Num(8), Num(-3), Num(0xFFFFFF), Num(1)});
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[2], 42, 28, 0.5f, 0.5f);
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
}

TEST_F(SpriteBuiltins, TilingCoversTheViewOnlyInsideARoom)
{
    Call(SpriteDraw_AddFunctions, "draw_sprite_tiled", {Num(0), Num(0), Num(0), Num(0)});
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(Messages().empty());
    g_room = new CRoom();
    Call(SpriteDraw_AddFunctions, "draw_sprite_tiled", {Num(0), Num(0), Num(0), Num(0)});
    delete g_room;
    g_room = nullptr;
    // 16-pixel tiles over the 640 x 480 view: (int)((641.998 + 15) / 16 + 2) columns, (int)((481.998 + 15) / 16 + 2) rows.
    EXPECT_EQ(Drawn().size(), size_t(43 * 33 * 6));
}

TEST_F(SpriteBuiltins, SurfaceDrawsRefuseAMissingSurfaceAndDrawItsTexture)
{
    const int32_t surface = GR_Surface_Create(32, 16, -1, kSurfaceRGBA8);
    ASSERT_GE(surface, 0);
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  TestBuiltins_Call(SurfaceDraw_AddFunctions, "draw_surface", {Num(999), Num(0), Num(0)});
              }),
              "Trying to use non-existing surface.");
    Draw_SetAlpha(0.25f);
    Call(SurfaceDraw_AddFunctions, "draw_surface_stretched", {Num(surface), Num(10), Num(10), Num(64), Num(64)});
    Call(SurfaceDraw_AddFunctions, "draw_surface_part", {Num(surface), Num(4), Num(0), Num(8), Num(8), Num(0), Num(0)});
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(Batches()[0].texture, GR_Texture_GetGPU(GR_Surface_GetTexture(surface)));
    ExpectVertex(v[2], 74, 74, 1, 1);
    ExpectVertex(v[6], 0, 0, 0.125f, 0);
    EXPECT_EQ(v[0].colour, 0x3FFFFFFFu);
}

TEST(PixelValues, EachSurfaceFormatGivesItsValue)
{
    ScriptTest_ThrowErrors();
    RValue v;
    const uint32_t rgba8 = 0x80402010u;
    EXPECT_EQ(PixelToValue(&v, &rgba8, kSurfaceRGBA8), 0);
    EXPECT_EQ(v.real, double(rgba8));
    const uint16_t rgba4 = 0xF80F; // alpha 15, red 8, green 0, blue 15
    PixelToValue(&v, &rgba4, kSurfaceRGBA4);
    EXPECT_EQ(v.real, double(0xFFFF0088u));
    const uint16_t rg8 = 0x1234;
    PixelToValue(&v, &rg8, kSurfaceRG8);
    EXPECT_EQ(v.real, double(0x1234));
    const float rgba32[4] = {0.5f, 1, 0.25f, 2};
    PixelToValue(&v, rgba32, kSurfaceRGBA32Float);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    ASSERT_EQ(v.arr->length, 4);
    EXPECT_EQ(v.arr->elements[0].real, 0.5);
    EXPECT_EQ(v.arr->elements[3].real, 2.0);
    RValue_Free(&v);
    const uint16_t half = 0x3C00; // 1.0
    PixelToValue(&v, &half, kSurfaceR16Float);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    EXPECT_EQ(v.arr->elements[0].real, 1.0);
    EXPECT_EQ(v.arr->elements[1].real, 0.0);
    RValue_Free(&v);
    EXPECT_EQ(PixelToValue(&v, &rgba8, 3), -1);
    EXPECT_EQ(v.real, 0.0);
    PixelToValue(&v, nullptr, kSurfaceRGBA8);
    EXPECT_EQ(v.real, 0.0);
}

// The frame target filled with one colour, read through the builtins.
class ScreenReads : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ScriptTest_ThrowErrors();
        WindowCreateInfo info;
        info.clientWidth = 64;
        info.clientHeight = 32;
        ASSERT_TRUE(Window_Headless().Create(info));
        ASSERT_TRUE(GR_D3D_Init(Window_Main(), 64, 32, 0));
        ASSERT_TRUE(GR_StartFrame());
        ScreenReadHost host;
        host.roomToPortPixel = [](float x, float y, int32_t* px, int32_t* py) {
            *px = int32_t(x);
            *py = int32_t(y);
        };
        host.applicationRect = [](int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
            *x1 = 0, *y1 = 0, *x2 = 64, *y2 = 32;
        };
        host.windowSize = [](int32_t* w, int32_t* h) { *w = 64, *h = 32; };
        ScreenRead_SetHost(host);
    }
    void TearDown() override
    {
        ScreenRead_SetHost(ScreenReadHost{});
        GR_EndFrame(false);
        RenderTest::TearDown();
    }
    static RValue Num(double d) { return TestValue_Real(d); }
};

TEST_F(ScreenReads, GetPixelDropsTheAlphaThatTheExtendedFormKeeps)
{
    GR_Draw_Clear(0xFF0000FFu); // opaque red
    RValue ext = TestBuiltins_Call(ScreenRead_AddFunctions, "draw_getpixel_ext", {Num(3), Num(4)});
    RValue plain = TestBuiltins_Call(ScreenRead_AddFunctions, "draw_getpixel", {Num(3), Num(4)});
    RValue outside = TestBuiltins_Call(ScreenRead_AddFunctions, "draw_getpixel", {Num(300), Num(4)});
    EXPECT_EQ(ext.real, double(0xFF0000FFu));
    EXPECT_EQ(plain.real, double(0x0000FFu));
    EXPECT_EQ(outside.real, 0.0);
}

TEST_F(ScreenReads, ScreenSavePartClipsToTheWindow)
{
    TempSandbox sandbox("bundle", "shots");
    GR_Draw_Clear(0x800000FFu);
    RValue name = TestValue_String("part.png");
    TestBuiltins_Call(ScreenRead_AddFunctions, "screen_save_part", {name, Num(-10), Num(0), Num(30), Num(8)});
    RValue_Free(&name);
    int size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile("part.png", &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GT(size, 24);
    // The header's width and height, big-endian: 20 x 8.
    EXPECT_EQ(bytes[19], 20);
    EXPECT_EQ(bytes[23], 8);
    LoadSave_FreeBlock(bytes);
}

} // namespace
