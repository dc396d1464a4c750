// The textured-quad primitives: corners, texture coordinates, colours and
// tiling as the vertex batch receives them.
#include <cmath>

#include "graphics/texture_draw.h"
#include "quad_fixture.h"

namespace {

using TextureDraw = QuadTest;

TEST_F(TextureDraw, PageEntryQuadPlacesTheTrimmedImageByOriginScaleAndDepth)
{
    TexturePageEntry e = Entry(8, 4, 16, 8, 2, 3, 16, 8, 20, 12);
    GR_DrawDepth = 7;
    ASSERT_TRUE(GR_PageEntry_DrawExt(&e, 5, 6, 100, 50, 2, -1, 0, 0x0000FF, 0.5f));
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(Batches()[0].kind, kPrimitiveTriangleList);
    EXPECT_EQ(Batches()[0].texture, GR_Texture_GetGPU(page));
    // Left (2 - 5) x 2, top (3 - 6) x -1; the negative y scale mirrors about the origin.
    ExpectVertex(v[0], 94, 53, 0.125f, 0.125f);
    ExpectVertex(v[1], 126, 53, 0.375f, 0.125f);
    ExpectVertex(v[2], 126, 45, 0.375f, 0.375f);
    ExpectVertex(v[3], 126, 45, 0.375f, 0.375f);
    ExpectVertex(v[4], 94, 45, 0.125f, 0.375f);
    ExpectVertex(v[5], 94, 53, 0.125f, 0.125f);
    for (const BatchVertex24& x : v) {
        EXPECT_EQ(x.colour, 0x7F0000FFu);
        EXPECT_EQ(x.z, 7.0f);
    }
}

TEST_F(TextureDraw, AnglesTurnCounterClockwiseAndOnlyTheGeneralFormTurnsBelowAThousandth)
{
    TexturePageEntry e = Entry(0, 0, 10, 4, 0, 0, 10, 4, 10, 4);
    GR_PageEntry_DrawExt(&e, 0, 0, 0, 0, 1, 1, 3.14159265f / 2, 0xFFFFFF, 1);
    std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[1], 0, -10, 10.0f / 64, 0); // top-right goes up the screen
    ExpectVertex(v[2], 4, -10, 10.0f / 64, 4.0f / 32);
    ExpectVertex(v[4], 4, 0, 0, 4.0f / 32);

    Batches().clear();
    GR_PageEntry_DrawExt(&e, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1);
    GR_PageEntry_DrawGeneral(&e, 0, 0, 10, 4, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[1].y, 0.0f);
    EXPECT_LT(v[7].y, -0.004f);
}

TEST_F(TextureDraw, AnEmptyTargetSizeIsWrittenBackAsOne)
{
    TexturePageEntry e = Entry(0, 0, 4, 4, 0, 0, 0, 4, 4, 4);
    GR_PageEntry_DrawExt(&e, 0, 0, 10, 10, 3, 1, 0, 0xFFFFFF, 1);
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(e.targetWidth, 1);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 3.0f);
}

TEST_F(TextureDraw, PartOfAFrameIsClippedToTheTrimmedImage)
{
    // A 30 x 10 frame whose stored image starts 5 pixels in.
    TexturePageEntry e = Entry(10, 0, 20, 10, 5, 0, 20, 10, 30, 10);
    struct Case {
        float left, width;
        size_t vertices;
        float x0, x1, u0, u1;
    };
    const Case cases[] = {
        {0, 15, 6, 105, 115, 10.0f / 64, 20.0f / 64},  // the margin cut off, the position moved
        {20, 20, 6, 100, 105, 25.0f / 64, 30.0f / 64}, // the right edge cut at the image's end
        {0, 5, 0, 0, 0, 0, 0},                         // wholly in the margin: nothing
    };
    for (const Case& c : cases) {
        Batches().clear();
        EXPECT_TRUE(GR_PageEntry_DrawPart(&e, c.left, 0, c.width, 10, 100, 0, 1, 1, 0, 0xFFFFFF, 1));
        const std::vector<BatchVertex24> v = Drawn();
        ASSERT_EQ(v.size(), c.vertices) << c.left;
        if (v.empty()) continue;
        ExpectVertex(v[0], c.x0, 0, c.u0, 0);
        ExpectVertex(v[2], c.x1, 10, c.u1, 10.0f / 32);
    }
}

TEST_F(TextureDraw, AWholeTextureOfNoWidthIsDrawnEightByEight)
{
    GR_Texture_Get(page)->width = 0;
    ASSERT_TRUE(GR_Texture_DrawExt(page, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1));
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[2], 18, 28, 1, 1);
    EXPECT_EQ(GR_Texture_Get(page)->texelWidth, 0.125f);
    EXPECT_EQ(GR_Texture_Get(page)->textureWidth * 100 + GR_Texture_Get(page)->textureHeight, 808);
    EXPECT_FALSE(GR_Texture_DrawExt(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
}

TEST_F(TextureDraw, TiledTextureStartsAtTheRemainderAndFansOneTileAtATime)
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    const int32_t tile = GR_Texture_CreateEntry(16, 16, pixels.data(), uint32_t(pixels.size()), kTexRGBA8, 0);
    // x = -5: its remainder -5 is not positive, so the first column is at -5.
    ASSERT_TRUE(GR_Texture_DrawTiled(tile, 2, 0, -5, 3, 1, 1, true, false, 0, 0, 40, 16, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    ASSERT_EQ(Batches().size(), 3u);
    const float columns[3] = {-5, 11, 27};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Batches()[i].kind, kPrimitiveTriangleFan);
        ASSERT_EQ(Batches()[i].vertices.size(), 4u);
        ExpectVertex(Batches()[i].vertices[0], columns[i] - 2, 3, 0, 0);
        ExpectVertex(Batches()[i].vertices[2], columns[i] + 14, 19, 1, 1);
    }
    EXPECT_FALSE(GR_Texture_DrawTiled(tile, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 40, 40, 0xFFFFFF, 1));
}

TEST_F(TextureDraw, TiledPageEntryCoversTheViewUnlessThePerspectiveCameraIsOn)
{
    TexturePageEntry e = Entry(0, 0, 64, 32, 0, 0, 64, 32, 64, 32);
    // The view runs from -0.999 to 640.999: 13 columns from -54, one row at y.
    ASSERT_TRUE(GR_PageEntry_DrawTiled(&e, 0, 0, 10, 20, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 13u * 6);
    ExpectVertex(v[0], -54, 20, 0, 0);
    ExpectVertex(v[6 * 12 + 2], -54 + 13 * 64, 52, 1, 1);

    Batches().clear();
    EXPECT_TRUE(GR_PageEntry_DrawTiled(&e, 0, 0, 10, 20, 0.00001f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Drawn().empty());

    CCamera perspective;
    perspective.orthographic = false;
    g_CameraManager.activeCamera = &perspective;
    GR_PageEntry_DrawTiled(&e, 0, 0, 10, 20, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1);
    g_CameraManager.activeCamera = nullptr;
    v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], 10, 20, 0, 0);
}

TEST_F(TextureDraw, CornerIdModeMarksEachCornerInTheLowBitsOfRedAndBlue)
{
    Draw_SetCornerId(true);
    GR_Texture_DrawGeneral(page, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0x123456, 0x123456, 0x123456, 0x123456, 1);
    TexturePageEntry e = Entry(0, 0, 4, 4, 0, 0, 4, 4, 4, 4);
    GR_PageEntry_DrawExt(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    for (size_t quad = 0; quad < 2; ++quad) {
        const BatchVertex24* q = &v[quad * 6];
        EXPECT_EQ(q[0].colour & 0x10001u, 0u);       // top-left: neither
        EXPECT_EQ(q[1].colour & 0x10001u, 1u);       // top-right: red
        EXPECT_EQ(q[2].colour & 0x10001u, 0x10000u); // bottom-right: blue
        EXPECT_EQ(q[4].colour & 0x10001u, 0x10001u); // bottom-left: both
    }
    EXPECT_EQ(v[0].colour >> 24, 0xFFu);
}

TEST_F(TextureDraw, SimpleFormsUseTheDrawAlphaAndCornersTakeThePointsGiven)
{
    Draw_SetAlpha(0.5f);
    TexturePageEntry e = Entry(16, 8, 8, 8, 3, 4, 8, 8, 16, 16);
    GR_PageEntry_DrawSimple(&e, 100, 200);
    GR_PageEntry_DrawCorners(&e, 0, 0, 10, 1, 12, 9, -1, 11, 0x00FF00, 1);
    const std::vector<BatchVertex24> v = Drawn();
    ASSERT_EQ(v.size(), 12u);
    ExpectVertex(v[0], 103, 204, 0.25f, 0.25f);
    ExpectVertex(v[2], 111, 212, 0.375f, 0.5f);
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
    const float points[6][2] = {{0, 0}, {10, 1}, {12, 9}, {12, 9}, {-1, 11}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[size_t(6 + i)].x, points[i][0]);
        EXPECT_EQ(v[size_t(6 + i)].y, points[i][1]);
        EXPECT_EQ(v[size_t(6 + i)].colour, 0xFF00FF00u);
    }
}

} // namespace
