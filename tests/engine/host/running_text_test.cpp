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
#include "instances/events.h"
#include "render/vertex_batch.h"
#include "running_game.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

using TextArg = std::variant<double, std::string>;

// A builtin called with numbers and texts; its number result, -999 when it gives none.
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
    const double d = result.Kind() == VALUE_REAL ? result.real : -999;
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
void TextCollect(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (kind != kPrimitiveTriangleList || formatId != kFormatTextured) return;
    for (int32_t k = 0; k + 6 <= count; k += 6) {
        BatchVertex24 v;
        std::memcpy(&v, vertices + size_t(k) * sizeof v, sizeof v);
        g_textQuads.push_back({v.x, v.y});
    }
}

// The quads one builtin call draws.
std::vector<TextQuad> TextQuadsOf(const char* name, const std::vector<TextArg>& arguments)
{
    VertexBuilder_Flush();
    g_textQuads.clear();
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
}

} // namespace
