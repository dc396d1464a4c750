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
#include "render/shaders.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "running_game.h"
#include "sdf_shaders.h"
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

// An SDF font with an outline and a drop shadow, drawn through the demo's
// shaders: the back buffer shows the core in the draw colour, the outline ring
// and the shadow where FreeType's distance field (read back from the glyph
// cache) puts them. Pixels within a few hundredths of a threshold are the
// shaders' smoothing and are not judged.
TEST_F(RunningTextGL, AnSdfFontDrawsItsOutlineAndDropShadow)
{
    RunningGame game;
    game.shaders = SdfFontShaderDescs();
    const char* params = R"({"outlineEnable": true, "outlineDistance": 4, "outlineColour": 255,)"
                         R"( "dropShadowEnable": true, "dropShadowOffsetX": 7, "dropShadowOffsetY": 7,)"
                         R"( "dropShadowColour": 16711680})";
    RunningCode create;
    create.CallArgs("font_add", {game.Text("DejaVuSans-Bold.ttf"), 40, 0, 0, 32, 127})
        .Call("font_enable_sdf", {0, 1})
        .Call("font_sdf_spread", {0, 8});
    // font_enable_effects(0, true, json_parse(params)): the struct stays on the stack as the third argument.
    create.code.PushString(game.Text(params).text).Conv(BT_STRING, BT_VARIABLE);
    create.functions.emplace_back(create.code.Here() + 4, "json_parse");
    create.code.Call(0, 1);
    create.code.PushDouble(1).Conv(BT_DOUBLE, BT_VARIABLE).PushDouble(0).Conv(BT_DOUBLE, BT_VARIABLE);
    create.functions.emplace_back(create.code.Here() + 4, "font_enable_effects");
    create.code.Call(0, 3).PopZ(BT_VARIABLE);
    create.Call("draw_set_font", {0});
    RunningCode draw;
    draw.CallArgs("draw_text", {100, 100, game.Text("IO")});
    Start(game, std::move(create), std::move(draw));
    for (const char* name : {"__dv_sdf_shader", "__dv_sdf_effect_shader", "__dv_sdf_blur_shader"}) {
        const ShaderRecord* record = Shader_Get(Shader_FindByName(name));
        ASSERT_TRUE(record != nullptr && !record->hasError) << name << ": " << (record ? record->error : "missing");
    }
    CFontKV* font = Font_Data(0);
    ASSERT_TRUE(font != nullptr && font->IsSDF() && font->effects.enabled && font->effects.dropShadowEnable);
    Run_DoFrame();

    GRTexture* texture = GR_Texture_GetEntry(font->cache.texture)->texture;
    std::vector<uint8_t> cache;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(texture->d3d->texture, 0, cache), kGpuOk);
    const int32_t side = texture->width;
    std::vector<uint8_t> screen;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, screen), kGpuOk);
    const int32_t width = GR_D3D_SwapChainWidth();
    const int32_t spread = font->sdfSpread;

    // The distance each pixel's quads sample (texel centres on pixel centres), 0 off the quads.
    std::vector<float> field(size_t(width) * 480, 0.0f);
    int32_t pen = 100;
    for (char ch : {'I', 'O'}) {
        const FontGlyph* g = font->GetGlyph(ch);
        ASSERT_GE(g->x, 0);
        const int32_t x0 = pen + g->offset - spread - 1, y0 = 100 + g->yoffset - spread - 1;
        for (int32_t r = 0; r < g->h + 2; ++r)
            for (int32_t k = 0; k < g->w + 2; ++k) {
                const uint8_t alpha = cache[(size_t(g->y - 1 + r) * size_t(side) + size_t(g->x - 1 + k)) * 4 + 3];
                float& d = field[size_t(y0 + r) * size_t(width) + size_t(x0 + k)];
                d = std::max(d, float(alpha) / 255.0f); // quads overlap; a farther distance draws nothing
            }
        pen += g->shift;
    }
    auto at = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < width && y < 480 ? field[size_t(y) * size_t(width) + size_t(x)] : 0.0f;
    };
    const uint8_t* background = &screen[0];
    int32_t counts[4] = {}, wrong = 0;
    const float outline = 1.0f - (4.0f / (2.0f * float(spread)) + 0.5f), margin = 0.06f;
    for (int32_t y = 60; y < 200; ++y)
        for (int32_t x = 80; x < 260; ++x) {
            const float d = at(x, y), shadow = at(x - 7, y - 7);
            // 0 core (white), 1 outline (red), 2 shadow (blue), 3 background.
            int32_t kind = -1;
            if (d > 0.5f + margin)
                kind = 0;
            else if (d > outline + margin && d < 0.5f - margin)
                kind = 1;
            else if (d < outline - margin && shadow > 0.5f + margin)
                kind = 2;
            else if (d < outline - margin && shadow < 0.5f - margin)
                kind = 3;
            if (kind < 0) continue;
            static const uint8_t kWant[3][3] = {{255, 255, 255}, {0, 0, 255}, {255, 0, 0}}; // B, G, R
            const uint8_t* want = kind < 3 ? kWant[kind] : background;
            const uint8_t* got = &screen[(size_t(y) * size_t(width) + size_t(x)) * 4];
            ++counts[kind];
            if (std::abs(got[0] - want[0]) > 3 || std::abs(got[1] - want[1]) > 3 || std::abs(got[2] - want[2]) > 3) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") kind " << kind << " is " << int(got[2]) << ", "
                                  << int(got[1]) << ", " << int(got[0]) << " (d " << d << ", shadow " << shadow << ")";
            }
        }
    EXPECT_EQ(wrong, 0);
    for (int32_t count : counts) EXPECT_GT(count, 100);
}

// A sprite font drawn by draw_text_ext_colour: each frame's pattern, in the
// given colour, at its pen position (frames 8 wide, 2 apart), wrapped at 30.
TEST_F(RunningTextGL, ASpriteFontDrawsItsFramesInTheGivenColour)
{
    RunningGame game;
    // One 8 x 8 page: white where (x + 2y) % 3 is 0, clear elsewhere.
    game.pageImage.assign(8 * 8 * 4, 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if ((x + 2 * y) % 3 == 0) std::fill_n(&game.pageImage[size_t(y * 8 + x) * 4], 4, uint8_t(255));
    SpriteDesc glyphs;
    glyphs.name = "spr_glyphs";
    glyphs.width = glyphs.height = 8;
    glyphs.frames = {{RunningGame::kRunningPageMarker, 0}, {RunningGame::kRunningPageMarker, 0}};
    glyphs.masks.assign(2, std::vector<uint8_t>(8, 0));
    game.sprites = {glyphs};
    RunningCode create;
    create.CallArgs("font_add_sprite_ext", {0, game.Text("ab"), 0, 2}).Call("draw_set_font", {0});
    RunningCode draw;
    // Green (0x00FF00) in every corner; "ab ab" wraps to two lines of 20 at width 30.
    draw.CallArgs("draw_text_ext_colour", {200, 150, game.Text("ab ab"), 12, 30, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 1});
    Start(game, std::move(create), std::move(draw));
    Run_DoFrame();
    std::vector<uint8_t> screen;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, screen), kGpuOk);
    const int32_t width = GR_D3D_SwapChainWidth();
    const uint8_t* background = &screen[0];
    int32_t wrong = 0, lit = 0;
    for (int32_t y = 140; y < 190; ++y)
        for (int32_t x = 190; x < 240; ++x) {
            const int32_t line = (y - 150) / 12, k = (x - 200) % 10, r = (y - 150) % 12;
            const bool inside = y >= 150 && x >= 200 && line < 2 && x < 220 && k < 8 && r < 8;
            const bool on = inside && (k + 2 * r) % 3 == 0;
            const uint8_t* got = &screen[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const uint8_t green[3] = {0, 255, 0};
            const uint8_t* want = on ? green : background;
            lit += on ? 1 : 0;
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 80);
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
