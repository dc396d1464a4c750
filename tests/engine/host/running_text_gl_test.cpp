// Text as the running game draws it on the gl backend under EGL: a data file
// written by the tools whose Create event adds a font and whose Draw event
// draws text. The glyph cache texture read back from the device and the back
// buffer are compared with FreeType's own renderings. Skipped, with the reason,
// where EGL cannot give an OpenGL 3.3 core context.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/text_draw.h"
#include "graphics/texture_table.h"
#include "host/frame.h"
#include "instances/events.h"
#include "platform/gpu.h"
#include "platform/system_fonts.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "running_game.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// FreeType's coverage image of a character, and its place below the line's top
// and right of the pen.
struct GlImage {
    int32_t width = 0, rows = 0, top = 0, left = 0, advance = 0;
    std::vector<uint8_t> alpha;
    uint8_t At(int32_t k, int32_t r) const
    {
        return k >= 0 && r >= 0 && k < width && r < rows ? alpha[size_t(r * width + k)] : 0;
    }
};

GlImage GlFontImage(const std::string& path, float size, uint32_t c)
{
    GlImage image;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return image;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0 &&
        FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 96, 96) == 0 && FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = face->glyph->bitmap;
        image.width = int32_t(b.width);
        image.rows = int32_t(b.rows);
        image.top = std::max(0, int32_t((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6));
        image.left = face->glyph->bitmap_left;
        image.advance = int32_t((face->glyph->advance.x + 63) >> 6);
        for (int32_t r = 0; r < image.rows; ++r)
            for (int32_t k = 0; k < image.width; ++k) image.alpha.push_back(b.buffer[r * b.pitch + k]);
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return image;
}

class RunningTextGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Gpu_AllowGL(true);
        started = true;
    }
    void TearDown() override
    {
        if (!started) return;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
    }
    // A 640 x 480 game whose one instance runs `create` and draws with `draw`.
    void Start(RunningGame& game, RunningCode create, RunningCode draw)
    {
        game.header.windowWidth = 640;
        game.header.windowHeight = 480;
        const int32_t c = game.Code(std::move(create)), d = game.Code(std::move(draw));
        game.objects = {RunningObject("obj_text", {{EVENT_CREATE, 0, c}, {EVENT_DRAW, 0, d}})};
        game.rooms = {RunningRoom("rm_text", {{0, 0, 0, 100001}})};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running) << out.Text();
        ASSERT_STREQ(GR_D3D_Device()->BackendName(), "gl");
    }
    // The back buffer as the red channel of each pixel (white text on a plain background).
    std::vector<uint8_t> BackBufferRed(int32_t* width)
    {
        std::vector<uint8_t> pixels;
        EXPECT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
        *width = GR_D3D_SwapChainWidth();
        std::vector<uint8_t> red(pixels.size() / 4);
        for (size_t i = 0; i < red.size(); ++i) red[i] = pixels[i * 4 + 2];
        return red;
    }
    // Whether the back buffer shows the characters drawn from (x, y) in white over
    // the background `times` over, each glyph where FreeType puts it (within 1 of
    // each level).
    ::testing::AssertionResult ShowsLine(const std::vector<uint8_t>& red, int32_t width, int32_t x, int32_t y,
                                         const std::string& text, const std::string& path, float size, int32_t advance,
                                         int32_t times = 1)
    {
        const int32_t background = red[0];
        int32_t pen = x;
        for (char ch : text) {
            const GlImage image = GlFontImage(path, size, uint32_t(uint8_t(ch)));
            for (int32_t r = -1; r <= image.rows; ++r)
                for (int32_t k = -1; k <= image.width; ++k) {
                    const int32_t a = image.At(k, r);
                    int32_t want = background;
                    for (int32_t t = 0; t < times; ++t) want = (want * (255 - a) + 255 * a + 127) / 255;
                    const int32_t px = pen + image.left + k, py = y + image.top + r;
                    const int32_t got = red[size_t(py) * size_t(width) + size_t(px)];
                    if (std::abs(got - want) > 1)
                        return ::testing::AssertionFailure() << "'" << ch << "' pixel (" << k << ", " << r << ") is "
                                                             << got << ", FreeType's coverage gives " << want;
                }
            pen += advance > 0 ? advance : image.advance;
        }
        return ::testing::AssertionSuccess();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// The glyph cache texture on the device holds "A" and "g" as FreeType renders
// them (A again after g's new layout evicted it), and the back buffer shows
// them where the pen put them.
TEST_F(RunningTextGL, TheGlyphCacheOnTheDeviceHoldsFreeTypesImages)
{
    const std::string path = SystemFont_Folder() + "/DejaVuSans.ttf";
    RunningGame game;
    RunningCode create;
    create.CallArgs("font_add", {game.Text("DejaVuSans.ttf"), 24, 0, 0, 32, 127}, "sans").Call("draw_set_font", {0});
    RunningCode draw;
    draw.CallArgs("draw_text", {40, 100, game.Text("Ag")});
    Start(game, std::move(create), std::move(draw));
    // The first frame's taller g lays the cells out again (A goes); the second puts A back.
    Run_DoFrame();
    Run_DoFrame();

    CFontKV* font = Font_Data(0);
    ASSERT_TRUE(font != nullptr && font->IsFreeType());
    GRTexture* texture = GR_Texture_GetEntry(font->cache.texture)->texture;
    ASSERT_TRUE(texture != nullptr && texture->d3d != nullptr);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(texture->d3d->texture, 0, pixels), kGpuOk);
    const int32_t side = texture->width;
    ASSERT_EQ(pixels.size(), size_t(side) * size_t(side) * 4);
    for (char ch : {'A', 'g'}) {
        SCOPED_TRACE(std::string(1, ch));
        const FontGlyph* g = font->GetGlyph(ch);
        ASSERT_GE(g->x, 0);
        const GlImage image = GlFontImage(path, 24, uint32_t(ch));
        ASSERT_GT(image.width, 0);
        int32_t wrong = 0;
        for (int32_t r = -2; r < image.rows + 2; ++r)
            for (int32_t k = -2; k < image.width + 2; ++k) {
                const uint8_t* p = &pixels[(size_t(g->y + image.top + r) * size_t(side) + size_t(g->x + k)) * 4];
                if (p[3] != image.At(k, r) || p[0] != 255 || p[1] != 255 || p[2] != 255) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
    int32_t width = 0;
    const std::vector<uint8_t> red = BackBufferRed(&width);
    // Nothing clears the room between frames: the text is drawn over itself once.
    EXPECT_TRUE(ShowsLine(red, width, 40, 100, "Ag", path, 24, 0, 2));
}

// Whether the back buffer shows `text` in white over the background with the
// glyphs turned: `place` maps a pixel (k, r) of a glyph image, `pen` pixels
// along the line, to the screen pixel that shows it.
template <typename Place>
::testing::AssertionResult GlShowsTurned(const std::vector<uint8_t>& red, int32_t width, const std::string& text,
                                         const std::string& path, float size, int32_t advance, Place place)
{
    const int32_t background = red[0];
    int32_t pen = 0;
    for (char ch : text) {
        const GlImage image = GlFontImage(path, size, uint32_t(uint8_t(ch)));
        for (int32_t r = 0; r < image.rows; ++r)
            for (int32_t k = 0; k < image.width; ++k) {
                const int32_t a = image.At(k, r);
                const int32_t want = (background * (255 - a) + 255 * a + 127) / 255;
                int32_t px = 0, py = 0;
                place(pen + image.left + k, image.top + r, &px, &py);
                const int32_t got = red[size_t(py) * size_t(width) + size_t(px)];
                if (std::abs(got - want) > 1)
                    return ::testing::AssertionFailure() << "'" << ch << "' pixel (" << k << ", " << r << ") is " << got
                                                         << ", FreeType's coverage gives " << want;
            }
        pen += advance;
    }
    return ::testing::AssertionSuccess();
}

// The built-in font (no font set; advance 9, rendered from DejaVu Sans Mono at
// 11 points): a wrapped block centred and bottom-aligned, then a line turned
// by 90 degrees.
TEST_F(RunningTextGL, TheBuiltInFontDrawsWrappedAlignedAndTurnedText)
{
    const std::string path = SystemFont_Folder() + "/DejaVuSansMono.ttf";
    RunningGame game;
    RunningCode create;
    create.Call("draw_set_font", {-1});
    RunningCode draw;
    draw.Call("draw_set_halign", {1})
        .Call("draw_set_valign", {2})
        .CallArgs("draw_text_ext", {320, 200, game.Text("ab cd ef"), -1, 30})
        .Call("draw_set_halign", {0})
        .Call("draw_set_valign", {0})
        .CallArgs("draw_text_transformed", {100, 400, game.Text("xy"), 1, 1, 90});
    Start(game, std::move(create), std::move(draw));
    Run_DoFrame();
    const CFontKV* font = Font_BuiltIn();
    ASSERT_NE(font, nullptr);
    const int32_t L = font->GetLineHeight();
    ASSERT_GT(L, 10);
    int32_t width = 0;
    const std::vector<uint8_t> red = BackBufferRed(&width);

    // "ab cd" is 45 wide: three lines of 18, each moved left by 9; the block
    // ends at y 200.
    const char* lines[] = {"ab", "cd", "ef"};
    for (int32_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(lines[j]);
        EXPECT_TRUE(ShowsLine(red, width, 320 - 9, 200 - 3 * L + j * L, lines[j], path, 11, 9));
    }
    // Turned counter-clockwise: along the line is up the screen, down the line is right.
    EXPECT_TRUE(GlShowsTurned(red, width, "xy", path, 11, 9, [](int32_t along, int32_t down, int32_t* x, int32_t* y) {
        *x = 100 + down;
        *y = 400 - along - 1;
    }));
}

} // namespace
