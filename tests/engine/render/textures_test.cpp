// GPU textures on the recording device: the CPU copy and its edge
// replication, lazy set-up with the CPU mip chain, the size limits, block
// formats the device cannot sample, flush, device re-creation and free.
#include <cstring>

#include "texture_fixture.h"

namespace {

using TexturesTest = TextureTest;

const uint8_t* Texel(const std::vector<uint8_t>& bytes, int32_t w, int32_t x, int32_t y)
{
    return &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
}

// Pixel (x, y) of a source is {x, y, 7, 9}.
std::vector<uint8_t> Source(int32_t w, int32_t h)
{
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7, p[3] = 9;
        }
    return px;
}

} // namespace

TEST_F(TexturesTest, CopySurfaceReplicatesTheLastRowAndColumnIntoALargerTexture)
{
    GRTexture* t = GR_Texture_Create(128, 64, 0, 0, kTexRGBA8);
    std::memset(t->pixels, 0xEE, 128 * 64 * 4);
    const std::vector<uint8_t> small = Source(100, 50);
    ASSERT_TRUE(Graphics::CopySurface(t, 100, 50, small.data(), uint32_t(small.size()), kTexRGBA8));
    const std::vector<uint8_t> copy(t->pixels, t->pixels + 128 * 64 * 4);
    EXPECT_EQ(Texel(copy, 128, 42, 50)[0], 42); // row 50 is the last source row
    EXPECT_EQ(Texel(copy, 128, 42, 50)[1], 49);
    EXPECT_EQ(Texel(copy, 128, 100, 17)[0], 99); // column 100 is each row's last pixel
    EXPECT_EQ(Texel(copy, 128, 100, 17)[1], 17);
    EXPECT_EQ(Texel(copy, 128, 100, 50)[0], 99); // and the corner the last pixel
    EXPECT_EQ(Texel(copy, 128, 100, 50)[1], 49);
    EXPECT_EQ(Texel(copy, 128, 101, 51)[0], 0xEE); // nothing beyond one row and column

    const std::vector<uint8_t> tall = Source(128, 80);
    ASSERT_TRUE(Graphics::CopySurface(t, 128, 80, tall.data(), uint32_t(tall.size()), kTexRGBA8));
    EXPECT_EQ(t->pixels[(63 * 128 + 5) * 4 + 1], 63);

    RenderCapture::Console().clear();
    EXPECT_FALSE(Graphics::CopySurface(t, 128, 80, tall.data(), 100, kTexRGBA8));
    EXPECT_FALSE(Graphics::CopySurface(t, 128, 80, tall.data(), uint32_t(tall.size()), kTexR8));
    EXPECT_NE(RenderCapture::Console().find("does not have enough data"), std::string::npos);
    EXPECT_NE(RenderCapture::Console().find("does not match format of destination texture"), std::string::npos);
}

TEST_F(TexturesTest, MipsOfAWideShortPageHalveInPairsOnceOneSideIsOne)
{
    std::vector<uint8_t> px(256 * 4 * 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            uint8_t* p = &px[(size_t(y) * 256 + size_t(x)) * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255;
        }
    GRTexture* t = GR_Texture_CreateFromPixels(px.data(), uint32_t(px.size()), 256, 4, nullptr, kTexRGBA8, 0);
    GR_Texture_Ensure(t, true, 1);
    ASSERT_TRUE(GR_Texture_IsCurrent(t));
    EXPECT_EQ(t->d3d->desc.mips, 9u);
    EXPECT_TRUE(t->flags & kTexHasMips);
    const struct {
        uint32_t mip;
        int32_t w, h;
    } sizes[] = {{1, 128, 2}, {2, 64, 1}, {3, 32, 1}, {8, 1, 1}};
    for (const auto& s : sizes) {
        const std::vector<uint8_t>* level = Recorder().Bytes(t->d3d->texture, s.mip);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->size(), size_t(s.w) * size_t(s.h) * 4) << s.mip;
    }
    const std::vector<uint8_t>& l1 = *Recorder().Bytes(t->d3d->texture, 1);
    const std::vector<uint8_t>& l2 = *Recorder().Bytes(t->d3d->texture, 2);
    const std::vector<uint8_t>& l3 = *Recorder().Bytes(t->d3d->texture, 3);
    EXPECT_EQ(Texel(l1, 128, 10, 1)[0], 20); // 2 x 2 floor averages
    EXPECT_EQ(Texel(l1, 128, 10, 1)[1], 2);
    EXPECT_EQ(Texel(l2, 64, 10, 0)[0], 41);
    EXPECT_EQ(Texel(l2, 64, 10, 0)[1], 1);
    EXPECT_EQ(Texel(l3, 32, 10, 0)[0], 83); // the pair (81, 85)
}

TEST_F(TexturesTest, MipModeTwoHonoursThePageFlagAndModeOneRebuildsWithAChain)
{
    GRTexture* t = Pattern(16, 16);
    GR_Texture_Ensure(t, true, 2);
    ASSERT_TRUE(GR_Texture_IsCurrent(t));
    EXPECT_EQ(t->d3d->desc.mips, 1u);
    const GpuId first = t->d3d->texture;
    GR_Texture_Ensure(t, true, 2);
    EXPECT_EQ(t->d3d->texture, first); // nothing to rebuild
    GR_Texture_Ensure(t, true, 1);
    EXPECT_NE(t->d3d->texture, first);
    EXPECT_EQ(t->d3d->desc.mips, 5u);
    EXPECT_EQ(Recorder().Bytes(first), nullptr); // the old objects went
    GR_Texture_Ensure(t, true, 0);
    EXPECT_EQ(t->d3d->desc.mips, 1u);
}

TEST_F(TexturesTest, OversizedImagesAreRefusedAtSetUpWhileRawPixelsAreClamped)
{
    std::vector<uint8_t> raw(16, 0);
    std::memcpy(raw.data(), "RAW ", 4);
    const uint32_t w = 20000, h = 100;
    std::memcpy(&raw[4], &w, 4);
    std::memcpy(&raw[8], &h, 4);
    TextureInfo info;
    GRTexture* image = GR_Texture_CreateFromImage(raw.data(), uint32_t(raw.size()), &info, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 20000);
    EXPECT_EQ(info.width, 20000);
    GR_Texture_Prefetch(image);
    EXPECT_FALSE(image->flags & kTexResident);
    ASSERT_EQ(RenderCapture::Boxes().size(), 1u);
    EXPECT_NE(RenderCapture::Boxes()[0].find("size 20000 x 100 in SetupD3DTexture"), std::string::npos);
    EXPECT_NE(RenderCapture::Boxes()[0].find("dimension (16384)"), std::string::npos);

    std::vector<uint8_t> pixels(size_t(w) * h * 4, 1);
    GRTexture* clamped =
        GR_Texture_CreateFromPixels(pixels.data(), uint32_t(pixels.size()), 20000, 100, &info, kTexRGBA8, 0);
    EXPECT_EQ(clamped->width, 16384);
    EXPECT_EQ(info.width, 16384);

    const uint8_t junk[8] = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
    EXPECT_EQ(GR_Texture_CreateFromImage(junk, 8, &info, true), nullptr);
}

TEST_F(TexturesTest, MaximumSizeFollowsTheFeatureLevel)
{
    const struct {
        uint32_t level;
        int32_t size;
    } cases[] = {{kGpuLevel11_1, 16384}, {kGpuLevel10_1, 8192}, {kGpuLevel9_3, 4096}, {kGpuLevel9_1, 2048}};
    for (const auto& c : cases) {
        GR_D3D_Shutdown();
        Gpu_Recording().SetMaxLevel(c.level);
        ASSERT_TRUE(GR_D3D_CreateDevice());
        GR_UpdateMaxTextureSize();
        EXPECT_EQ(GR_MaxTextureSize(), c.size) << std::hex << c.level;
    }
    Gpu_Recording().Reset();
}

TEST_F(TexturesTest, BlockPagesAreDecodedWhenTheDeviceCannotSampleThem)
{
    // One BC1 block: colour 0 pure red, colour 1 pure blue, texels 0 (red) and 1 (blue) alternating.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x44, 0x44, 0x44, 0x44};
    GRTexture* t = GR_Texture_CreateFromPixels(block, 8, 4, 4, nullptr, kTexBC1, kTexCreateRawCopy);
    Recorder().SetFormatSupport(GpuFormat::BC1, 0);
    GR_Texture_Ensure(t, true, 0);
    ASSERT_TRUE(GR_Texture_IsCurrent(t));
    EXPECT_EQ(t->d3d->desc.format, GpuFormat::R8G8B8A8);
    const std::vector<uint8_t>& texels = *Recorder().Bytes(t->d3d->texture);
    ASSERT_EQ(texels.size(), 64u);
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(Texel(texels, 4, 0, 0), red, 4), 0);
    EXPECT_EQ(std::memcmp(Texel(texels, 4, 1, 3), blue, 4), 0);
    EXPECT_EQ(std::memcmp(Texel(texels, 4, 2, 3), red, 4), 0);

    GRTexture* native = GR_Texture_CreateFromPixels(block, 8, 4, 4, nullptr, kTexBC1, kTexCreateRawCopy);
    Recorder().SetFormatSupport(GpuFormat::BC1, kGpuSupportTexture2D | kGpuSupportShaderSample);
    GR_Texture_Ensure(native, true, 0);
    EXPECT_EQ(native->d3d->desc.format, GpuFormat::BC1);
}

TEST_F(TexturesTest, ABC7PageOnADeviceWithoutBC7ReadsBackAsItsDecodedTexels)
{
    // An 8 x 4 page of two blocks: mode 6 in one colour (255, 129, 1, 255), then
    // mode 5 red with alpha 200.
    const uint8_t blocks[32] = {0xC0, 0xFF, 0x1F, 0x08, 0x04, 0x00, 0xFE, 0xFF, 0,    0, 0, 0, 0, 0, 0, 0,
                                0x20, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x20, 0x23, 0x03, 0, 0, 0, 0, 0, 0, 0};
    Recorder().SetFormatSupport(GpuFormat::BC7, 0);
    GRTexture* t = GR_Texture_CreateFromPixels(blocks, 32, 8, 4, nullptr, kTexBC7, kTexCreateRawCopy);
    GR_Texture_Prefetch(t);
    ASSERT_TRUE(GR_Texture_IsCurrent(t));
    EXPECT_EQ(t->d3d->desc.format, GpuFormat::R8G8B8A8);
    const std::vector<uint8_t> texels = GR_Texture_ReadPixels(t, 0, 0, 8, 4);
    ASSERT_EQ(texels.size(), 8u * 4u * 4u);
    const uint8_t first[4] = {255, 129, 1, 255}, second[4] = {255, 0, 0, 200};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(std::memcmp(Texel(texels, 8, x, y), x < 4 ? first : second, 4), 0) << x << "," << y;
}

TEST_F(TexturesTest, FlushAndDeviceRecreationMakeTheTextureAgainOnItsNextUse)
{
    GRTexture* t = Pattern(8, 8);
    GRTexture* kept = GR_Texture_Create(4, 4, 0, kTexCreateKeep, kTexRGBA8);
    GR_Texture_Prefetch(t);
    GR_Texture_Prefetch(kept);
    ASSERT_TRUE(t->flags & kTexResident);
    GR_Textures_FlushAll(false);
    EXPECT_FALSE(t->flags & kTexResident);
    EXPECT_EQ(t->d3d, nullptr);
    EXPECT_TRUE(kept->flags & kTexResident);
    EXPECT_NE(t->pixels, nullptr); // the CPU side stays

    GR_Texture_Prefetch(t);
    const int32_t surface = GR_Surface_Create(4, 4, -1, kSurfaceRGBA8);
    GR_D3D_RecoverDevice();
    EXPECT_FALSE(GR_Texture_IsCurrent(t));
    EXPECT_FALSE(GR_Surface_Exists(surface)); // surfaces go with the device
    ASSERT_NE(GR_FrameTarget(), nullptr);     // the built-in textures are made again
    EXPECT_TRUE(GR_Texture_IsCurrent(GR_FrameTarget()));
    EXPECT_NE(GR_WhiteTexture(), nullptr);
    GR_Texture_Prefetch(t);
    ASSERT_TRUE(GR_Texture_IsCurrent(t));
    const std::vector<uint8_t>& bytes = *Recorder().Bytes(t->d3d->texture);
    EXPECT_EQ(Texel(bytes, 8, 3, 5)[0], 3);
    EXPECT_EQ(Texel(bytes, 8, 3, 5)[1], 5);
}

TEST_F(TexturesTest, AColourTargetCannotBeFreedButTheFrameTargetAlwaysCan)
{
    GRTexture* target = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexRGBA8);
    ASSERT_TRUE(GR_TargetStack_Push());
    ASSERT_TRUE(GR_TargetStack_SetSlot(0, target, nullptr));
    EXPECT_EQ(ScriptTest_RaisedBy([&] { GR_Texture_Free(target); }),
              "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    EXPECT_TRUE(GR_TargetStack_IsColourTarget(target));

    GR_FrameTarget_Create();
    GRTexture* frame = GR_FrameTarget();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->flags & kTexResident);
    RenderTargetStack_SetBase(frame, nullptr);
    GR_Texture_Free(frame);
    EXPECT_EQ(GR_FrameTarget(), nullptr);
    EXPECT_EQ(GR_TargetStack_Slot(0, 0), nullptr);
    GR_TargetStack_Pop();
    GR_Texture_Free(target);
}

TEST_F(TexturesTest, FormatSupportBeforeAndAfterTheDevice)
{
    for (uint32_t format : {kTexRGBA8, kTexR16F, kTexRGBA32F}) EXPECT_TRUE(GR_IsFormatSupported(format)) << format;
    EXPECT_FALSE(GR_IsFormatSupported(kTexBC1)); // sampled, never drawn into
    Recorder().SetFormatSupport(GpuFormat::R16F, kGpuSupportTexture2D);
    EXPECT_FALSE(GR_IsFormatSupported(kTexR16F));
    GR_D3D_Shutdown();
    for (uint32_t format : {kTexDepthAlt, kTexDepth, kTexRGBA4}) EXPECT_FALSE(GR_IsFormatSupported(format)) << format;
    EXPECT_TRUE(GR_IsFormatSupported(kTexR8));
}
