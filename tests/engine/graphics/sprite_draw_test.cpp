// Sprite frame drawing: frame selection, placement from the sprite and the
// instance, culling and the failure texts.
#include <functional>

#include "graphics/sprites.h"
#include "instances/instance.h"
#include "quad_fixture.h"

namespace {

class SpriteDraw : public QuadTest {
protected:
    void SetUp() override
    {
        QuadTest::SetUp();
        // Four 16 x 16 frames side by side on the page.
        for (int16_t i = 0; i < 4; ++i) entries[i] = Entry(int16_t(i * 16), 0, 16, 16, 0, 0, 16, 16, 16, 16);
        Shape(sprite);
        sprite.frames = {&entries[0], &entries[1], &entries[2], &entries[3]};
        instance = new CInstance(0, 0, 100001, -1, false);
    }
    void TearDown() override
    {
        delete instance;
        QuadTest::TearDown();
    }

    // The frame the one quad drawn shows, from its left texture coordinate; -1 for no quad.
    static int32_t DrawnFrame()
    {
        const std::vector<BatchVertex24> v = Drawn();
        Batches().clear();
        return v.size() == 6 ? int32_t(v[0].u * 64.0f / 16.0f + 0.5f) : -1;
    }

    // A 4-frame 16 x 16 sprite with its origin in the middle, without frames yet.
    static void Shape(CSprite& s)
    {
        s.name = "spr_test";
        s.frameCount = 4;
        s.width = s.height = 16;
        s.xOrigin = s.yOrigin = 8;
        s.boundingRadius = 12;
    }

    TexturePageEntry entries[4] = {};
    CSprite sprite;
    CInstance* instance = nullptr;
};

TEST_F(SpriteDraw, FramesWrapByFloorExceptTheSimpleInstanceDrawWhichTruncates)
{
    struct Case {
        const char* what;
        std::function<void(float)> draw;
        float subImage;
        int32_t frame;
    };
    CInstance* inst = instance;
    const CSprite& s = sprite;
    const auto ext = [&s](float i) { s.Draw(i, 100, 100, 1, 1, 0, 0xFFFFFF, 1); };
    const auto simple = [&s](float i) { s.DrawSimple(i, 100, 100); };
    const auto instanceExt = [&s, inst](float i) {
        inst->imageIndex = i;
        s.DrawInstance(inst);
    };
    const auto instanceSimple = [&s, inst](float i) {
        inst->imageIndex = i;
        s.DrawInstanceSimple(inst);
    };
    inst->x = inst->y = 100;
    const Case cases[] = {
        {"Draw", ext, -1, 3},
        {"Draw", ext, -0.5f, 3},
        {"Draw", ext, 4, 0},
        {"Draw", ext, 5.9f, 1},
        {"DrawSimple", simple, -1, 3},
        {"DrawInstance", instanceExt, -0.5f, 3},
        {"DrawInstanceSimple", instanceSimple, -0.5f, 0},
        {"DrawInstanceSimple", instanceSimple, -1.5f, 3},
        {"DrawInstanceSimple", instanceSimple, 6.9f, 2},
    };
    for (const Case& c : cases) {
        c.draw(c.subImage);
        EXPECT_EQ(DrawnFrame(), c.frame) << c.what << " " << c.subImage;
    }
}

TEST_F(SpriteDraw, InstanceDrawsTakeThePositionImageSettingsAndOrigin)
{
    instance->x = 100, instance->y = 50;
    instance->imageXScale = 2;
    instance->imageBlend = 0x00FF00;
    instance->imageAlpha = 0.25f;
    sprite.DrawInstance(instance);
    std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], 84, 42, 0, 0);
    ExpectVertex(v[2], 116, 58, 0.25f, 0.5f);
    EXPECT_EQ(v[0].colour, 0x3F00FF00u);

    // The simple form ignores the image settings: scale 1, white, the draw alpha.
    Batches().clear();
    Draw_SetAlpha(0.5f);
    sprite.DrawInstanceSimple(instance);
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], 92, 42, 0, 0);
    ExpectVertex(v[2], 108, 58, 0.25f, 0.5f);
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);

    // Turned 90 degrees about the origin: the frame's top-left corner goes to the lower left.
    Batches().clear();
    sprite.Draw(0, 100, 100, 1, 1, 90, 0xFFFFFF, 1);
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], 92, 108, 0, 0);
}

TEST_F(SpriteDraw, FramesWhollyOutsideTheViewAreCulledUnlessCullingIsOff)
{
    // Radius 12: a centre 13 pixels left of the view is out, 11 is in.
    sprite.Draw(0, -13, 100, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), -1);
    sprite.Draw(0, -11, 100, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 0);
    sprite.DrawSimple(0, 100, 480 + 13);
    EXPECT_EQ(DrawnFrame(), -1);
    // The scale widens the circle; the world matrix moves it.
    sprite.Draw(0, -13, 100, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 0);
    Mat4 moved;
    moved.m[12] = 20;
    GR_Matrix_Set(MatrixKind::World, moved);
    sprite.DrawSimple(0, -13, 100);
    EXPECT_EQ(DrawnFrame(), 0);
    GR_Matrix_Set(MatrixKind::World, Mat4{});
    // The general draw culls the circle around its rectangle.
    sprite.DrawGeneral(0, 0, 0, 16, 16, -30, 100, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), -1);

    GR_Projection.spriteCulling = false;
    sprite.Draw(0, -13, 100, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnFrame(), 0);
    instance->x = 2000;
    sprite.DrawInstanceSimple(instance);
    EXPECT_EQ(DrawnFrame(), 0);
}

TEST_F(SpriteDraw, FailuresPrintTheirOperationsText)
{
    CSprite wholeTextures, lostPage, unloaded;
    Shape(wholeTextures);
    wholeTextures.textures = {-1, -1, -1, -1};
    TexturePageEntry lost = entries[0];
    lost.texture = 999;
    Shape(lostPage);
    lostPage.frames = {&lost, &lost, &lost, &lost};
    Shape(unloaded);
    unloaded.frames = {nullptr, nullptr, nullptr, nullptr};
    instance->x = instance->y = 100;

    struct Case {
        const char* what;
        std::function<void(const CSprite&)> draw;
        const char* pageText;
        const char* textureText;
    };
    CInstance* inst = instance;
    const Case cases[] = {
        {"Draw", [](const CSprite& s) { s.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }, "", ""},
        {"DrawInstance", [inst](const CSprite& s) { s.DrawInstance(inst); }, " (3)", " (4)"},
        {"DrawSimple", [](const CSprite& s) { s.DrawSimple(0, 100, 100); }, " (7)", " (6)"},
        {"DrawInstanceSimple", [inst](const CSprite& s) { s.DrawInstanceSimple(inst); }, " (9)", " (8)"},
        {"DrawStretched", [](const CSprite& s) { s.DrawStretched(0, 1, 1, 5, 5, 0xFFFFFF, 1); }, " (10)", " (11)"},
        {"DrawPart", [](const CSprite& s) { s.DrawPart(0, 0, 0, 5, 5, 1, 1, 1, 1, 0xFFFFFF, 1); }, " (12)", " (13)"},
        {"DrawGeneral", [](const CSprite& s) { s.DrawGeneral(0, 0, 0, 5, 5, 100, 100, 1, 1, 0, 1, 2, 3, 4, 1); },
         " (14)", " (15)"},
        {"DrawPos", [](const CSprite& s) { s.DrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1); }, " (5)", nullptr},
        {"DrawTiled", [](const CSprite& s) { s.DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1); },
         " (16)", " (17)"},
    };
    for (const Case& c : cases) {
        Messages().clear();
        c.draw(unloaded);
        EXPECT_EQ(Messages(), "Error: Texture page for spr_test is not loaded\n") << c.what;
        Messages().clear();
        c.draw(lostPage);
        EXPECT_EQ(Messages(), std::string("Error attempting to draw sprite") + c.pageText + " spr_test\n") << c.what;
        Messages().clear();
        c.draw(wholeTextures);
        EXPECT_EQ(Messages(), c.textureText
                                  ? std::string("Error attempting to draw sprite") + c.textureText + " spr_test\n"
                                  : std::string())
            << c.what;
    }
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(SpriteDraw, StretchedFramesPutTheirTopLeftOnThePositionAndEmptySizesDrawNothing)
{
    sprite.DrawStretched(1, 10, 20, 32, 8, 0xFF0000, 1);
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], 10, 20, 0.25f, 0);
    ExpectVertex(v[2], 42, 28, 0.5f, 0.5f);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    Batches().clear();
    const float sizes[][2] = {{0, 8}, {8, 0}, {-4, 8}, {8, -1}};
    for (const auto& size : sizes) sprite.DrawStretched(0, 10, 20, size[0], size[1], 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SpriteDraw, WholeTextureSpritesDrawTheirFramesTextureAndOtherKindsDrawNothingYet)
{
    CSprite whole;
    Shape(whole);
    whole.textures = {page};
    whole.frameCount = 1;
    whole.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], 92, 92, 0, 0);
    ExpectVertex(v[2], 156, 124, 1, 1); // the whole 64 x 32 texture
    Batches().clear();
    whole.textures.clear(); // the page belongs to the fixture

    for (int32_t kind : {SPRITE_KIND_VECTOR, SPRITE_KIND_SKELETON, SPRITE_KIND_VECTOR2}) {
        sprite.kind = kind;
        sprite.Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
        sprite.DrawSimple(0, 100, 100);
        sprite.DrawPart(0, 0, 0, 4, 4, 100, 100, 1, 1, 0xFFFFFF, 1);
        sprite.DrawStretched(0, 100, 100, 4, 4, 0xFFFFFF, 1);
        sprite.DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1);
    }
    EXPECT_TRUE(Drawn().empty());
    EXPECT_TRUE(Messages().empty());
}

} // namespace
