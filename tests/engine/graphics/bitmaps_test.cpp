// CPU bitmaps: TBitmap strides and change counts, the loader's frames,
// CBitmap32 conversion with background removal, bleeding and smoothing,
// resizing and masks; frames read back from their pages, and strips cut from
// a loaded image.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture_fixture.h"
#include "graphics/bitmaps.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "script/errors.h"

namespace {

// A bitmap of the format whose pixels are the given bytes, row after row.
std::unique_ptr<TBitmap> BitmapOfBytes(int32_t format, int32_t w, int32_t h, const std::vector<uint8_t>& bytes)
{
    auto b = std::make_unique<TBitmap>();
    b->SetFormat(format);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* base = b->GetPixels(0, &row, &stride);
    std::copy(bytes.begin(), bytes.end(), base);
    return b;
}

// 24-bit pixels from 0xRRGGBB words (stored blue, green, red).
std::vector<uint8_t> Rgb24(const std::vector<uint32_t>& colours)
{
    std::vector<uint8_t> out;
    for (uint32_t c : colours) out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    return out;
}

TEST(TBitmapTest, StridesFollowTheFormat)
{
    const struct {
        int32_t format, width, stride;
    } cases[] = {{BITMAP_1BIT, 17, 2},  {BITMAP_4BIT, 9, 4},   {BITMAP_8BIT, 5, 5},  {BITMAP_15BIT, 5, 10},
                 {BITMAP_16BIT, 5, 10}, {BITMAP_24BIT, 5, 15}, {BITMAP_32BIT, 5, 20}};
    for (const auto& c : cases) {
        TBitmap b;
        b.SetFormat(c.format);
        b.SetWidth(c.width);
        EXPECT_EQ(b.GetStride(), c.stride) << "format " << c.format;
    }
    const struct {
        int32_t bits, format;
    } formats[] = {{1, 1}, {4, 2}, {8, 3}, {15, 4}, {16, 5}, {24, 6}, {32, 7}, {12, 7}};
    for (const auto& f : formats) EXPECT_EQ(TBitmap_FormatOfBits(f.bits), f.format) << f.bits;
}

TEST(TBitmapTest, BlocksCopiesAndChangeCounts)
{
    TBitmap a;
    EXPECT_EQ(a.GetFormat(), BITMAP_32BIT);
    EXPECT_EQ(a.ChangeCount(), -1);
    a.SetWidth(3), a.SetHeight(2);
    EXPECT_EQ(a.ChangeCount(), 1);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* base = a.GetPixels(1, &row, &stride);
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(row, base + 12);
    EXPECT_EQ(a.BlockSize(), 52 + 24);
    EXPECT_EQ(a.Block()[8], 52) << "pixel offset in the header";
    for (int i = 0; i < 24; ++i) EXPECT_EQ(base[i], 0);

    // A bitmap without a block copies only the size.
    TBitmap empty;
    empty.SetWidth(7), empty.SetHeight(5);
    TBitmap copy;
    copy.CopyFrom(&empty);
    EXPECT_EQ(copy.Block(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 7);
    EXPECT_EQ(copy.GetHeight(), 5);
    EXPECT_EQ(copy.ChangeCount(), 1) << "FreePixels and the copy each count";

    // A loader's frame comes back as a 32-bit bitmap holding the pixels; its copy too.
    const std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
    BitmapLoader loader(px.data(), 2, 1);
    EXPECT_FALSE(loader.IsMultiFrame());
    EXPECT_EQ(loader.GetFrameCount(), 1);
    EXPECT_EQ(loader.CreateBitmap(1), nullptr);
    std::unique_ptr<TBitmap> frame = loader.CreateBitmap(0);
    ASSERT_NE(frame, nullptr);
    TBitmap again;
    again.CopyFrom(frame.get());
    for (TBitmap* b : {frame.get(), &again}) {
        EXPECT_EQ(b->GetWidth(), 2);
        EXPECT_EQ(b->GetHeight(), 1);
        EXPECT_EQ(b->GetFormat(), BITMAP_32BIT);
        const uint8_t* p = b->GetPixels(0, &row, &stride);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 8), px);
    }
}

TEST(CBitmap32Test, ConversionRemovesTheKeyAndBleeds)
{
    const uint32_t A = 0x102030, B = 0x405060, K = 0xFF00FF;
    const struct {
        const char* what;
        int32_t w, h;
        std::vector<uint32_t> rgb;
        bool remove, smooth;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"opaque copy", 2, 1, {A, K}, false, false, {0xFF000000 | A, 0xFF000000 | K}},
        // Key = first pixel of the last row; left, right, above, below in that order.
        {"bleed left, above, none, above",
         3,
         2,
         {A, K, B, K, K, K},
         true,
         false,
         {0xFF000000 | A, A, 0xFF000000 | B, A, K, B}},
        {"bleed right before above",
         2,
         2,
         {A, B, K, A},
         true,
         false,
         {0xFF000000 | A, 0xFF000000 | B, A, 0xFF000000 | A}},
        {"bleed below", 1, 3, {K, B, K}, true, false, {B, 0xFF000000 | B, B}},
        // Each clear neighbour takes 0x20 of alpha.
        {"smoothing", 3, 2, {A, K, B, K, A, K}, true, true, {0xBF000000 | A, A, 0xBF000000 | B, A, 0x9F000000 | A, A}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TBitmap> source = BitmapOfBytes(BITMAP_24BIT, c.w, c.h, Rgb24(c.rgb));
        CBitmap32 b(source.get(), c.remove, c.smooth, false);
        ASSERT_TRUE(b.valid) << c.what;
        EXPECT_EQ(b.pixels, c.expected) << c.what;
    }
}

TEST(CBitmap32Test, KeptAlphaOnlyFrom32Bits)
{
    // Bytes blue, green, red, alpha.
    std::unique_ptr<TBitmap> b32 = BitmapOfBytes(BITMAP_32BIT, 2, 1, {1, 2, 3, 0x40, 9, 9, 9, 0x80});
    CBitmap32 kept(b32.get(), false, false, true);
    EXPECT_EQ(kept.pixels, (std::vector<uint32_t>{0x40030201, 0x80090909}));
    CBitmap32 opaque(b32.get(), false, false, false);
    EXPECT_EQ(opaque.pixels, (std::vector<uint32_t>{0xFF030201, 0xFF090909}));
    // With alpha kept the key is still removed.
    CBitmap32 keyed(b32.get(), true, false);
    EXPECT_EQ(keyed.pixels, (std::vector<uint32_t>{0x00090909, 0x80090909})) << "cleared and bled";

    std::unique_ptr<TBitmap> b24 = BitmapOfBytes(BITMAP_24BIT, 1, 1, {1, 2, 3});
    std::unique_ptr<TBitmap> b8 = BitmapOfBytes(BITMAP_8BIT, 1, 1, {1});
    for (const CBitmap32& invalid :
         {CBitmap32(b24.get(), false, false, true), CBitmap32(b8.get(), false, false, false)}) {
        EXPECT_FALSE(invalid.valid);
        EXPECT_EQ(invalid.GetWidth(), 0);
        EXPECT_TRUE(invalid.pixels.empty());
        EXPECT_EQ(invalid.ToTBitmap(), nullptr);
    }
}

TEST(CBitmap32Test, FillResizeCutAndMask)
{
    // A script colour is BGR; sizes below 1 become 1.
    CBitmap32 dot(0, 0, 0x0000FF);
    EXPECT_TRUE(dot.valid);
    EXPECT_EQ(dot.GetWidth(), 1);
    EXPECT_EQ(dot.pixels, std::vector<uint32_t>{0xFFFF0000});

    CBitmap32 grid(4, 4, 0);
    for (uint32_t i = 0; i < 16; ++i) grid.pixels[i] = i;
    CBitmap32 same(grid);
    same.Resize(4, 4);
    EXPECT_EQ(same.pixels, grid.pixels);
    CBitmap32 small(grid);
    small.Resize(2, 2);
    EXPECT_EQ(small.pixels, (std::vector<uint32_t>{0, 2, 8, 10}));
    int32_t bytes = 0;
    small.GetPixelBlock(&bytes);
    EXPECT_EQ(bytes, 16);
    CBitmap32 big(small);
    big.Resize(3, 1);
    EXPECT_EQ(big.pixels, (std::vector<uint32_t>{0, 0, 2}));

    CBitmap32 cut(grid, 1, 2, 3, 2);
    EXPECT_TRUE(cut.valid);
    EXPECT_EQ(cut.pixels, (std::vector<uint32_t>{9, 10, 11, 13, 14, 15}));
    EXPECT_FALSE(CBitmap32(grid, 2, 0, 3, 1).valid);
    EXPECT_FALSE(CBitmap32(grid, -1, 0, 1, 1).valid);

    float bounds[4];
    grid.GetOpaqueBounds(bounds);
    EXPECT_EQ(std::vector<float>(bounds, bounds + 4), (std::vector<float>{0, 0, 0, 0})) << "no alpha anywhere";
    grid.pixels[1 * 4 + 2] = 0x01000000;
    grid.pixels[3 * 4 + 1] = 0xFF000000;
    grid.GetOpaqueBounds(bounds);
    EXPECT_EQ(std::vector<float>(bounds, bounds + 4), (std::vector<float>{1, 1, 2, 3}));

    // Alpha = min(alpha, (r + g + b) / 3) over the shared area.
    CBitmap32 picture(3, 1, 0xFFFFFF);
    picture.pixels[2] = 0x10FFFFFF;
    CBitmap32 mask(2, 1, 0);
    mask.pixels = {0xFF302010, 0xFFFFFFFF};
    picture.ApplyAlphaMask(&mask);
    EXPECT_EQ(picture.pixels, (std::vector<uint32_t>{0x20FFFFFF, 0xFFFFFFFF, 0x10FFFFFF}));

    std::unique_ptr<TBitmap> t = picture.ToTBitmap();
    ASSERT_NE(t, nullptr);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    const uint8_t* p = t->GetPixels(0, &row, &stride);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x20}));
}

// Frames read back from a page, and strips cut from a loaded image.
class SpriteFrameBitmaps : public TextureTest {};

TEST_F(SpriteFrameBitmaps, TrimmedEntriesComeBackInPlace)
{
    // A 10 x 12 page (bytes red, green, blue, alpha), opaque red with the column
    // in blue, trimmed from a 16 x 16 frame at (3, 2).
    std::vector<uint8_t> px;
    for (int i = 0; i < 10 * 12; ++i) px.insert(px.end(), {0xFF, 0x00, uint8_t(i % 10), 0xFF});
    const int32_t page = GR_Texture_CreateFromRaw(10, 12, px.data(), uint32_t(px.size()), kTexRGBA8, 0);
    ASSERT_GE(page, 0);
    CSprite s;
    s.width = 16, s.height = 16, s.frameCount = 2, s.ownsFrameEntries = true;
    auto* e = new TexturePageEntry{};
    e->sourceWidth = e->targetWidth = 10, e->sourceHeight = e->targetHeight = 12;
    e->targetX = 3, e->targetY = 2, e->boundingWidth = e->boundingHeight = 16;
    e->texture = int16_t(page);
    // The second frame shows the page's left half stretched to 10 wide: the
    // scale 2 widens the frame to 32 and places it at column 6.
    auto* stretched = new TexturePageEntry(*e);
    stretched->sourceWidth = 5;
    s.frames = {e, stretched};
    const struct {
        int32_t width, left, step;
    } expected[] = {{16, 3, 1}, {32, 6, 2}};
    for (int32_t f = 0; f < 2; ++f) {
        std::unique_ptr<SpriteBitmap> b = s.GenerateBitmapDataForFrame(f);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->valid);
        const auto& x0 = expected[f];
        ASSERT_EQ(b->width, x0.width);
        ASSERT_EQ(b->height, 16);
        int32_t red = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < b->width; ++x) {
                const uint32_t p = b->pixels[size_t(y * b->width + x)];
                const bool inside = x >= x0.left && x < x0.left + 10 && y >= 2 && y < 14;
                const uint32_t want = inside ? 0xFFFF0000u | uint32_t((x - x0.left) / x0.step) : 0u;
                EXPECT_EQ(p, want) << "frame " << f << " at " << x << ", " << y;
                red += p != 0;
            }
        EXPECT_EQ(red, 120);
    }
    EXPECT_EQ(s.GenerateBitmapDataForFrame(2), nullptr);
    EXPECT_EQ(s.GenerateBitmapDataForFrame(-1), nullptr);

    EXPECT_TRUE(s.MakeBitmapsFromTextures());
    EXPECT_EQ(s.bitmaps.size(), 2u);
    // A frame without a page stops the read-back with false.
    stretched->texture = -1;
    EXPECT_FALSE(s.MakeBitmapsFromTextures());
    EXPECT_EQ(s.bitmaps.size(), 1u);
    s.kind = SPRITE_KIND_VECTOR2;
    EXPECT_FALSE(s.MakeBitmapsFromTextures());
    EXPECT_EQ(s.GenerateBitmapDataForFrame(0), nullptr);
    s.kind = SPRITE_KIND_BITMAP;
    s.Clear();
    GR_Texture_Unload(page);
}

TEST_F(SpriteFrameBitmaps, OtherPageFormatsAreRefused)
{
    std::vector<uint8_t> px(4 * 4, 0xFF);
    const int32_t page = GR_Texture_CreateFromRaw(4, 4, px.data(), uint32_t(px.size()), kTexR8, 0);
    ASSERT_GE(page, 0);
    CSprite s;
    s.width = 4, s.height = 4, s.frameCount = 1, s.ownsFrameEntries = true;
    auto* e = new TexturePageEntry{};
    e->sourceWidth = e->targetWidth = e->boundingWidth = 4;
    e->sourceHeight = e->targetHeight = e->boundingHeight = 4;
    e->texture = int16_t(page);
    s.frames = {e};
    std::string message;
    try {
        s.GenerateBitmapDataForFrame(0);
    } catch (const DVKRSException& ex) {
        message = ex.Message();
    }
    EXPECT_NE(message.find("GenerateBitmapDataForFrame() - can't use texture with format surface_r8unorm, must be "
                           "surface_rgba8unorm"),
              std::string::npos)
        << message;
    s.Clear();
    GR_Texture_Unload(page);
}

TEST(SpriteStrips, ImagesAreCutIntoFrames)
{
    // 100 x 2 image: column x has blue byte x; the last row's first pixel is the key.
    std::vector<uint8_t> px(100 * 2 * 4, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* p = &px[size_t(y * 100 + x) * 4];
            p[0] = uint8_t(x), p[1] = 0x10, p[2] = 0x20, p[3] = 0x80;
        }
    BitmapLoader loader(px.data(), 100, 2);
    CSprite s;
    s.LoadStrip(&loader, false, false, 3, true);
    EXPECT_EQ(s.frameCount, 3);
    EXPECT_EQ(s.width, 33);
    EXPECT_EQ(s.height, 2);
    ASSERT_EQ(s.bitmaps.size(), 3u);
    for (int32_t f = 0; f < 3; ++f) {
        ASSERT_TRUE(s.bitmaps[size_t(f)]->valid);
        EXPECT_EQ(s.bitmaps[size_t(f)]->width, 33);
        EXPECT_EQ(s.bitmaps[size_t(f)]->pixels[0], 0x80201000u | uint32_t(f * 33)) << "alpha kept";
        EXPECT_EQ(s.bitmaps[size_t(f)]->pixels[32 + 33], 0x80201000u | uint32_t(f * 33 + 32));
    }
    EXPECT_FALSE(s.transparent);

    // Removing the background: the key (column 0) goes clear, the rest opaque.
    s.LoadStrip(&loader, true, false, 0, false);
    EXPECT_EQ(s.frameCount, 1);
    EXPECT_EQ(s.width, 100);
    ASSERT_EQ(s.bitmaps.size(), 1u);
    EXPECT_EQ(s.bitmaps[0]->pixels[0], 0x00201001u) << "cleared and bled from the right";
    EXPECT_EQ(s.bitmaps[0]->pixels[1], 0xFF201001u);
    EXPECT_TRUE(s.transparent);

    s.LoadStrip(nullptr, false, false, 2, false);
    EXPECT_TRUE(s.bitmaps.empty());
}

} // namespace
