// Laid-out text and distance-field font effects in a running game: a data file
// written by the tools (with the demo's three SDF shaders), started with
// Runner_StartUp on the recording device. Layouts use a sprite font whose
// characters and space advance 10 pixels; batches are read as they are submitted,
// with the shader and sampler filters they were drawn with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/fonts.h"
#include "graphics/image_decoders.h"
#include "graphics/text_draw.h"
#include "graphics/texture_table.h"
#include "instances/events.h"
#include "render/render_states.h"
#include "render/shaders.h"
#include "render/vertex_batch.h"
#include "running_game.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/object.h"
#include "script/string.h"
#include "sdf_shaders.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// One submitted batch of textured quads: the shader applied, the filters sent
// for its base texture stage, and each quad's top-left corner.
struct LayoutBatch {
    std::string shader;
    uint32_t magFilter = 0, minFilter = 0;
    std::vector<std::pair<float, float>> corners;
};
std::vector<LayoutBatch> g_layoutBatches;

void LayoutCollect(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (formatId != kFormatTextured) return;
    LayoutBatch b;
    const ShaderRecord* applied = Shader_GetApplied();
    b.shader = applied != nullptr && applied->name != nullptr ? applied->name : "";
    const int32_t stage = std::max(Shader_BaseTextureStage(), 0);
    b.magFilter = RenderStateManager::GetAppliedSamplerState(stage, 0);
    b.minFilter = RenderStateManager::GetAppliedSamplerState(stage, 1);
    const int32_t step = kind == kPrimitiveTriangleList ? 6 : 4;
    for (int32_t k = 0; k + step <= count; k += step) {
        BatchVertex24 v[6];
        std::memcpy(v, vertices + size_t(k) * sizeof(BatchVertex24), sizeof(BatchVertex24) * size_t(step));
        float x = v[0].x, y = v[0].y;
        for (int32_t i = 0; i < step; ++i) x = std::min(x, v[i].x), y = std::min(y, v[i].y);
        b.corners.emplace_back(x, y);
    }
    g_layoutBatches.push_back(std::move(b));
}

// A builtin called with these values; its result (raw storage the caller frees).
RValue LayoutCallValues(const char* name, std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    return result;
}

RValue LayoutNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue LayoutText(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v;
}

// font_enable_effects(font, enable, json_parse(params)); the error it raises, if any.
std::string LayoutEnableEffects(double font, bool enable, const char* json)
{
    try {
        std::vector<RValue> args = {LayoutNumber(font), LayoutNumber(enable ? 1 : 0)};
        if (json != nullptr) args.push_back(LayoutCallValues("json_parse", {LayoutText(json)}));
        RValue r = LayoutCallValues("font_enable_effects", std::move(args));
        RValue_Free(&r);
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

// The values a shader's CPU copy holds for a uniform.
std::vector<float> LayoutUniform(const char* shader, const char* name, int32_t n)
{
    const ShaderRecord* record = Shader_Get(Shader_FindByName(shader));
    const int32_t handle = Shader_GetUniform(record, name);
    const CompiledShader* c = record != nullptr ? CompiledShader_Get(record->compiled) : nullptr;
    if (c == nullptr || handle < 0) return {};
    const ShaderUniform& u = c->uniforms[size_t(handle)];
    std::vector<float> values(static_cast<size_t>(n));
    std::memcpy(values.data(), c->buffers[size_t(u.buffer)].data.data() + u.offset, size_t(n) * 4);
    return values;
}

class RunningTextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        RunningGame game;
        SpriteDesc glyphs;
        glyphs.name = "spr_glyphs";
        glyphs.width = glyphs.height = 8;
        glyphs.frames = {{RunningGame::kRunningPageMarker, 0}, {RunningGame::kRunningPageMarker, 0}};
        glyphs.masks.assign(2, std::vector<uint8_t>(8, 0));
        game.sprites = {glyphs};
        game.shaders = SdfFontShaderDescs();
        // A sprite font of "a" and "b" (8 + 2 apart; the space takes the widest), and an SDF font.
        RunningCode create;
        create.CallArgs("font_add_sprite_ext", {0, game.Text("ab"), 0, 2})
            .CallArgs("font_add", {game.Text("DejaVuSans.ttf"), 24, 0, 0, 32, 127})
            .Call("font_enable_sdf", {1, 1})
            .Call("font_sdf_spread", {1, 8}); // new fonts take FreeType's spread, which other tests change
        const int32_t c = game.Code(std::move(create));
        game.objects = {RunningObject("obj_text", {{EVENT_CREATE, 0, c}})};
        game.rooms = {RunningRoom("rm_text", {{0, 0, 0, 100001}})};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running) << out.Text();
        ASSERT_TRUE(Font_IsValid(0) && Font_IsValid(1)) << out.Text();
        ASSERT_EQ(Font_Data(0)->GetShift('a'), 10);
        ASSERT_EQ(Font_Data(0)->GetShift(' '), 10);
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
    // The batches one call draws.
    template <typename Draw> std::vector<LayoutBatch> Batches(Draw&& draw)
    {
        VertexBuilder_Flush();
        g_layoutBatches.clear();
        VertexBuilder_SetSink(LayoutCollect);
        draw();
        VertexBuilder_Flush();
        VertexBuilder_SetSink(nullptr);
        return g_layoutBatches;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
};

std::u32string LayoutLineText(const TextLayoutLine& l) { return l.text; }

// The layout's lines, widths, places and heights for the edge cases, with the
// sprite font (characters and spaces 10 wide, line height 8).
TEST_F(RunningTextLayout, LinesAreLaidOutIntoTheFrame)
{
    Font_SetCurrent(0);
    const float ls = 4, ps = 6; // line and paragraph spacing
    const struct {
        const char* name;
        const char* text;
        int32_t W, H, align;
        bool wrap, breakWords;
        std::vector<std::u32string> lines;
        std::vector<float> widths, xs, ys, extras;
        float widest, height;
    } cases[] = {
        // clang-format off
        // A LF LF B without wrap: three lines, the middle one empty; ps only after the last.
        {"breaks", "a\n\nb", 0, 0, 0, false, false, {U"a", U"", U"b"}, {10, 0, 10}, {0, 0, 0}, {0, 12, 24},
         {0, 0, 0}, 10, 3 * 8 + 2 * ls},
        {"CR LF once", "a\r\nb\n", 0, 0, 0, false, false, {U"a", U"b"}, {10, 10}, {0, 0}, {0, 12}, {0, 0}, 10,
         2 * 8 + ls},
        // 60 + 50 in 100: the second word moves down; the first line is 60 wide.
        {"60 + 50 in 100", "aaaaaa bbbbb", 100, 0, 0, true, false, {U"aaaaaa", U"bbbbb"}, {60, 50}, {0, 0},
         {0, 12}, {0, 0}, 60, 2 * 8 + ls},
        // Justify spreads the first line's spare 20 over its one gap; the last line stays.
        {"justify", "aaaa bbb bb", 100, 0, 3, true, false, {U"aaaa bbb", U"bb"}, {80, 20}, {0, 0}, {0, 12},
         {20, 0}, 80, 2 * 8 + ls},
        // Break words: a 250-pixel word in 100 gives 100, 100 and 50.
        {"break words", "aaaaaaaaaabbbbbbbbbbaaaaa", 100, 0, 0, true, true,
         {U"aaaaaaaaaa", U"bbbbbbbbbb", U"aaaaa"}, {100, 100, 50}, {0, 0, 0}, {0, 12, 24}, {0, 0, 0}, 100,
         3 * 8 + 2 * ls},
        // Without breaking, a wide word has a line of its own.
        {"wide word", "ab aaaaaaaaaaaa", 50, 0, 0, true, false, {U"ab", U"aaaaaaaaaaaa"}, {20, 120}, {0, 0},
         {0, 12}, {0, 0}, 120, 2 * 8 + ls},
        // Wide words alone on their lines, the last one ending its paragraph: no empty line after it.
        {"wide words", "aaaaaaaaaaaa aaaaaaaaaaaa", 50, 0, 0, true, false, {U"aaaaaaaaaaaa", U"aaaaaaaaaaaa"},
         {120, 120}, {0, 0}, {0, 12}, {0, 0}, 120, 2 * 8 + ls},
        // Two spaces are one when wrapping, two when not; leading spaces go when wrapping.
        {"spaces wrapped", "  ab  ab", 1000, 0, 0, true, false, {U"ab ab"}, {50}, {0}, {0}, {0}, 50, 8},
        {"spaces kept", "ab  ab", 0, 0, 0, false, false, {U"ab  ab"}, {60}, {0}, {0}, {0}, 60, 8},
        // Paragraphs: an all-space one makes no line but takes its place.
        {"paragraphs", "ab\n   \nab", 100, 0, 0, true, false, {U"ab", U"ab"}, {20, 20}, {0, 0},
         {0, 2 * (8 + ls) + 2 * ps}, {0, 0}, 20, 3 * 8 + 2 * ls + 2 * ps},
        // Centre and right against the widest line without wrap, the frame with it.
        {"centre", "aaaa\nab", 0, 0, 1, false, false, {U"aaaa", U"ab"}, {40, 20}, {0, 10}, {0, 12}, {0, 0}, 40,
         2 * 8 + ls},
        {"right wrapped", "ab", 100, 0, 2, true, false, {U"ab"}, {20}, {80}, {0}, {0}, 20, 8},
        // Vertical alignment with wrap only.
        {"bottom", "ab", 100, 50, 0x200, true, false, {U"ab"}, {20}, {0}, {42}, {0}, 20, 8},
        {"middle", "ab", 100, 50, 0x100, true, false, {U"ab"}, {20}, {0}, {21}, {0}, 20, 8},
        {"bottom unwrapped", "ab", 100, 50, 0x200, false, false, {U"ab"}, {20}, {0}, {0}, {0}, 20, 8},
        {"empty", "", 100, 0, 0, true, false, {}, {}, {}, {}, {}, 0, -ls - ps},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayoutList list;
        float widest = -1, height = -1;
        GR_Text_LayoutLines(c.text, list, c.W, c.H, c.align, c.wrap, c.breakWords, 0, ls, ps, &widest, &height);
        ASSERT_EQ(list.lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(i);
            const TextLayoutLine& l = list.lines[i];
            EXPECT_TRUE(LayoutLineText(l) == c.lines[i]);
            EXPECT_FLOAT_EQ(l.width, c.widths[i]);
            EXPECT_FLOAT_EQ(l.x, c.xs[i]);
            EXPECT_FLOAT_EQ(l.y, c.ys[i]);
            EXPECT_FLOAT_EQ(l.extraPerSpace, c.extras[i]);
        }
        EXPECT_FLOAT_EQ(widest, c.widest);
        EXPECT_FLOAT_EQ(height, c.height);
    }

    // A null text leaves the results; character spacing widens words and gaps.
    TextLayoutList list;
    float widest = -7, height = -7;
    GR_Text_LayoutLines(nullptr, list, 100, 100, 0, true, false, 0, 0, 0, &widest, &height);
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(widest, -7);
    GR_Text_LayoutLines("ab ab", list, 100, 0, 0, true, false, 3, 0, 0, &widest, &height);
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_FLOAT_EQ(list.lines[0].width, 5 * 10 + 4 * 3); // cs between the five characters

    // The measuring forms restore the current font.
    Font_SetCurrent(-1);
    GR_Text_Layout("aa\nb", 0, 0, 2, 0, &widest, &height);
    EXPECT_FLOAT_EQ(widest, 20);
    EXPECT_FLOAT_EQ(height, 2 * 8 + 2);
    GR_Text_LayoutExt("aaaa bbbb", 0, 50, true, false, 0, 0, 0, &widest, &height);
    EXPECT_FLOAT_EQ(widest, 40);
    EXPECT_FLOAT_EQ(height, 16);
    EXPECT_EQ(Font_GetCurrent(), -1);
}

// Drawing laid-out lines: each line at its place, cs after every character and,
// for texture fonts, the justification after each space; a sprite frame's
// corner lands on the pen.
TEST_F(RunningTextLayout, LaidOutLinesDrawWithSpacingAndJustification)
{
    auto corners = [this](const TextLayoutList& list, float cs) {
        std::vector<std::pair<float, float>> all;
        for (const LayoutBatch& b : Batches([&] { GR_Text_DrawLines(100, 50, list, cs, nullptr, false); }))
            all.insert(all.end(), b.corners.begin(), b.corners.end());
        return all;
    };
    // Sprite font, cs 2: "ab" is 10 + 2 + 10 + 2 = 24, gaps F = 12; the third word wraps.
    Font_SetCurrent(0);
    TextLayoutList list;
    float widest = 0, height = 0;
    GR_Text_LayoutLines("ab ab ab", list, 70, 0, 3, true, false, 2, 5, 0, &widest, &height);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_FLOAT_EQ(list.lines[0].width, 60);
    EXPECT_FLOAT_EQ(list.lines[0].extraPerSpace, 10);
    const std::vector<std::pair<float, float>> sprite = {{100, 50}, {112, 50}, {136, 50},
                                                         {148, 50}, {100, 63}, {112, 63}};
    EXPECT_EQ(corners(list, 2), sprite);

    // The built-in font (advance 9): "ab" is 22, the first line 55, so 5 more per space.
    Font_SetCurrent(-1);
    const CFontKV* builtIn = Font_ResolveCurrent();
    GR_Text_LayoutLines("ab ab ab", list, 60, 0, 3, true, false, 2, 0, 0, &widest, &height);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_FLOAT_EQ(list.lines[0].extraPerSpace, 5);
    const FontGlyph* a = builtIn->GetGlyph('a');
    const FontGlyph* b = builtIn->GetGlyph('b');
    const float ya = float(50 + a->yoffset - 1), yb = float(50 + b->yoffset - 1);
    const float line = float(builtIn->lineHeight);
    const std::vector<std::pair<float, float>> texture = {
        {float(100 + a->offset - 1), ya},        {float(111 + b->offset - 1), yb},
        {float(138 + a->offset - 1), ya},        {float(149 + b->offset - 1), yb},
        {float(100 + a->offset - 1), ya + line}, {float(111 + b->offset - 1), yb + line}};
    EXPECT_EQ(corners(list, 2), texture);

    // The baseline flag moves the pen down by line height - ascender - ascender offset.
    std::vector<std::pair<float, float>> onBaseline;
    for (const LayoutBatch& batch : Batches([&] { GR_Text_DrawLines(100, 50, list, 2, nullptr, true); }))
        onBaseline.insert(onBaseline.end(), batch.corners.begin(), batch.corners.end());
    const float down = float(builtIn->lineHeight - builtIn->ascender - builtIn->ascenderOffset);
    ASSERT_EQ(onBaseline.size(), texture.size());
    for (size_t i = 0; i < texture.size(); ++i)
        EXPECT_EQ(onBaseline[i], std::make_pair(texture[i].first, texture[i].second + down));
}

// font_enable_effects: the keys, the "Color" spellings, the clamps, and the missing font.
TEST_F(RunningTextLayout, FontEffectsTakeTheKeysOfTheStruct)
{
    EXPECT_EQ(LayoutEnableEffects(1, true,
                                  R"({"thickness": 40, "coreAlpha": 2, "glowEnable": true, "glowEnd": 80,
                                      "glowColor": 255, "outlineColour": 65280, "outlineColor": 1,
                                      "dropShadowOffsetX": -100, "dropShadowSoftness": -3, "dropShadowEnable": 1})"),
              "");
    const FontEffects& e = Font_Data(1)->effects;
    EXPECT_TRUE(e.enabled);
    EXPECT_EQ(e.thickness, 32);
    EXPECT_EQ(e.coreAlpha, 1);
    EXPECT_TRUE(e.glowEnable);
    EXPECT_EQ(e.glowEnd, 64);
    EXPECT_EQ(e.glowStart, 0);          // absent: kept
    EXPECT_EQ(e.glowColour, 255u);      // read through its "Color" spelling
    EXPECT_EQ(e.outlineColour, 65280u); // the "Colour" spelling wins
    EXPECT_EQ(e.dropShadowOffsetX, -100);
    EXPECT_EQ(e.dropShadowSoftness, 0);
    EXPECT_TRUE(e.dropShadowEnable);
    EXPECT_EQ(e.dropShadowColour, 0xFF000000u);

    EXPECT_EQ(LayoutEnableEffects(1, false, nullptr), "");
    EXPECT_FALSE(e.enabled);
    EXPECT_EQ(e.thickness, 32);

    RValue params;
    Font_Data(1)->GetEffectParams(&params);
    EXPECT_EQ(RValue_ToReal(DVObjectBase_FindMemberByName(params.obj, "glowColour")), 255);
    EXPECT_TRUE(RValue_ToBool(DVObjectBase_FindMemberByName(params.obj, "dropShadowEnable")));
    EXPECT_EQ(RValue_ToReal(DVObjectBase_FindMemberByName(params.obj, "dropShadowAlpha")), 1);
    RValue_Free(&params);

    EXPECT_EQ(LayoutEnableEffects(7, true, nullptr), "font_enable_effects() - font not found");
}

// An SDF font draws through the game's shaders: the shadow first through the
// blur shader at the offset, then the text through the effect shader, each with
// linear filters that are put back afterwards; the uniforms carry the settings.
TEST_F(RunningTextLayout, DistanceFieldTextDrawsThroughTheGamesShaders)
{
    CFontKV* font = Font_Data(1);
    ASSERT_TRUE(font->IsSDF());
    const int32_t spread = font->sdfSpread;
    ASSERT_EQ(spread, 8);
    RunningCall("draw_set_font", {1});
    RunningCall("gpu_set_texfilter", {0});

    // Plain: effects off.
    std::vector<LayoutBatch> plain = Batches([] { GR_Text_Draw(10, 20, "A"); });
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].shader, "__dv_sdf_shader");
    EXPECT_EQ(plain[0].magFilter, 1u);
    EXPECT_EQ(plain[0].minFilter, 1u);
    const TextureTableEntry* page = GR_Texture_GetEntry(font->DrawTexture());
    EXPECT_EQ(LayoutUniform("__dv_sdf_shader", "kv_SDF_Dist_UV", 2),
              (std::vector<float>{float(page->width) * 0.4f / 8, float(page->height) * 0.4f / 8}));
    EXPECT_EQ(RenderStateManager::GetSamplerState(0, 0), 0u);
    EXPECT_EQ(Shader_GetCurrent(), -1);
    EXPECT_EQ(Font_ActiveSDFMode(), -1);

    ASSERT_EQ(LayoutEnableEffects(1, true,
                                  R"({"glowEnable": true, "glowColour": 255, "glowAlpha": 0.5, "outlineEnable": true,
                                      "outlineDistance": 4, "dropShadowEnable": true, "dropShadowOffsetX": 3,
                                      "dropShadowOffsetY": 5, "dropShadowSoftness": 8, "dropShadowColour": 16711680})"),
              "");
    const std::vector<LayoutBatch> two = Batches([] { GR_Text_Draw(10, 20, "A"); });
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].shader, "__dv_sdf_blur_shader");
    EXPECT_EQ(two[1].shader, "__dv_sdf_effect_shader");
    ASSERT_EQ(two[0].corners.size(), 1u);
    EXPECT_EQ(two[0].corners[0].first, two[1].corners[0].first + 3);
    EXPECT_EQ(two[0].corners[0].second, two[1].corners[0].second + 5);
    EXPECT_EQ(two[1].corners[0], plain[0].corners[0]);
    EXPECT_EQ(two[0].magFilter, 1u);
    EXPECT_EQ(RenderStateManager::GetSamplerState(0, 0), 0u);
    EXPECT_EQ(RenderStateManager::GetSamplerState(0, 1), 0u);
    // Glow colour 0x0000FF is red; thresholds 1 - (d / 16 + 0.5).
    EXPECT_EQ(LayoutUniform("__dv_sdf_effect_shader", "kv_SDF_Glow_Col", 4), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(LayoutUniform("__dv_sdf_effect_shader", "kv_SDF_Core_Thresh", 1), (std::vector<float>{0.5f}));
    EXPECT_EQ(LayoutUniform("__dv_sdf_effect_shader", "kv_SDF_Outline_Thresh", 1), (std::vector<float>{0.25f}));
    EXPECT_EQ(LayoutUniform("__dv_sdf_effect_shader", "kv_SDF_Glow_MinMax", 2),
              (std::vector<float>{0.001f, 0.5f})); // 32 pixels out is clamped
    EXPECT_EQ(LayoutUniform("__dv_sdf_effect_shader", "kv_SDF_DrawOutline", 1), (std::vector<float>{1}));
    EXPECT_EQ(LayoutUniform("__dv_sdf_blur_shader", "kv_SDF_Blur_MinMax", 2), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(LayoutUniform("__dv_sdf_blur_shader", "kv_SDF_Blur_Col", 4), (std::vector<float>{0, 0, 1, 1}));

    // The largest thickness clamps the core threshold.
    ASSERT_EQ(LayoutEnableEffects(1, true, R"({"thickness": 32, "dropShadowEnable": false})"), "");
    ASSERT_EQ(Batches([] { GR_Text_Draw(10, 20, "A"); }).size(), 1u);
    EXPECT_EQ(LayoutUniform("__dv_sdf_effect_shader", "kv_SDF_Core_Thresh", 1), (std::vector<float>{0.001f}));

    // Turned text: the shadow moves along the turned axes, scaled like the glyphs.
    ASSERT_EQ(LayoutEnableEffects(1, true, R"({"thickness": 0, "dropShadowEnable": true})"), "");
    const std::vector<LayoutBatch> turned = Batches([] { GR_Text_DrawTransformed(100, 100, "A", -1, -1, 2, 2, 90); });
    ASSERT_EQ(turned.size(), 2u);
    // At 90 degrees: x + dy, y - dx with (dx, dy) = (6, 10).
    EXPECT_NEAR(turned[0].corners[0].first, turned[1].corners[0].first + 10, 1e-3);
    EXPECT_NEAR(turned[0].corners[0].second, turned[1].corners[0].second - 6, 1e-3);

    // With the game's own shader current: one pass, drawn by it, no SDF uniforms.
    const int32_t game = Shader_FindByName("__dv_sdf_shader");
    RunningCall("shader_set", {double(game)});
    const std::vector<LayoutBatch> own = Batches([] { GR_Text_Draw(10, 20, "A"); });
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].shader, "__dv_sdf_shader");
    EXPECT_EQ(own[0].magFilter, 0u);
    EXPECT_EQ(Shader_GetCurrent(), game);
    RunningCall("shader_reset");
}

// Two FreeType SDF fonts of spreads 8 and 12 drawn in turn set FreeType's
// spread before each draw, cached glyphs or not.
TEST_F(RunningTextLayout, EachSdfFontSetsItsSpreadBeforeItDraws)
{
    RValue added = LayoutCallValues("font_add", {LayoutText("DejaVuSans.ttf"), LayoutNumber(20), LayoutNumber(0),
                                                 LayoutNumber(0), LayoutNumber(32), LayoutNumber(127)});
    const int32_t other = RefPayload_Index(added.bits);
    RValue_Free(&added);
    ASSERT_TRUE(Font_IsValid(other));
    RunningCall("font_enable_sdf", {double(other), 1});
    RunningCall("font_sdf_spread", {double(other), 12});
    for (int round = 0; round < 2; ++round) {
        RunningCall("draw_set_font", {1});
        Batches([] { GR_Text_Draw(0, 0, "A"); });
        EXPECT_EQ(Font_FreeTypeSpread(), 8);
        RunningCall("draw_set_font", {double(other)});
        Batches([] { GR_Text_Draw(0, 0, "A"); });
        EXPECT_EQ(Font_FreeTypeSpread(), 12);
    }
    // FreeType's spread back at 8, as other tests expect it.
    RunningCall("draw_set_font", {1});
    Batches([] { GR_Text_Draw(0, 0, "A"); });
    EXPECT_EQ(Font_FreeTypeSpread(), 8);
}

} // namespace
