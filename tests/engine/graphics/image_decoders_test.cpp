// Image decoders: images written here by libpng, libjpeg, giflib and bzip2
// (and QOI-variant streams by hand) decode to their pixels; the texture
// scale halves; damaged images are refused; a PNG page becomes a texture.
#include "graphics/image_decoders.h"

#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/render/texture_fixture.h"
#include "graphics/embedded_images.h"
#include "platform/threads.h"
#include "script/jobs.h"

namespace {

using ImageDecodersBytes = std::vector<uint8_t>;

ImageDecodersBytes MakePng(int32_t w, int32_t h, const ImageDecodersBytes& px, uint32_t format)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr));
    ImageDecodersBytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr));
    out.resize(size);
    return out;
}

ImageDecodersBytes MakeJpeg(int32_t w, int32_t h, int comps, const ImageDecodersBytes& px)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = comps;
    info.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(px.data()) + size_t(info.next_scanline) * size_t(w) * size_t(comps);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    ImageDecodersBytes out(mem, mem + size);
    std::free(mem);
    return out;
}

int WriteGifBytes(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<ImageDecodersBytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A one-frame GIF over a 4-colour palette; transparent < 0 writes no control block. An
// interlaced frame's rows go in the four passes' order.
ImageDecodersBytes MakeGif(int32_t w, int32_t h, const ImageDecodersBytes& indices, int transparent,
                           bool interlaced = false)
{
    ImageDecodersBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteGifBytes, &error);
    const GifColorType colours[4] = {{10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EXPECT_EQ(EGifPutScreenDesc(gif, w, h, 2, 0, map), GIF_OK);
    if (transparent >= 0) {
        const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr), GIF_OK);
    std::vector<int32_t> rows;
    const int32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int32_t y = interlaced ? starts[pass] : 0; y < h; y += interlaced ? steps[pass] : 1) rows.push_back(y);
    for (int32_t y : rows)
        EXPECT_EQ(EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + size_t(y) * size_t(w)), w), GIF_OK);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Appends by copy (gcc 12 misreads a range insert here as out of bounds).
void Append(ImageDecodersBytes& out, const uint8_t* data, size_t size)
{
    const size_t at = out.size();
    out.resize(at + size);
    if (size > 0) std::memcpy(out.data() + at, data, size);
}

ImageDecodersBytes Qoi(uint16_t w, uint16_t h, const ImageDecodersBytes& stream)
{
    ImageDecodersBytes out = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    Append(out, stream.data(), stream.size());
    return out;
}

ImageDecodersBytes Bzip2Form(const ImageDecodersBytes& plain)
{
    ImageDecodersBytes packed(plain.size() * 2 + 600);
    unsigned int size = unsigned(packed.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                                       reinterpret_cast<char*>(const_cast<uint8_t*>(plain.data())),
                                       unsigned(plain.size()), 9, 0, 0),
              BZ_OK);
    const uint32_t n = uint32_t(plain.size());
    ImageDecodersBytes out = {'2',
                              'z',
                              'o',
                              'q',
                              plain[4],
                              plain[5],
                              plain[6],
                              plain[7],
                              uint8_t(n),
                              uint8_t(n >> 8),
                              uint8_t(n >> 16),
                              uint8_t(n >> 24)};
    Append(out, packed.data(), size);
    return out;
}

// Decoded pixels as a vector (and freed), empty on failure.
// The sizes are read through pointers: the decoder writes them.
ImageDecodersBytes Take(uint8_t* pixels, const int32_t* w, const int32_t* h)
{
    if (pixels == nullptr) return {};
    ImageDecodersBytes out(pixels, pixels + size_t(*w) * size_t(*h) * 4);
    Image_FreePixels(pixels);
    return out;
}

class ImageDecodersTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ImageDecoders_Install();
        Texture_SetGlobalScale(1);
    }
    void TearDown() override
    {
        Texture_SetGlobalScale(1);
        TextureTest::TearDown();
    }
};

} // namespace

TEST_F(ImageDecodersTest, PngImagesDecodeToRgbaWhateverTheirColourType)
{
    const ImageDecodersBytes rgba = {1, 2, 3, 4,   50, 60, 70, 0,   255, 254, 253, 252,
                                     9, 8, 7, 128, 0,  0,  0,  255, 11,  22,  33,  44};
    const ImageDecodersBytes rgb = {1, 2, 3, 50, 60, 70, 255, 254, 253, 9, 8, 7, 0, 0, 0, 11, 22, 33};
    const ImageDecodersBytes grey = {0, 17, 255, 128, 3, 200};
    struct Case {
        const ImageDecodersBytes* px;
        uint32_t format;
        int channels;
    } cases[] = {{&rgba, PNG_FORMAT_RGBA, 4}, {&rgb, PNG_FORMAT_RGB, 3}, {&grey, PNG_FORMAT_GRAY, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const ImageDecodersBytes png = MakePng(3, 2, *c.px, c.format);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(Image_GetPNGSize(png.data(), int32_t(png.size()), &w, &h));
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        const ImageDecodersBytes out = Take(Image_DecodePNG(png.data(), int32_t(png.size()), &w, &h, true), &w, &h);
        ASSERT_EQ(out.size(), 24u);
        for (size_t i = 0; i < 6; ++i) {
            const uint8_t* in = c.px->data() + i * size_t(c.channels);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(out[i * 4 + size_t(k)], c.channels == 1 ? in[0] : in[k]);
            EXPECT_EQ(out[i * 4 + 3], c.channels == 4 ? in[3] : 255);
        }
    }
}

TEST_F(ImageDecodersTest, PalettePngKeepsItsTransparencyAndSixteenBitPngIsStripped)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = 2;
    const uint8_t colours[8] = {255, 0, 0, 255, 0, 0, 255, 0};
    const uint8_t indices[3] = {0, 1, 0};
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, indices, 0, colours));
    ImageDecodersBytes png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, indices, 0, colours));
    int32_t w = 0, h = 0;
    const ImageDecodersBytes out = Take(Image_DecodePNG(png.data(), int32_t(size), &w, &h, false), &w, &h);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[0], 255);

    png_image deep{};
    deep.version = PNG_IMAGE_VERSION;
    deep.width = 2;
    deep.height = 1;
    deep.format = PNG_FORMAT_LINEAR_RGB;
    const uint16_t linear[6] = {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
    ASSERT_TRUE(png_image_write_to_memory(&deep, nullptr, &size, 0, linear, 0, nullptr));
    png.assign(size, 0);
    ASSERT_TRUE(png_image_write_to_memory(&deep, png.data(), &size, 0, linear, 0, nullptr));
    EXPECT_EQ(Take(Image_DecodePNG(png.data(), int32_t(size), &w, &h, false), &w, &h),
              (ImageDecodersBytes{255, 0, 255, 255, 0, 255, 0, 255}));
}

TEST_F(ImageDecodersTest, QoiVariantOperationsGiveTheirPixels)
{
    struct Case {
        const char* name;
        uint16_t w, h;
        ImageDecodersBytes stream;
        ImageDecodersBytes first; // the first pixel
        size_t emitted;           // pixels equal to the first
    } cases[] = {
        {"colour alpha", 1, 1, {0xF1, 0x80}, {0, 0, 0, 0x80}, 1},
        {"small zero", 1, 1, {0x80}, {0, 0, 0, 255}, 1},
        {"small -2", 1, 1, {0xAA}, {0xFE, 0xFE, 0xFE, 255}, 1},
        {"small +1", 1, 1, {0x95}, {1, 1, 1, 255}, 1},
        {"medium", 1, 1, {0xDF, 0x88}, {0xFF, 0xF8, 0xF8, 255}, 1},
        {"large alpha", 1, 1, {0xE0, 0x00, 0x01}, {0, 0, 0, 0}, 1},
        {"colour rgb", 1, 1, {0xFE, 9, 8, 7}, {9, 8, 7, 255}, 1},
        {"short run 1", 2, 1, {0x40}, {0, 0, 0, 255}, 1},
        {"short run 32", 40, 1, {0x5F}, {0, 0, 0, 255}, 32},
        {"long run 33", 40, 1, {0x60, 0x00}, {0, 0, 0, 255}, 33},
        {"run past the block", 4, 1, {0x7F, 0xFF}, {0, 0, 0, 255}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageDecodersBytes image = Qoi(c.w, c.h, c.stream);
        int32_t w = 0, h = 0;
        const ImageDecodersBytes out = Take(QOI_Decode(image.data(), int32_t(image.size()), &w, &h), &w, &h);
        ASSERT_EQ(out.size(), size_t(c.w) * c.h * 4);
        for (size_t i = 0; i < out.size() / 4; ++i)
            EXPECT_EQ(ImageDecodersBytes(out.begin() + long(i * 4), out.begin() + long(i * 4 + 4)),
                      i < c.emitted ? c.first : ImageDecodersBytes(4, 0))
                << "pixel " << i;
    }
}

TEST_F(ImageDecodersTest, QoiIndexRecallsAStoredPixelAndTheBzip2FormDecodesAlike)
{
    // Colour (9, 8, 7, 255) is stored at (9 ^ 8 ^ 7 ^ 255) & 63; a small difference moves on; index recalls.
    const uint8_t slot = (9 ^ 8 ^ 7 ^ 255) & 63;
    const ImageDecodersBytes plain = Qoi(3, 1, {0xFE, 9, 8, 7, 0x95, slot});
    const ImageDecodersBytes packed = Bzip2Form(plain);
    const ImageDecodersBytes expect = {9, 8, 7, 255, 10, 9, 8, 255, 9, 8, 7, 255};
    for (const ImageDecodersBytes* image : {&plain, &packed}) {
        int32_t w = 0, h = 0;
        ASSERT_TRUE(QOI_GetSize(image->data(), int32_t(image->size()), &w, &h));
        EXPECT_EQ(w * 10 + h, 31);
        EXPECT_EQ(Take(QOI_Decode(image->data(), int32_t(image->size()), &w, &h), &w, &h), expect);
    }
}

TEST_F(ImageDecodersTest, JpegAndGifDecodeToTheirPixels)
{
    ImageDecodersBytes rgb(8 * 8 * 3), grey(8 * 8, 90);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 40, rgb[i + 2] = 100;
    int32_t w = 0, h = 0;
    const ImageDecodersBytes colour = MakeJpeg(8, 8, 3, rgb);
    ASSERT_TRUE(JPEG_GetSize(colour.data(), int32_t(colour.size()), &w, &h));
    EXPECT_EQ(w * 100 + h, 808);
    ImageDecodersBytes out = Take(JPEG_Decode(colour.data(), int32_t(colour.size()), &w, &h), &w, &h);
    ASSERT_EQ(out.size(), 256u);
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_NEAR(out[i], 200, 3);
        EXPECT_NEAR(out[i + 1], 40, 3);
        EXPECT_NEAR(out[i + 2], 100, 3);
        EXPECT_EQ(out[i + 3], 255);
    }
    const ImageDecodersBytes mono = MakeJpeg(8, 8, 1, grey);
    out = Take(JPEG_Decode(mono.data(), int32_t(mono.size()), &w, &h), &w, &h);
    ASSERT_EQ(out.size(), 256u);
    EXPECT_NEAR(out[0], 90, 2);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[0], out[2]);

    // Colour 0 transparent beside an opaque red pixel; a blue pixel far away.
    const ImageDecodersBytes gif = MakeGif(4, 1, {0, 1, 0, 0}, 0);
    ASSERT_TRUE(GIF_GetSize(gif.data(), int32_t(gif.size()), &w, &h));
    EXPECT_EQ(w * 10 + h, 41);
    const ImageDecodersBytes plain = Take(ReadGIF(gif.data(), int32_t(gif.size()), &w, &h, false), &w, &h);
    EXPECT_EQ(plain, (ImageDecodersBytes{10, 20, 30, 0, 255, 0, 0, 255, 10, 20, 30, 0, 10, 20, 30, 0}));
    const ImageDecodersBytes bled = Take(ReadGIF(gif.data(), int32_t(gif.size()), &w, &h, true), &w, &h);
    EXPECT_EQ(bled, (ImageDecodersBytes{255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 10, 20, 30, 0}));
    const ImageDecodersBytes opaque = MakeGif(2, 1, {2, 3}, -1);
    EXPECT_EQ(Take(ReadGIF(opaque.data(), int32_t(opaque.size()), &w, &h, true), &w, &h),
              (ImageDecodersBytes{0, 255, 0, 255, 0, 0, 255, 255}));
    // An interlaced frame comes out in row order.
    const ImageDecodersBytes interlaced = MakeGif(1, 6, {0, 1, 2, 3, 2, 1}, -1, true);
    EXPECT_EQ(Take(ReadGIF(interlaced.data(), int32_t(interlaced.size()), &w, &h, false), &w, &h),
              (ImageDecodersBytes{10, 20, 30,  255, 255, 0,   0, 255, 0,   255, 0, 255,
                                  0,  0,  255, 255, 0,   255, 0, 255, 255, 0,   0, 255}));
}

TEST_F(ImageDecodersTest, TheTextureScaleHalvesWhileBothSidesAreAtLeastTwo)
{
    const ImageDecodersBytes big = MakePng(256, 100, ImageDecodersBytes(256 * 100 * 4, 77), PNG_FORMAT_RGBA);
    Texture_SetGlobalScale(4);
    int32_t w = 0, h = 0;
    ImageDecodersBytes out = Take(Image_DecodePNG(big.data(), int32_t(big.size()), &w, &h, true), &w, &h);
    EXPECT_EQ(w * 1000 + h, 64025);
    EXPECT_EQ(out[0], 77);
    out = Take(Image_DecodePNG(big.data(), int32_t(big.size()), &w, &h, false), &w, &h);
    EXPECT_EQ(w * 1000 + h, 256100);

    ImageDecodersBytes three(3 * 3 * 4, 0);
    int32_t tw = 3, th = 3;
    Image_ApplyTextureScale(three.data(), &tw, &th);
    EXPECT_EQ(tw * 10 + th, 11);

    // Four samples per pixel, truncated.
    ImageDecodersBytes square = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 255};
    Image_HalveBox(1, 1, square.data(), 2, 2, square.data());
    EXPECT_EQ(ImageDecodersBytes(square.begin(), square.begin() + 4), (ImageDecodersBytes{1, 1, 1, 64}));
}

TEST_F(ImageDecodersTest, DdsHeaderFormatsAndItsData)
{
    auto dds = [](const char* fourCC, uint32_t dxgi) {
        ImageDecodersBytes d(160, 0);
        std::memcpy(d.data(), "DDS ", 4);
        d[4] = 124, d[12] = 8, d[16] = 16, d[28] = 3, d[76] = 32, d[80] = 4;
        std::memcpy(&d[84], fourCC, 4);
        d[128] = uint8_t(dxgi);
        d[150] = 0xAB;
        return d;
    };
    struct Case {
        const char* fourCC;
        uint32_t dxgi;
        bool ok;
        uint32_t format;
        int32_t dataSize;
    } cases[] = {{"DXT5", 0, true, kTexBC3, 32},
                 {"DX10", 98, true, kTexBC7, 12},
                 {"DX10", 28, true, 99, 12},
                 {"\xFF\xFF\xFF\xFF", 0, true, 17, 32},
                 {"DXT1", 0, false, 99, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC);
        const ImageDecodersBytes d = dds(c.fourCC, c.dxgi);
        int32_t w = 0, h = 0, mips = 0, size = 0;
        uint32_t format = 99;
        ASSERT_EQ(DDS_ReadHeader(d.data(), int32_t(d.size()), &w, &h, &mips, &format, nullptr, nullptr), c.ok);
        EXPECT_EQ(format, c.format);
        if (!c.ok) continue;
        EXPECT_EQ(w * 100 + h * 10 + mips, 1683);
        uint8_t* data = DDS_CopyData(d.data(), int32_t(d.size()), &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(size, c.dataSize);
        EXPECT_EQ(data[150 - (160 - c.dataSize)], 0xAB);
        Image_FreePixels(data);
    }
    int32_t w = 0, h = 0, mips = 0;
    uint32_t format = 0;
    EXPECT_FALSE(DDS_ReadHeader(dds("DX10", 98).data(), 140, &w, &h, &mips, &format, nullptr, nullptr));

    // As a texture: the header's size, format and levels. 4 x 4 BC3 in two
    // levels needs 32 bytes and has them; with a third level stated it has
    // too few, and the upload is refused instead of reading past the data.
    ImageDecodersBytes page = dds("DXT5", 0);
    page[12] = page[16] = 4, page[28] = 2;
    GRTexture* t = GR_Texture_CreateFromImage(page.data(), uint32_t(page.size()), nullptr, true);
    EXPECT_EQ(t->width * 10 + t->height, 44);
    EXPECT_EQ(t->format, kTexBC3);
    GR_Texture_Ensure(t, true, 0);
    EXPECT_NE(t->flags & kTexResident, 0u);
    page[28] = 3;
    t = GR_Texture_CreateFromImage(page.data(), uint32_t(page.size()), nullptr, true);
    GR_Texture_Ensure(t, true, 0);
    EXPECT_EQ(t->flags & kTexResident, 0u);
}

TEST_F(ImageDecodersTest, DamagedImagesAreRefused)
{
    const ImageDecodersBytes png = MakePng(4, 4, ImageDecodersBytes(64, 7), PNG_FORMAT_RGBA);
    ImageDecodersBytes badCrc = png;
    badCrc[40] ^= 0x55; // inside the image data
    const ImageDecodersBytes jpeg = MakeJpeg(8, 8, 3, ImageDecodersBytes(192, 50));
    ImageDecodersBytes jpegGarbage = {0xFF, 0xD8, 0xFF, 0x00, 0x13, 0x37};
    const ImageDecodersBytes gif = MakeGif(2, 2, {0, 1, 2, 3}, -1);
    const ImageDecodersBytes qoiNoSize = Qoi(0, 3, {0x80});
    ImageDecodersBytes qoiBadInner = Bzip2Form(Qoi(1, 1, {0x80}));
    qoiBadInner[20] ^= 0xFF;
    ImageDecodersBytes qoiOtherSize = Bzip2Form(Qoi(1, 1, {0x80}));
    qoiOtherSize[4] = 2; // the outer header says 2 x 1, the packed image 1 x 1
    ImageDecodersBytes qoiHugeUnpacked = Bzip2Form(Qoi(1, 1, {0x80}));
    qoiHugeUnpacked[11] = 0x40; // more unpacked bytes than a 1 x 1 image can have
    struct Case {
        const char* name;
        ImageDecodersBytes data;
    } cases[] = {
        {"png truncated", ImageDecodersBytes(png.begin(), png.begin() + 30)},
        {"png damaged", badCrc},
        {"jpeg garbage", jpegGarbage},
        {"gif header only", ImageDecodersBytes(gif.begin(), gif.begin() + 13)},
        {"qoi short", ImageDecodersBytes{'f', 'i', 'o', 'q', 1, 0}},
        {"qoi zero width", qoiNoSize},
        {"qoi bad bzip2", qoiBadInner},
        {"qoi bzip2 other size", qoiOtherSize},
        {"qoi bzip2 huge", qoiHugeUnpacked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 5, h = 5;
        uint8_t* pixels = nullptr;
        const int32_t n = int32_t(c.data.size());
        switch (Texture_ImageKind(c.data.data(), uint32_t(n))) {
        case TextureImageKind::PNG: pixels = Image_DecodePNG(c.data.data(), n, &w, &h, false); break;
        case TextureImageKind::JPEG: pixels = JPEG_Decode(c.data.data(), n, &w, &h); break;
        case TextureImageKind::GIF: pixels = ReadGIF(c.data.data(), n, &w, &h, true); break;
        case TextureImageKind::QOI: pixels = QOI_Decode(c.data.data(), n, &w, &h); break;
        default: ADD_FAILURE() << "not an image kind";
        }
        EXPECT_EQ(pixels, nullptr);
        Image_FreePixels(pixels);
    }
    // A truncated PNG cannot even be sized: its texture stays 1 x 1 with the console text.
    RenderCapture::Console().clear();
    const ImageDecodersBytes cut(png.begin(), png.begin() + 20);
    GRTexture* t = GR_Texture_CreateFromImage(cut.data(), uint32_t(cut.size()), nullptr, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width * 10 + t->height, 11);
    EXPECT_NE(RenderCapture::Console().find("an error occured"), std::string::npos);
    GR_Texture_Ensure(t, true, 0); // the upload decodes nothing and does not crash
    EXPECT_EQ(t->width * 10 + t->height, 11);
}

TEST_F(ImageDecodersTest, APngPageBecomesATextureOfItsSizeAndPixels)
{
    ImageDecodersBytes px(5 * 3 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
    const ImageDecodersBytes png = MakePng(5, 3, px, PNG_FORMAT_RGBA);
    TextureInfo info;
    GRTexture* t = GR_Texture_CreateFromImage(png.data(), uint32_t(png.size()), &info, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info.width * 10 + info.height, 53);
    EXPECT_EQ(t->format, kTexRGBA8);
    Texture_SetGlobalScale(2); // made without scaling: the page is never halved
    GR_Texture_Ensure(t, true, 0);
    EXPECT_NE(t->flags & kTexResident, 0u);
    EXPECT_EQ(GR_Texture_ReadPixels(t, 0, 0, 5, 3), px);
}

namespace {

// What one worker callback handed over.
struct AsyncDecoded {
    ImageDecodersBytes pixels;
    int32_t width = 0, height = 0;
    bool flag = false;
    bool onMainThread = true;
};

struct AsyncDecodeSink {
    std::mutex lock;
    std::condition_variable done;
    std::map<intptr_t, AsyncDecoded> results;
};
AsyncDecodeSink g_asyncSink;

void OnAsyncDecoded(uint8_t* pixels, int32_t w, int32_t h, void* user, bool flag)
{
    AsyncDecoded d;
    d.width = w, d.height = h, d.flag = flag, d.onMainThread = Thread_IsMain();
    if (pixels != nullptr) d.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    Image_FreePixels(pixels);
    std::lock_guard<std::mutex> hold(g_asyncSink.lock);
    g_asyncSink.results[reinterpret_cast<intptr_t>(user)] = std::move(d);
    g_asyncSink.done.notify_all();
}

} // namespace

TEST_F(ImageDecodersTest, AsyncDecodersRunOnWorkersAndHandTheirFlagToQoiAndJpegOnly)
{
    JobManager jobs;
    jobs.Init(2);
    g_pJobManager = &jobs;
    Thread_TagAsMain();
    g_asyncSink.results.clear();
    const ImageDecodersBytes rgba = {1, 2, 3, 255, 4, 5, 6, 255};
    const ImageDecodersBytes png = MakePng(2, 1, rgba, PNG_FORMAT_RGBA);
    const ImageDecodersBytes qoi = Qoi(1, 1, {0xF1, 0x80});
    const ImageDecodersBytes gif = MakeGif(2, 1, {0, 1}, 0);
    const ImageDecodersBytes grey = {200};
    const ImageDecodersBytes jpeg = MakeJpeg(1, 1, 1, grey);
    const ImageDecodersBytes broken = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    auto user = [](intptr_t k) { return reinterpret_cast<void*>(k); };
    ASSERT_TRUE(Image_DecodePNGAsync(png.data(), int32_t(png.size()), OnAsyncDecoded, user(1), -1, true));
    ASSERT_TRUE(QOI_DecodeAsync(qoi.data(), int32_t(qoi.size()), OnAsyncDecoded, user(2), -1, true));
    ASSERT_TRUE(GIF_DecodeAsync(gif.data(), int32_t(gif.size()), OnAsyncDecoded, user(3), -1, false));
    ASSERT_TRUE(JPEG_DecodeAsync(jpeg.data(), int32_t(jpeg.size()), OnAsyncDecoded, user(4), -1, true));
    ASSERT_TRUE(Image_DecodePNGAsync(broken.data(), int32_t(broken.size()), OnAsyncDecoded, user(5), -1, false));
    // Missing data, size or callback queue nothing.
    EXPECT_FALSE(QOI_DecodeAsync(nullptr, 12, OnAsyncDecoded, user(6), -1, true));
    EXPECT_FALSE(JPEG_DecodeAsync(jpeg.data(), 0, OnAsyncDecoded, user(6), -1, true));
    EXPECT_FALSE(GIF_DecodeAsync(gif.data(), int32_t(gif.size()), nullptr, user(6), -1, true));
    {
        std::unique_lock<std::mutex> wait(g_asyncSink.lock);
        ASSERT_TRUE(
            g_asyncSink.done.wait_for(wait, std::chrono::seconds(30), [] { return g_asyncSink.results.size() == 5; }));
    }
    g_pJobManager = nullptr;
    std::map<intptr_t, AsyncDecoded>& r = g_asyncSink.results;
    for (auto& [k, d] : r) EXPECT_FALSE(d.onMainThread) << "job " << k;
    EXPECT_EQ(r[1].pixels, rgba);
    EXPECT_FALSE(r[1].flag);
    EXPECT_EQ(r[2].pixels, (ImageDecodersBytes{0, 0, 0, 0x80}));
    EXPECT_TRUE(r[2].flag);
    // The GIF bleeds: the transparent pixel takes its red neighbour's colour.
    EXPECT_EQ(r[3].pixels, (ImageDecodersBytes{255, 0, 0, 0, 255, 0, 0, 255}));
    EXPECT_EQ(r[4].pixels, (ImageDecodersBytes{200, 200, 200, 255}));
    EXPECT_TRUE(r[4].flag);
    EXPECT_TRUE(r[5].pixels.empty());
    EXPECT_EQ(r[5].width, -1);
    EXPECT_EQ(r[5].height, -1);
    // No job manager: nothing can be queued.
    EXPECT_FALSE(Image_DecodePNGAsync(png.data(), int32_t(png.size()), OnAsyncDecoded, user(7), -1, true));
}

TEST_F(ImageDecodersTest, EmbeddedImageBecomesATextureReadInPlace)
{
    // One 1 x 1 uncompressed image behind a one-entry table.
    std::vector<uint8_t> table = {1, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0};
    const uint8_t raw[32] = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 255};
    table.insert(table.end(), raw, raw + 20);
    table.resize(12 + 32);
    EmbeddedImage_Register(table.data());
    GRTexture* t = EmbeddedImage_CreateTexture(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->source, table.data() + 12);
    EXPECT_TRUE(EmbeddedImage_Contains(t->source));
    EXPECT_EQ(EmbeddedImage_CreateTexture(1), nullptr);
    EXPECT_EQ(EmbeddedImage_CreateTexture(-1), nullptr);
    GR_Texture_Free(t);
    EmbeddedImage_Register(nullptr);
}
