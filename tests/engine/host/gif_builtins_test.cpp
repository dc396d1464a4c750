// GIF recording: frames written through the builtins decode with giflib to the
// pixels, colour maps, delays and loop extension written; slots are reused;
// bad handles, surfaces and formats answer -1.
#include "host/gif_builtins.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "host/misc_builtins.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "script/errors.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

RValue GifNum(double d) { return TestValue_Real(d); }

RValue SurfaceRef(int32_t id)
{
    RValue v;
    RValue_InitRef(&v, REFTYPE_SURFACE, uint32_t(id));
    return v;
}

double GifCall(const char* name, std::vector<RValue> args)
{
    ScriptTest_ThrowErrors();
    RValue r = TestBuiltins_CallTakingStrings(Misc_AddFunctions, name, std::move(args));
    const double number =
        r.Kind() == VALUE_REAL ? r.real : (r.Kind() == VALUE_REF ? double(RefPayload_Index(r.bits)) : -99);
    RValue_Free(&r);
    return number;
}

// A surface filled by fill(x, y) -> {r, g, b}.
template <typename F> int32_t MakeSurface(int32_t w, int32_t h, F fill)
{
    const int32_t id = GR_Surface_Create(w, h, -1, kSurfaceRGBA8);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const auto c = fill(x, y);
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    GR_Surface_UploadPixels(id, px.data(), w, h);
    return id;
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

int ReadMemory(GifFileType* file, GifByteType* out, int count)
{
    auto* r = static_cast<MemoryReader*>(file->UserData);
    const size_t n = std::min(size_t(count), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return int(n);
}

// The decoded file; the caller closes it.
GifFileType* Decode(const std::vector<uint8_t>& bytes, MemoryReader& reader)
{
    reader.bytes = &bytes;
    int error = 0;
    GifFileType* file = DGifOpen(&reader, ReadMemory, &error);
    EXPECT_NE(file, nullptr);
    if (file) {
        EXPECT_EQ(DGifSlurp(file), GIF_OK);
    }
    return file;
}

std::vector<uint8_t> BufferBytes(int32_t index)
{
    IBuffer* b = Buffer_Get(index);
    if (!b) return {};
    return std::vector<uint8_t>(b->data, b->data + b->usedSize);
}

GifColorType MapColour(const GifFileType* file, const SavedImage& image, int index)
{
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
    return map->Colors[index];
}

class GifTest : public ::testing::Test {
protected:
    // Surfaces live on the GPU device.
    GifTest()
    {
        Gpu_SetBackend(&Gpu_Recording());
        GR_D3D_CreateDevice();
    }
    ~GifTest() override
    {
        Gif_CloseAll();
        GR_Surface_FreeAll();
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
    }
};

} // namespace

TEST(GifCube, IndicesAndColoursFollowTheEightEightFourCube)
{
    EXPECT_EQ(Gif_CubeIndex(255, 0, 0), 224);
    EXPECT_EQ(Gif_CubeIndex(255, 255, 255), 255);
    EXPECT_EQ(Gif_CubeIndex(0, 0, 0), 0);
    EXPECT_EQ(Gif_CubeIndex(0, 0, 255), 3);
    uint8_t rgb[3];
    Gif_CubeColour(255, rgb);
    EXPECT_EQ(rgb[0], 239); // (7.5 * 255 / 8)
    EXPECT_EQ(rgb[1], 239);
    EXPECT_EQ(rgb[2], 223); // (3.5 * 255 / 4)
    Gif_CubeColour(0, rgb);
    EXPECT_EQ(rgb[0], 15);
    EXPECT_EQ(rgb[2], 31);
}

TEST_F(GifTest, CubeFramesDecodeToTheWrittenPixelsWithTheBackgroundAroundTheSurface)
{
    // A 4 x 3 surface into an 8 x 4 GIF at (0, 0): the rest keeps the background.
    const int32_t red = MakeSurface(4, 3, [](int32_t x, int32_t) {
        return std::array<uint8_t, 3>{uint8_t(x < 2 ? 255 : 0), 0, uint8_t(x < 2 ? 0 : 255)};
    });
    const double gif = GifCall("gif_open", {GifNum(8), GifNum(4), GifNum(0x00FF00)}); // green background
    ASSERT_GE(gif, 0);
    EXPECT_EQ(GifCall("gif_add_surface", {GifNum(gif), SurfaceRef(red), GifNum(7), GifNum(0), GifNum(0), GifNum(0)}),
              0);
    // A second frame taken from offset (2, 1): only a 2 x 2 part lies inside.
    EXPECT_EQ(GifCall("gif_add_surface", {GifNum(gif), SurfaceRef(red), GifNum(12), GifNum(2), GifNum(1), GifNum(0)}),
              0);
    const double buffer = GifCall("gif_save_buffer", {GifNum(gif)});
    ASSERT_GE(buffer, 0);

    MemoryReader reader;
    GifFileType* file = Decode(BufferBytes(int32_t(buffer)), reader);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->SWidth, 8);
    EXPECT_EQ(file->SHeight, 4);
    EXPECT_EQ(file->SBackGroundColor, Gif_CubeIndex(0, 255, 0));
    ASSERT_EQ(file->ImageCount, 2);
    const SavedImage& first = file->SavedImages[0];
    EXPECT_EQ(first.ImageDesc.ColorMap, nullptr); // the global map
    const int background = Gif_CubeIndex(0, 255, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const int want = y >= 3 || x >= 4 ? background : (x < 2 ? 224 : 3);
            EXPECT_EQ(first.RasterBits[y * 8 + x], want) << x << "," << y;
        }
    const SavedImage& second = file->SavedImages[1];
    EXPECT_EQ(second.RasterBits[0], 3); // surface (2, 1)
    EXPECT_EQ(second.RasterBits[2], background);
    EXPECT_EQ(second.RasterBits[8 * 2], background);
    // Delay, no transparency, and the loop-forever extension on each frame.
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(file, 1, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 12);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    ASSERT_GE(first.ExtensionBlockCount, 2);
    EXPECT_EQ(first.ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0");
    EXPECT_EQ(first.ExtensionBlocks[1].ByteCount, 3);
    EXPECT_EQ(first.ExtensionBlocks[1].Bytes[0], 1);
    int error = 0;
    DGifCloseFile(file, &error);
    Buffer_Free(int32_t(buffer));
}

TEST_F(GifTest, QuantisedFramesCarryTheirOwnMapCloseToTheColoursUsed)
{
    // Four colour bands, 32 x 32 pixels: NeuQuant must find each band's colour.
    const uint8_t bands[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 40, 220}, {250, 250, 10}};
    const int32_t surface = MakeSurface(32, 32, [&](int32_t x, int32_t) {
        const uint8_t* c = bands[x / 8];
        return std::array<uint8_t, 3>{c[0], c[1], c[2]};
    });
    const double gif = GifCall("gif_open", {GifNum(32), GifNum(32)});
    EXPECT_EQ(
        GifCall("gif_add_surface", {GifNum(gif), SurfaceRef(surface), GifNum(5), GifNum(0), GifNum(0), GifNum(3)}), 0);
    const double buffer = GifCall("gif_save_buffer", {GifNum(gif)});
    MemoryReader reader;
    GifFileType* file = Decode(BufferBytes(int32_t(buffer)), reader);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->ImageCount, 1);
    const SavedImage& image = file->SavedImages[0];
    ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(image.ImageDesc.ColorMap->ColorCount, 256);
    for (int band = 0; band < 4; ++band) {
        const GifColorType c = MapColour(file, image, image.RasterBits[5 * 32 + band * 8 + 3]);
        EXPECT_NEAR(c.Red, bands[band][0], 6) << band;
        EXPECT_NEAR(c.Green, bands[band][1], 6) << band;
        EXPECT_NEAR(c.Blue, bands[band][2], 6) << band;
    }
    int error = 0;
    DGifCloseFile(file, &error);
    Buffer_Free(int32_t(buffer));
}

TEST_F(GifTest, SavingWritesTheFileAndFreesTheSlotForTheNextGif)
{
    TempSandbox box("game", "GifTest");
    const int32_t surface = MakeSurface(2, 2, [](int32_t, int32_t) { return std::array<uint8_t, 3>{0, 0, 0}; });
    const double first = GifCall("gif_open", {GifNum(2), GifNum(2)});
    const double second = GifCall("gif_open", {GifNum(2), GifNum(2)});
    EXPECT_NE(first, second);
    EXPECT_EQ(
        GifCall("gif_add_surface", {GifNum(first), SurfaceRef(surface), GifNum(1), GifNum(0), GifNum(0), GifNum(0)}),
        0);
    EXPECT_EQ(GifCall("gif_save", {GifNum(first), TestValue_String("clip.gif")}), 0);
    EXPECT_EQ(GifCall("gif_open", {GifNum(4), GifNum(4)}), first); // the freed slot
    // A folder in the way: the save fails, and the slot is freed all the same.
    std::filesystem::create_directories(box.dataHome + "/GifTest/taken.gif");
    EXPECT_EQ(GifCall("gif_save", {GifNum(second), TestValue_String("taken.gif")}), -1);
    EXPECT_EQ(GifCall("gif_open", {GifNum(4), GifNum(4)}), second);

    std::ifstream in(box.dataHome + "/GifTest/clip.gif", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    MemoryReader reader;
    GifFileType* file = Decode(bytes, reader);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->ImageCount, 1);
    int error = 0;
    DGifCloseFile(file, &error);
}

TEST_F(GifTest, InvalidHandlesSurfacesAndFormatsAnswerMinusOne)
{
    const int32_t surface = MakeSurface(2, 2, [](int32_t, int32_t) { return std::array<uint8_t, 3>{1, 2, 3}; });
    const int32_t floats = GR_Surface_Create(2, 2, -1, kSurfaceR32Float);
    const double gif = GifCall("gif_open", {GifNum(2), GifNum(2)});
    EXPECT_EQ(GifCall("gif_add_surface", {GifNum(gif + 5), SurfaceRef(surface), GifNum(1)}), -1);
    EXPECT_EQ(GifCall("gif_add_surface", {GifNum(gif), SurfaceRef(9999), GifNum(1)}), -1);
    CapturedStdOut out;
    EXPECT_EQ(GifCall("gif_add_surface", {GifNum(gif), SurfaceRef(floats), GifNum(1)}), -1);
    EXPECT_NE(out.Text().find("gif_add_surface - can't add surface with format surface_r32float, must be "
                              "surface_rgba8unorm"),
              std::string::npos);
    EXPECT_EQ(GifCall("gif_save", {GifNum(-1), TestValue_String("x.gif")}), -1);
    EXPECT_EQ(GifCall("gif_save_buffer", {GifNum(gif + 3)}), -1);
    EXPECT_EQ(ScriptTest_RaisedBy([] { GifCall("gif_open", {GifNum(5)}); }),
              "gif_open: must specify dimensions for gif");
    // Quantising fewer than 503 pixels is reported.
    EXPECT_EQ(
        ScriptTest_RaisedBy([&] {
            GifCall("gif_add_surface", {GifNum(gif), SurfaceRef(surface), GifNum(1), GifNum(0), GifNum(0), GifNum(2)});
        }),
        "Gif too small");
}
