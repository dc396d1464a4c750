// Saving sprite frames from a running game: a data file written by the tools,
// started with Runner_StartUp, whose sprite has no frame bitmaps until they
// are read back from its page; then sprite_save and sprite_save_strip called
// as script calls them, and the PNG files decoded again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/sandbox.h"
#include "fresh_runner.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "render/textures.h"
#include "running_game.h"
#include "script/errors.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class SpriteSaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        ImageDecoders_Install(); // as the process start does
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    ::testing::AssertionResult Start(RunningGame& game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", "saving"};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// A builtin called with a sprite, optional number and a file name, as script calls it.
void SpriteSaveCall(const char* name, double sprite, std::vector<double> numbers, const char* file)
{
    std::vector<RValue> args(numbers.size() + 2);
    RValue_InitReal(&args[0], sprite);
    for (size_t i = 0; i < numbers.size(); ++i) RValue_InitReal(&args[1 + i], numbers[i]);
    RValue_InitStringCopy(&args.back(), file);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    ASSERT_GE(id, 0) << name;
    g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    RValue_Free(&result);
}

// The RGBA pixels of a PNG in the save area; empty when it is missing.
std::vector<uint8_t> SavedPng(const char* file, int32_t* width, int32_t* height)
{
    int size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(file, &size);
    *width = *height = 0;
    if (bytes == nullptr) return {};
    uint8_t* pixels = Image_DecodePNG(bytes, size, width, height, false);
    LoadSave_FreeBlock(bytes);
    if (pixels == nullptr) return {};
    std::vector<uint8_t> out(pixels, pixels + size_t(*width) * size_t(*height) * 4);
    Image_FreePixels(pixels);
    return out;
}

// A 96 x 32 page of red, green and blue thirds; three 32 x 32 frames show them.
RunningGame ThreeFrameGame()
{
    RunningGame game;
    game.pageWidth = 96, game.pageHeight = 32;
    game.pageImage.resize(96 * 32 * 4);
    const uint8_t third[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x) std::copy_n(third[x / 32], 4, &game.pageImage[size_t(y * 96 + x) * 4]);
    SpriteDesc s;
    s.name = "spr_three";
    s.width = s.height = 32;
    s.bboxRight = s.bboxBottom = 31;
    for (int k = 0; k < 3; ++k) {
        TexturePageDesc e;
        e.sourceX = int16_t(k * 32);
        e.sourceWidth = e.sourceHeight = 32;
        e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 32;
        game.pages.push_back(e);
        s.frames.push_back({RunningGame::kRunningPageMarker, uint32_t(k)});
    }
    game.sprites = {s};
    game.objects = {RunningObject("obj_idle", {})};
    game.rooms = {RunningRoom("rm_saving", {{0, 0, 0, 100001}})};
    return game;
}

TEST_F(SpriteSaving, FramesReadBackFromThePageSaveAsPngs)
{
    RunningGame game = ThreeFrameGame();
    ASSERT_TRUE(Start(game));
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->bitmaps.empty());

    // A sprite from the data file has no frame bitmaps to save.
    SpriteSaveCall("sprite_save", 0, {0}, "none.png");
    SpriteSaveCall("sprite_save_strip", 0, {}, "none_strip.png");
    const std::string before = out.Text();
    EXPECT_NE(before.find("sprite_save() failed - no bitmap data available\n"), std::string::npos) << before;
    EXPECT_NE(before.find("sprite_save_strip() failed - Missing bitmap data\n"), std::string::npos) << before;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(SavedPng("none.png", &w, &h).empty());
    EXPECT_TRUE(SavedPng("none_strip.png", &w, &h).empty());

    ASSERT_TRUE(s->MakeBitmapsFromTextures());
    ASSERT_EQ(s->bitmaps.size(), 3u);
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int k = 0; k < 3; ++k) {
        const std::string file = "frame" + std::to_string(k) + ".png";
        SpriteSaveCall("sprite_save", 0, {double(k)}, file.c_str());
        const std::vector<uint8_t> px = SavedPng(file.c_str(), &w, &h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
        ASSERT_EQ(px.size(), 32u * 32u * 4u) << file;
        for (size_t i = 0; i < px.size(); i += 4)
            ASSERT_EQ(std::vector<uint8_t>(px.begin() + long(i), px.begin() + long(i) + 4),
                      std::vector<uint8_t>(colours[k], colours[k] + 4))
                << file << " pixel " << i / 4;
    }
    // The sub-image is not wrapped.
    SpriteSaveCall("sprite_save", 0, {3}, "past.png");
    EXPECT_TRUE(SavedPng("past.png", &w, &h).empty());
    EXPECT_NE(out.Text().find("no bitmap data available", before.size()), std::string::npos);

    SpriteSaveCall("sprite_save_strip", 0, {}, "strip.png");
    const std::vector<uint8_t> strip = SavedPng("strip.png", &w, &h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 32);
    ASSERT_EQ(strip.size(), 96u * 32u * 4u);
    for (int y = 0; y < 32; y += 31)
        for (int x = 0; x < 96; ++x) {
            const uint8_t* p = &strip[size_t(y * 96 + x) * 4];
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(colours[x / 32], colours[x / 32] + 4))
                << x << ", " << y;
        }
}

// A frame bitmap made into a texture of its own reads back as the page showed
// it: red, green and blue keep their places.
TEST_F(SpriteSaving, FrameBitmapBecomesATextureThatReadsBack)
{
    RunningGame game = ThreeFrameGame();
    ASSERT_TRUE(Start(game));
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->MakeBitmapsFromTextures());
    ASSERT_EQ(s->bitmaps.size(), 3u);
    SpriteBitmap& red = *s->bitmaps[0];
    red.pixels[size_t(5 * 32 + 7)] = 0x80123456; // one pixel of its own
    const int32_t index = GR_Texture_CreateFromBitmap(&red);
    ASSERT_GE(index, 0);
    GRTexture* texture = GR_Texture_GetGPU(index);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 32);
    EXPECT_EQ(texture->height, 32);
    const std::vector<uint8_t> block = texture->ReadRegion(0, 0, 32, 32);
    ASSERT_EQ(block.size(), 32u * 32u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    const size_t own = size_t(5 * 32 + 7) * 4;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + long(own), block.begin() + long(own) + 4),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x80}));
    // A region past the edge reads zero there; no bitmap gives no texture.
    const std::vector<uint8_t> edge = texture->ReadRegion(30, 0, 4, 1);
    ASSERT_EQ(edge.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(edge.begin() + 8, edge.end()), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(edge[0], 255);
    EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);
    SpriteBitmap invalid;
    EXPECT_EQ(GR_Texture_CreateFromBitmap(&invalid), -1);
}

} // namespace
