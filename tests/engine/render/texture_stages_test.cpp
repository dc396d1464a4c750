// Texture stages and pixel transfer on the recording device: refusals while a
// texture is a target, the white texture in empty stages, clipped read-back
// and writes, depth packing, and a page drawn through the batch.
#include <algorithm>
#include <cstring>

#include "texture_fixture.h"

namespace {

class TextureStagesTest : public TextureTest {
protected:
    static GRTexture* Target(int32_t w, int32_t h) { return GR_Texture_Create(w, h, 0, kTexCreateTarget, kTexRGBA8); }
    static GRTexture* Depth(int32_t w, int32_t h) { return GR_Texture_Create(w, h, 0, kTexCreateDepth, kTexDepth); }
};

} // namespace

TEST_F(TextureStagesTest, ATextureDrawnIntoIsRefusedAsASourceOnlyAboveTheBaseLevel)
{
    GRTexture* colour = Target(8, 8);
    GRTexture* depth = Depth(8, 8);
    GRTexture* page = Pattern(4, 4);
    ASSERT_TRUE(GR_TargetStack_SetSlot(0, colour, depth));
    GR_SetTextureStage(1, colour, false); // the base level refuses nothing
    EXPECT_EQ(GR_TextureStage(1), colour);
    GR_SetTextureStage(1, nullptr, false);

    ASSERT_TRUE(GR_TargetStack_Push());
    GR_SetTextureStage(1, page, false);
    GR_SetTextureStage(1, colour, false);
    GR_SetTextureStage(2, depth, false);
    EXPECT_EQ(GR_TextureStage(1), page);
    EXPECT_EQ(GR_TextureStage(2), nullptr);
    EXPECT_NE(RenderCapture::Console().find("Trying to set texture that is also bound as surface - bailing...\n"),
              std::string::npos);
    EXPECT_NE(RenderCapture::Console().find("Trying to set texture that is also bound as depth buffer - bailing...\n"),
              std::string::npos);
    GR_SetTextureStage(2, depth, true); // forced binds are not checked
    EXPECT_EQ(GR_TextureStage(2), depth);
}

TEST_F(TextureStagesTest, BindingATargetEmptiesTheStagesThatHeldItAndTheyShowWhite)
{
    GRTexture* colour = Target(8, 8);
    GR_SetTexture(3, colour);
    ASSERT_EQ(GR_TextureStage(3), colour);
    GR_Texture_Ensure(GR_WhiteTexture(), true, -1);
    const GpuId white = GR_WhiteTexture()->d3d->texture;
    Recorder().ClearLog();
    ASSERT_TRUE(GR_TargetStack_Push());
    ASSERT_TRUE(GR_TargetStack_SetSlot(0, colour, nullptr));
    EXPECT_EQ(GR_TextureStage(3), nullptr);
    EXPECT_TRUE(Logged("SetTexture 3 " + std::to_string(white)));
    EXPECT_TRUE(Logged("SetRenderTargets " + std::to_string(colour->d3d->rtv) + " 0"));
    GR_TargetStack_Pop();
    EXPECT_TRUE(Logged("SetRenderTargets " + std::to_string(GR_D3D_BackBufferView()) + " 0") ||
                GR_D3D_BackBufferView() == 0);
}

TEST_F(TextureStagesTest, ReadPixelsZeroFillsWhatLiesOutsideTheTexture)
{
    GRTexture* t = Pattern(100, 100);
    const struct {
        int32_t x, y;
        int32_t firstX, firstY; // the block position of the texture's first readable texel
    } cases[] = {{-5, 0, 5, 0}, {0, -3, 0, 3}, {95, 95, 0, 0}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> block = GR_Texture_ReadPixels(t, c.x, c.y, 10, 10);
        ASSERT_EQ(block.size(), 400u);
        const uint8_t* first = &block[(size_t(c.firstY) * 10 + size_t(c.firstX)) * 4];
        EXPECT_EQ(first[0], uint8_t(std::max(c.x, 0))) << c.x << "," << c.y;
        EXPECT_EQ(first[1], uint8_t(std::max(c.y, 0))) << c.x << "," << c.y;
        EXPECT_EQ(first[3], 255);
        if (c.firstX > 0) {
            EXPECT_EQ(block[size_t(c.firstX - 1) * 4 + 3], 0); // the column before it: zero
        }
    }
    const std::vector<uint8_t> edge = GR_Texture_ReadPixels(t, 95, 95, 10, 10);
    EXPECT_EQ(edge[(5 * 10 + 5) * 4 + 3], 0); // past the bottom-right corner
    EXPECT_TRUE(GR_Texture_ReadPixels(t, 100, 0, 10, 10).empty());
    EXPECT_TRUE(GR_Texture_ReadPixels(t, -10, 0, 10, 10).empty());
}

TEST_F(TextureStagesTest, WritesAreClippedAndLeaveTheCpuCopyAlone)
{
    GRTexture* t = Pattern(8, 8);
    std::vector<uint8_t> ones(4 * 4 * 4, 1);
    GR_Texture_WriteRect(ones.data(), t, -2, 6, 4, 4); // only a 2 x 2 corner lands
    const std::vector<uint8_t> back = GR_Texture_ReadPixels(t, 0, 0, 8, 8);
    auto at = [&](int32_t x, int32_t y) { return &back[(size_t(y) * 8 + size_t(x)) * 4]; };
    EXPECT_EQ(at(0, 6)[3], 1);
    EXPECT_EQ(at(1, 7)[3], 1);
    EXPECT_EQ(at(2, 6)[3], 255);
    EXPECT_EQ(at(0, 5)[3], 255);
    EXPECT_EQ(t->pixels[(6 * 8) * 4 + 3], 255);

    t->pixels[(2 * 8 + 3) * 4] = 77; // a changed CPU texel goes up with its rectangle
    EXPECT_TRUE(GR_Texture_UploadRect(t, 3, 2, 1, 1));
    EXPECT_EQ(GR_Texture_ReadPixels(t, 3, 2, 1, 1)[0], 77);
    EXPECT_TRUE(GR_Texture_UploadRect(t, 50, 50, 2, 2));
    EXPECT_FALSE(GR_Texture_UploadRect(Target(4, 4), 0, 0, 1, 1));
}

TEST_F(TextureStagesTest, DepthIsPackedInTheLow24BitsAndClamped)
{
    GRTexture* depth = Depth(2, 2);
    const float write[4] = {1.5f, -0.5f, 0.5f, 0.25f};
    ASSERT_TRUE(GR_Texture_WriteDepth(write, depth));
    const std::vector<uint8_t>& texels = *Recorder().Bytes(depth->d3d->texture);
    uint32_t v[4];
    std::memcpy(v, texels.data(), 16);
    EXPECT_EQ(v[0] & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(v[1] & 0xFFFFFFu, 0u);
    EXPECT_EQ(v[2] & 0xFFFFFFu, 8388607u);
    const std::vector<float> read = GR_Texture_ReadDepth(depth);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_FLOAT_EQ(read[0], 1.0f);
    EXPECT_FLOAT_EQ(read[1], 0.0f);
    EXPECT_NEAR(read[3], 0.25f, 1e-6);

    GR_D3D_Shutdown();
    Gpu_Recording().SetMaxLevel(kGpuLevel10_0);
    ASSERT_TRUE(GR_D3D_CreateDevice());
    EXPECT_FALSE(GR_Texture_WriteDepth(write, depth));
    Gpu_Recording().Reset();
}

TEST_F(TextureStagesTest, APageDrawnThroughTheBatchIsBoundToStageZeroAndReadsBackUnchanged)
{
    GRTexture* page = Pattern(16, 16);
    const std::vector<uint8_t> uploaded(page->pixels, page->pixels + 16 * 16 * 4);
    auto twoTriangles = [&] {
        for (int i = 0; i < 2; ++i) {
            auto* v =
                static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, page, kFormatTextured, 3));
            for (int k = 0; k < 3; ++k) v[k] = BatchVertex24{0, 0, 0xFFFFFFFFu, float(k), 0, 0};
        }
        VertexBuilder_Flush();
    };
    twoTriangles(); // grows the staging to hold both
    GR_SetTexture(0, nullptr);
    Recorder().ClearLog();
    twoTriangles();
    ASSERT_TRUE(GR_Texture_IsCurrent(page));
    const std::string bind = "SetTexture 0 " + std::to_string(page->d3d->texture);
    const auto& log = Recorder().Log();
    const auto bound = std::find(log.begin(), log.end(), bind);
    ASSERT_NE(bound, log.end());
    EXPECT_NE(std::find(bound, log.end(), "Draw TriangleList 6 0"), log.end()); // bound before the one draw
    EXPECT_EQ(GR_TextureStage(0), page);
    EXPECT_EQ(GR_Texture_ReadPixels(page, 0, 0, 16, 16), uploaded);

    // An untextured draw shows the white texture in stage 0.
    auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, 3));
    for (int k = 0; k < 3; ++k) v[k] = BatchVertex16{float(k), 0, 0, 0xFFFFFFFFu};
    VertexBuilder_Flush();
    EXPECT_EQ(GR_TextureStage(0), nullptr);
    EXPECT_EQ(log.back(), "Draw TriangleList 3 0");
    EXPECT_TRUE(Logged("SetTexture 0 " + std::to_string(GR_WhiteTexture()->d3d->texture)));

    // A freed texture stops being the batch's and the stages' texture.
    VertexBuilder_Begin(kPrimitiveTriangleList, page, kFormatTextured, 3);
    VertexBuilder_Unreserve(3);
    GR_Texture_Free(page);
    VertexBuilder_Flush();
}
