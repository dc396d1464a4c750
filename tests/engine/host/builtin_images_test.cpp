// The built-in image table: its layout, its images and the membership test
// over it.
#include "host/builtin_images.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/embedded_images.h"

namespace {

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct BuiltinImagesEntry {
    uint32_t size, offset;
};

BuiltinImagesEntry EntryOf(const uint8_t* table, int i) { return {U32(table + 4 + 8 * i), U32(table + 8 + 8 * i)}; }

TEST(BuiltinImages, TableHoldsFifteenShapesABannerAndAPng)
{
    const uint8_t* table = BuiltinImages_Table();
    ASSERT_EQ(U32(table), uint32_t(kBuiltinImageCount));
    EXPECT_EQ(EntryOf(table, 0).offset, 256u);
    for (int i = 0; i < 16; ++i) {
        const BuiltinImagesEntry e = EntryOf(table, i);
        const uint8_t* image = table + e.offset;
        const uint32_t width = i < 15 ? 64 : 256, height = i < 15 ? 64 : 128;
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(image, "RAW ", 4), 0);
        EXPECT_EQ(U32(image + 4), width);
        EXPECT_EQ(U32(image + 8), height);
        EXPECT_EQ(U32(image + 12), 0u);
        EXPECT_EQ(e.size, 16 + width * height * 4);
        if (i > 0) {
            EXPECT_GE(e.offset, EntryOf(table, i - 1).offset + EntryOf(table, i - 1).size);
        }
    }
    const BuiltinImagesEntry png = EntryOf(table, 16);
    EXPECT_EQ(std::memcmp(table + png.offset, "\x89PNG\r\n\x1A\n", 8), 0);
    EXPECT_EQ(std::memcmp(table + png.offset + png.size - 8, "IEND", 4), 0);
    EXPECT_EQ(BuiltinImages_Table(), table) << "drawn once";
}

TEST(BuiltinImages, ShapesAreDrawnNotBlank)
{
    const uint8_t* table = BuiltinImages_Table();
    for (int i = 0; i < 16; ++i) {
        const BuiltinImagesEntry e = EntryOf(table, i);
        uint32_t opaque = 0, clear = 0;
        for (uint32_t p = 16 + 3; p < e.size; p += 4) (table[e.offset + p] == 0 ? clear : opaque) += 1;
        EXPECT_GT(opaque, 0u) << i;
        if (i != 14 && i != 15) {
            EXPECT_GT(clear, 0u) << "shape " << i << " leaves its corners clear";
        }
    }
}

TEST(BuiltinImages, MembershipReachesTheEndOfTheLastImage)
{
    BuiltinImages_Register();
    const uint8_t* table = BuiltinImages_Table();
    uint64_t sum = 0;
    for (int i = 0; i < kBuiltinImageCount; ++i) {
        const BuiltinImagesEntry e = EntryOf(table, i);
        sum += e.size;
        EXPECT_TRUE(EmbeddedImage_Contains(table + e.offset)) << "start of image " << i;
        EXPECT_TRUE(EmbeddedImage_Contains(table + e.offset + e.size - 1)) << "last byte of image " << i;
    }
    const BuiltinImagesEntry last = EntryOf(table, kBuiltinImageCount - 1);
    EXPECT_EQ(EmbeddedImage_Extent(), int64_t(last.offset + last.size));
    EXPECT_LT(sum, uint64_t(EmbeddedImage_Extent())) << "a sum of sizes would leave the padding's worth out";
    EXPECT_TRUE(EmbeddedImage_Contains(table));
    EXPECT_FALSE(EmbeddedImage_Contains(table - 1));
    EXPECT_FALSE(EmbeddedImage_Contains(table + EmbeddedImage_Extent()));
}

TEST(BuiltinImages, ExtentIsTheFurthestEndWhateverTheEntryOrder)
{
    // Entries out of order, with a gap and one bad entry.
    alignas(4) uint8_t table[64] = {};
    const int32_t words[] = {3, 8, 40, 4, 28, -1, 0};
    std::memcpy(table, words, sizeof words);
    EmbeddedImage_Register(table);
    EXPECT_EQ(EmbeddedImage_Extent(), 48);
    EXPECT_TRUE(EmbeddedImage_Contains(table + 47));
    EXPECT_FALSE(EmbeddedImage_Contains(table + 48));
    EmbeddedImage_Register(nullptr);
    EXPECT_FALSE(EmbeddedImage_Contains(table));
    BuiltinImages_Register();
}

} // namespace
