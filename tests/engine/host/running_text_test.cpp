// Text measuring and drawing as a running game reaches it: a data file written
// by the tools, started with Runner_StartUp on the recording device, then the
// text builtins called as script calls them, with the built-in font (advance
// 9). Quads are read from the batch as it is submitted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "fresh_runner.h"
#include "graphics/fonts.h"
#include "graphics/image_decoders.h"
#include "graphics/text_draw.h"
#include "host/frame.h"
#include "instances/events.h"
#include "render/vertex_batch.h"
#include "running_game.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

using TextArg = std::variant<double, std::string>;

// A builtin called with numbers and texts; its number result (a reference's index),
// -999 when it gives neither.
double TextCall(const char* name, const std::vector<TextArg>& arguments)
{
    std::vector<RValue> args(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (const double* d = std::get_if<double>(&arguments[i]))
            RValue_InitReal(&args[i], *d);
        else
            RValue_InitStringCopy(&args[i], std::get<std::string>(arguments[i]).c_str());
    }
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    const double d = result.Kind() == VALUE_REAL  ? result.real
                     : result.Kind() == VALUE_REF ? double(RefPayload_Index(result.bits))
                                                  : -999;
    for (RValue& a : args) RValue_Free(&a);
    RValue_Free(&result);
    return d;
}

// The top-left corner of every textured quad submitted.
struct TextQuad {
    float x, y;
    bool operator==(const TextQuad&) const = default;
};
std::vector<TextQuad> g_textQuads;
// The corner colours (top-left, top-right, bottom-right, bottom-left) of each quad.
std::vector<std::vector<uint32_t>> g_textColours;
void TextCollect(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (formatId != kFormatTextured) return;
    const int32_t step = kind == kPrimitiveTriangleList ? 6 : 4; // sprites may come as fans
    for (int32_t k = 0; k + step <= count; k += step) {
        BatchVertex24 v[6];
        std::memcpy(v, vertices + size_t(k) * sizeof(BatchVertex24), sizeof(BatchVertex24) * size_t(step));
        float x = v[0].x, y = v[0].y;
        for (int32_t i = 0; i < step; ++i) x = std::min(x, v[i].x), y = std::min(y, v[i].y);
        g_textQuads.push_back({x, y});
        g_textColours.push_back({v[0].colour, v[1].colour, v[2].colour, step == 6 ? v[4].colour : v[3].colour});
    }
}

// The quads one builtin call draws.
std::vector<TextQuad> TextQuadsOf(const char* name, const std::vector<TextArg>& arguments)
{
    VertexBuilder_Flush();
    g_textQuads.clear();
    g_textColours.clear();
    VertexBuilder_SetSink(TextCollect);
    TextCall(name, arguments);
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    return g_textQuads;
}

class RunningText : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        RunningGame game;
        // A two-frame sprite of 8 x 8 pages, for sprite fonts.
        SpriteDesc glyphs;
        glyphs.name = "spr_glyphs";
        glyphs.width = glyphs.height = 8;
        glyphs.frames = {{RunningGame::kRunningPageMarker, 0}, {RunningGame::kRunningPageMarker, 0}};
        glyphs.masks.assign(2, std::vector<uint8_t>(8, 0));
        game.sprites = {glyphs};
        const int32_t create = game.Code(RunningCode{}.Call("draw_set_font", {-1}));
        game.objects = {RunningObject("obj_text", {{EVENT_CREATE, 0, create}})};
        game.rooms = {RunningRoom("rm_text", {{0, 0, 0, 100001}})};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running) << out.Text();
        font = Font_ResolveCurrent();
        ASSERT_NE(font, nullptr);
        L = font->GetLineHeight();
    }
    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    // Where a glyph's quad starts for a pen at (x, y): its image offset less the 1-pixel border.
    TextQuad GlyphAt(char c, float x, float y) const
    {
        const FontGlyph* g = font->GetGlyph(c);
        return {x + float(g->offset - 1), y + float(g->yoffset - 1)};
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    const CFontKV* font = nullptr;
    int32_t L = 0;
};

TEST_F(RunningText, LinesSplitAtBreaksAndWrapAtWhitespace)
{
    ASSERT_EQ(font->GetShift('a'), 9);
    const struct {
        const char* text;
        double wrap;
        int32_t width, lines;
    } cases[] = {
        {"ab\r\ncd", -1, 18, 2},              // CR LF is one break
        {"ab\n\rcd", -1, 18, 2},              // and LF CR
        {"ab\r\rcd", -1, 18, 3},              // two CRs are two
        {"ab\n", -1, 18, 1},                  // a final break adds no line
        {"\nab", -1, 18, 2},                  // a leading one does
        {"aaaaaaaaaaaaaa bb cc", 50, 126, 2}, // a 126-pixel word stays whole on its line
        {"aaa bbb", 40, 27, 2},               // the space at the wrap goes
        {"aaa  bbb", 40, 27, 2},              // the trailing space of a wrapped line is cut
        {"aaa\r\nbbb ccc", 40, 27, 3},        // breaks still end lines when wrapping
        {"a\xc3\xa9z", -1, 18, 1},            // no glyph and no U+25AF: no advance
        {"", -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextCall("string_width_ext", {c.text, -1.0, c.wrap}), c.width);
        EXPECT_EQ(TextCall("string_height_ext", {c.text, -1.0, c.wrap}), c.lines == 0 ? 0 : c.lines * L);
    }
    EXPECT_EQ(TextCall("string_height_ext", {"a\nb\nc", 30.0, -1.0}), L + 2 * 30);
    EXPECT_EQ(TextCall("string_width", {"abc"}), 27);
    EXPECT_EQ(TextCall("string_height", {"abc"}), L);

    // Wrapping at a space drops it; a second space begins the next line.
    const float bOffset = float(font->GetGlyph('b')->offset - 1);
    std::vector<TextQuad> one = TextQuadsOf("draw_text_ext", {0.0, 0.0, "aaaa b", -1.0, 40.0});
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(one[4], GlyphAt('b', 0, float(L)));
    std::vector<TextQuad> two = TextQuadsOf("draw_text_ext", {0.0, 0.0, "aaaa  b", -1.0, 40.0});
    ASSERT_EQ(two.size(), 5u);
    EXPECT_EQ(two[4].x, 9 + bOffset);

    // Nothing fits: the message, and no lines.
    EXPECT_EQ(TextCall("string_width_ext", {"abc", -1.0, 5.0}), 0);
    EXPECT_NE(out.Text().find("string \"abc\" with width 5 - unable to fit\ncallstack - "), std::string::npos)
        << out.Text();
}

TEST_F(RunningText, AlignmentsMoveTheBlockAsEachFormSays)
{
    // Centring a 9-pixel line moves it left by 4 (truncated); right by the whole width.
    TextCall("draw_set_halign", {1.0});
    EXPECT_EQ(TextQuadsOf("draw_text", {100.0, 0.0, "a"}), std::vector{GlyphAt('a', 96, 0)});
    TextCall("draw_set_halign", {2.0});
    EXPECT_EQ(TextQuadsOf("draw_text", {100.0, 0.0, "a"}), std::vector{GlyphAt('a', 91, 0)});
    TextCall("draw_set_halign", {7.0}); // anything else is left
    EXPECT_EQ(TextCall("draw_get_halign", {}), 0);

    // Three lines, separation 30, middle: draw_text_ext moves up by trunc(L / 2) + 30,
    // draw_text_ext_colour by trunc(30 x 3 / 2) = 45.
    TextCall("draw_set_valign", {1.0});
    const std::vector<TextQuad> plain = TextQuadsOf("draw_text_ext", {0.0, 200.0, "a\na\na", 30.0, -1.0});
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0], GlyphAt('a', 0, float(200 - L / 2 - 30)));
    EXPECT_EQ(plain[2], GlyphAt('a', 0, float(200 - L / 2 - 30 + 60)));
    const std::vector<TextQuad> colour =
        TextQuadsOf("draw_text_ext_colour", {0.0, 200.0, "a\na\na", 30.0, -1.0, 255.0, 255.0, 255.0, 255.0, 1.0});
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_EQ(colour[0], GlyphAt('a', 0, 155));
    TextCall("draw_set_valign", {2.0});
    EXPECT_EQ(TextQuadsOf("draw_text", {0.0, 200.0, "a"}), std::vector{GlyphAt('a', 0, float(200 - L))});
    TextCall("draw_set_valign", {0.0});

    // An angle below 0.001 degrees draws as angle 0.
    const std::vector<TextQuad> flat = TextQuadsOf("draw_text_transformed", {10.0, 20.0, "ab", 2.0, 1.0, 0.0});
    EXPECT_EQ(TextQuadsOf("draw_text_transformed", {10.0, 20.0, "ab", 2.0, 1.0, 0.0005}), flat);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[1].x, 10 + 18 + 2 * float(font->GetGlyph('b')->offset - 1)); // advance 9 x scale 2

    // draw_set_font with a font that does not exist selects the built-in font.
    TextCall("draw_set_font", {12.0});
    EXPECT_EQ(Font_GetCurrent(), -1);

    // game_restart puts the alignments back.
    TextCall("draw_set_halign", {2.0});
    TextCall("draw_set_valign", {1.0});
    TextCall("game_restart", {});
    Run_DoFrame();
    EXPECT_EQ(TextCall("draw_get_halign", {}), 0);
    EXPECT_EQ(TextCall("draw_get_valign", {}), 0);
}

// A sprite font draws sprite frames along the pen, advancing over the space;
// the colour forms spread the four colours over the line by advance.
TEST_F(RunningText, SpriteFontsDrawFramesAndColourFormsBlendAlongTheLine)
{
    const double sprites = TextCall("font_add_sprite", {0.0, double('A'), 1.0, 2.0});
    ASSERT_TRUE(Font_IsValid(int32_t(sprites)));
    TextCall("draw_set_font", {sprites});
    // Frames 8 wide, separation 2: A at 10, B at 20, the space advances by 10.
    const std::vector<TextQuad> drawn = TextQuadsOf("draw_text", {10.0, 20.0, "AB A"});
    EXPECT_EQ(drawn, (std::vector<TextQuad>{{10, 20}, {20, 20}, {40, 20}}));
    EXPECT_EQ(TextCall("string_width", {"AB A"}), 40);

    // The built-in font: red to blue across "ab", green to white below. Each
    // glyph's fractions are its advance over the line's width.
    TextCall("draw_set_font", {-1.0});
    TextQuadsOf("draw_text_colour", {0.0, 0.0, "ab", 255.0, double(0xFF0000), double(0xFFFFFF), double(0x00FF00), 0.5});
    ASSERT_EQ(g_textColours.size(), 2u);
    const uint32_t half = 0x7F000000u;
    EXPECT_EQ(g_textColours[0][0], half | 0x0000FFu);
    EXPECT_EQ(g_textColours[0][1], half | 0x7F007Fu); // halfway red to blue (truncated)
    EXPECT_EQ(g_textColours[1][1], half | 0xFF0000u);
    EXPECT_EQ(g_textColours[0][3], half | 0x00FF00u);
    EXPECT_EQ(g_textColours[1][2], half | 0xFFFFFFu);
}

} // namespace
