// The PNG writer: what it writes decodes back to the same RGBA pixels, to a
// file in the save area or at a script buffer's cursor.
#include "render/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "data/buffer_table.h"
#include "data/sandbox.h"
#include "support/temp_sandbox.h"

namespace {

// Decodes PNG bytes as 8-bit RGBA; empty when they are not a PNG.
std::vector<uint8_t> PngWriterDecode(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return pixels;
}

// A 3 x 2 image whose every byte differs, alpha included.
std::vector<uint8_t> Pixels()
{
    std::vector<uint8_t> p(3 * 2 * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 11 + 3);
    return p;
}

TEST(PngWriter, AFileInTheSaveAreaDecodesBackEqual)
{
    TempSandbox sandbox("bundle", "pngtest");
    const std::vector<uint8_t> pixels = Pixels();
    ASSERT_TRUE(write_png_file("shots/first.png", pixels.data(), 3, 2, -1));
    int size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile("shots/first.png", &size);
    ASSERT_NE(bytes, nullptr);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(PngWriterDecode(bytes, size_t(size), &width, &height), pixels);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    // Bit depth 8, colour type 6 (RGB with alpha) in the header.
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 6);
    LoadSave_FreeBlock(bytes);
}

TEST(PngWriter, ABufferGetsThePngAtItsCursor)
{
    const int32_t index = Buffer_Create(4, BUFFER_GROW, 1);
    ASSERT_GE(index, 0);
    IBuffer* buffer = Buffer_Get(index);
    const uint8_t lead[3] = {0xAA, 0xBB, 0xCC};
    Buffer_WriteBlock(index, lead, 3);
    const uint8_t pixel[4] = {10, 20, 30, 40};
    ASSERT_TRUE(write_png_file(nullptr, pixel, 1, 1, index));
    ASSERT_GT(buffer->cursor, 3 + 8);
    EXPECT_EQ(buffer->data[2], 0xCC);
    EXPECT_EQ(std::memcmp(buffer->data + 3, "\x89PNG", 4), 0);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(PngWriterDecode(buffer->data + 3, size_t(buffer->cursor - 3), &width, &height),
              std::vector<uint8_t>(pixel, pixel + 4));
    EXPECT_EQ(width, 1u);
    Buffer_Free(index);
}

TEST(PngWriter, AnImageLibpngRefusesAnswersFalseAndAFileItCannotOpenToo)
{
    TempSandbox sandbox("bundle", "pngtest");
    const uint8_t pixel[4] = {};
    EXPECT_FALSE(write_png_file("empty.png", pixel, 0, 0, -1)); // a zero-sized header is an error
    EXPECT_FALSE(write_png_file("../../outside.png", pixel, 1, 1, -1));
}

} // namespace
