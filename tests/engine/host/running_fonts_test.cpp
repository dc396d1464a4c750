// Fonts as a running game sees them: a data file written by the tools with a
// FONT chunk, started with Runner_StartUp, whose Create event asks the font
// builtins; then the builtins called as script calls them.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/fonts.h"
#include "platform/system_fonts.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "running_game.h"
#include "script/errors.h"
#include "script/object.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class RunningFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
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

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// A builtin called with numbers, a text, then numbers; its number result.
double RunningFontCallText(const char* name, std::vector<double> before, const char* text, std::vector<double> after)
{
    std::vector<RValue> args(before.size() + 1 + after.size());
    for (size_t i = 0; i < before.size(); ++i) RValue_InitReal(&args[i], before[i]);
    RValue_InitStringCopy(&args[before.size()], text);
    for (size_t i = 0; i < after.size(); ++i) RValue_InitReal(&args[before.size() + 1 + i], after[i]);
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

// A builtin's string result, called with numbers.
std::string RunningFontText(const char* name, double argument)
{
    RValue arg, result;
    RValue_InitReal(&arg, argument);
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, 1, &arg);
    std::string text = result.Kind() == VALUE_STRING ? result.str->Text() : "<not a string>";
    RValue_Free(&result);
    return text;
}

// The message of the error a call raises, empty when it raises none.
std::string RunningFontError(const char* name, std::vector<double> arguments)
{
    try {
        RunningCall(name, arguments);
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

TEST_F(RunningFonts, TheFontBuiltinsAnswerForChunkFontsAndDeletedOnes)
{
    RunningGame game;
    FontDesc absent;
    absent.present = false;
    FontDesc main;
    main.name = "fnt_main";
    main.faceName = "Body Face";
    main.size = 18.5f;
    main.bold = true;
    main.first = 48, main.last = 57;
    main.glyphs = FontBoxGlyphs(48, 57, 6, 10);
    FontDesc small = main;
    small.name = "fnt_small";
    small.italic = true, small.bold = false;
    small.size = 9;
    small.first = 65, small.last = 90;
    game.fonts = {main, absent, small};
    const int32_t create = game.Code(RunningCode{}
                                         .Call("font_get_first", {0}, "first")
                                         .Call("font_get_last", {0}, "last")
                                         .Call("font_get_size", {0}, "size")
                                         .Call("font_get_bold", {0}, "bold")
                                         .Call("font_get_italic", {2}, "italic")
                                         .Call("font_exists", {1}, "exists1")
                                         .Call("font_get_first", {1}, "first1")
                                         .Call("font_delete", {2}, "deleted")
                                         .Call("font_exists", {2}, "exists2")
                                         .Call("font_get_size", {2}, "size2")
                                         .Call("font_set_cache_size", {0, 64}, "cache"));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(RunningMember(self, "first"), 48);
    EXPECT_EQ(RunningMember(self, "last"), 57);
    EXPECT_DOUBLE_EQ(RunningMember(self, "size"), 18.5);
    EXPECT_EQ(RunningMember(self, "bold"), 1);
    EXPECT_EQ(RunningMember(self, "italic"), 1);
    EXPECT_EQ(RunningMember(self, "exists1"), 0);
    EXPECT_EQ(RunningMember(self, "first1"), -1);
    EXPECT_EQ(RunningMember(self, "deleted"), 1);
    EXPECT_EQ(RunningMember(self, "exists2"), 0);
    EXPECT_EQ(RunningMember(self, "size2"), 0);
    EXPECT_EQ(RunningMember(self, "cache"), 0);

    // The slot of the deleted font stays empty; the others keep their indices.
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_EQ(RunningFontText("font_get_name", 0), "fnt_main");
    EXPECT_EQ(RunningFontText("font_get_fontname", 0), "Body Face");
    EXPECT_EQ(RunningFontText("font_get_name", 2), "<undefined>");
    EXPECT_EQ(RunningFontText("font_get_fontname", 2), "");
    EXPECT_EQ(RunningFontText("font_get_name", 99), "<undefined>");
    EXPECT_EQ(RunningCall("font_exists", {99}), 0);

    // A second delete of the same font reports it and changes nothing.
    EXPECT_EQ(RunningFontError("font_delete", {2}), "Trying to delete non-existing font.");
    EXPECT_EQ(RunningFontError("font_delete", {0}), "");
    EXPECT_EQ(RunningCall("font_exists", {0}), 0);
    EXPECT_EQ(Font_Count(), 3);

    EXPECT_EQ(RunningCall("font_add_get_enable_aa"), 1);
    RunningCall("font_add_enable_aa", {0});
    EXPECT_EQ(RunningCall("font_add_get_enable_aa"), 0);
    RunningCall("font_add_enable_aa", {1});
}

// Fonts made at run time take new slots named after their index; deleted slots stay empty.
TEST_F(RunningFonts, FontsAddedAfterADeletionTakeNewSlots)
{
    RunningGame game;
    FontDesc f;
    f.name = "fnt_a";
    f.glyphs = FontBoxGlyphs(32, 40, 4, 4);
    FontDesc g = f;
    g.name = "fnt_b";
    game.fonts = {f, g, f, g};
    game.fonts[2].name = "fnt_c";
    game.fonts[3].name = "fnt_d";
    const int32_t create = game.Code(RunningCode{}.Call("font_delete", {2}, "deleted"));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    EXPECT_EQ(Font_Count(), 4);
    EXPECT_FALSE(Font_IsValid(2));
    EXPECT_EQ(Font_FindByName("fnt_c"), -1);
    EXPECT_EQ(Font_Add(new CFontKV()), 4);
    EXPECT_STREQ(Font_GetName(4), "__newfont4");
    EXPECT_EQ(Font_Count(), 5);
    // The deleted chunk font can be put back in its slot.
    Font_RestoreChunkFont(2);
    EXPECT_TRUE(Font_IsValid(2));
}

// Sprite fonts from a three-frame sprite whose frames are 4, 8 and 6 pixels wide on the page.
TEST_F(RunningFonts, SpriteFontsTakeTheirAdvancesFromTheFrames)
{
    RunningGame game;
    TexturePageDesc a, b, c;
    a.targetX = 1, a.targetWidth = 4;
    b.targetWidth = 8;
    c.targetX = 2, c.targetWidth = 6;
    for (TexturePageDesc* p : {&a, &b, &c}) p->sourceWidth = p->sourceHeight = p->targetHeight = 8;
    game.pages = {a, b, c};
    SpriteDesc digits;
    digits.name = "spr_glyphs";
    digits.width = 10, digits.height = 12;
    digits.frames = {{RunningGame::kRunningPageMarker, 0},
                     {RunningGame::kRunningPageMarker, 1},
                     {RunningGame::kRunningPageMarker, 2}};
    digits.masks.assign(3, std::vector<uint8_t>(12 * 2, 0));
    game.sprites = {digits};
    const int32_t create = game.Code(RunningCode{}.Set("ready", 1));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    // Proportional, separation 2: A, B, C and an appended space as wide as the widest.
    const int32_t prop = int32_t(RunningCall("font_add_sprite", {0, 'A', 1, 2}));
    ASSERT_EQ(prop, 0);
    EXPECT_EQ(RunningFontText("font_get_name", prop), "__newfont0");
    EXPECT_EQ(RunningFontText("font_get_fontname", prop), "spr_glyphs");
    EXPECT_EQ(RunningCall("font_get_first", {double(prop)}), ' ');
    EXPECT_EQ(RunningCall("font_get_last", {double(prop)}), ' ' + 4);
    const CFontKV* font = Font_Data(prop);
    ASSERT_NE(font, nullptr);
    struct Expect {
        int32_t ch, frame, shift, offset;
    };
    for (const Expect& e :
         {Expect{'A', 0, 6, -1}, Expect{'B', 1, 10, 0}, Expect{'C', 2, 8, -2}, Expect{' ', 0, 10, 0}}) {
        SCOPED_TRACE(e.ch);
        const FontGlyph* g = font->GetGlyph(e.ch);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->ch, e.ch);
        EXPECT_EQ(g->w, e.frame);
        EXPECT_EQ(g->h, 12);
        EXPECT_EQ(g->shift, e.shift);
        EXPECT_EQ(g->offset, e.offset);
    }
    EXPECT_EQ(font->lineHeight, 12);

    // Not proportional: the sprite's width plus the separation.
    const int32_t fixed = int32_t(RunningCall("font_add_sprite", {0, 'a', 0, 1}));
    EXPECT_EQ(Font_Data(fixed)->GetShift('b'), 11);

    // A glyph string longer than the frames uses the first three characters, one of them a space.
    const int32_t ext = int32_t(RunningFontCallText("font_add_sprite_ext", {0}, "x yz", {1, 0}));
    ASSERT_TRUE(Font_IsValid(ext));
    EXPECT_EQ(Font_Data(ext)->glyphs.size(), 3u);
    EXPECT_EQ(Font_Data(ext)->GetGlyph(' ')->w, 1);
    EXPECT_EQ(Font_Data(ext)->GetGlyph(' ')->shift, 8);
    EXPECT_EQ(Font_Data(ext)->GetGlyph('y')->w, 2);
    EXPECT_EQ(Font_Data(ext)->GetGlyph('z'), nullptr);

    // Replacing keeps the slot and its name.
    EXPECT_EQ(RunningFontCallText("font_replace_sprite_ext", {double(prop), 0}, "0123", {0, 0}), 1);
    EXPECT_EQ(RunningFontText("font_get_name", prop), "__newfont0");
    ASSERT_NE(Font_Data(prop)->GetGlyph('2'), nullptr);
    EXPECT_EQ(Font_Data(prop)->GetGlyph('2')->w, 2);
    EXPECT_EQ(Font_Data(prop)->GetGlyph('3'), nullptr); // no fourth frame
    EXPECT_EQ(RunningCall("font_replace_sprite", {double(fixed), 0, 'K', 0, 0}), 1);
    EXPECT_EQ(Font_Data(fixed)->GetFirst(), ' ');
    EXPECT_EQ(Font_Data(fixed)->GetShift('K'), 10);
    EXPECT_EQ(Font_Count(), 3);

    // Errors: a missing sprite ends the call; a missing font is only reported.
    EXPECT_EQ(RunningFontError("font_add_sprite", {7, 'A', 1, 0}), "Trying to create font from non-existing sprite.");
    EXPECT_EQ(RunningFontError("font_replace_sprite", {double(fixed), 7, 'A', 1, 0}),
              "Trying to replace font from non-existing sprite.");
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_EQ(RunningCall("font_replace_sprite", {40, 0, 'A', 1, 0}), 0);
    EXPECT_EQ(Font_Count(), 3);
}

// What FreeType itself says of a font file at a size: the highest character
// below U+10000, and the kerning of `right` after `left` rounded as the fonts do.
struct FtFacts {
    int32_t highest = 0;
    int32_t kern = 0;
};
FtFacts RunningFontFacts(const char* path, float size, uint32_t left, uint32_t right)
{
    FtFacts facts;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return facts;
    if (FT_New_Face(lib, path, 0, &face) == 0 && FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 96, 96) == 0 &&
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
            if (c < 0x10000) facts.highest = std::max(facts.highest, int32_t(c));
        FT_Vector k{};
        if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_UNFITTED,
                           &k) == 0)
            facts.kern = int32_t((k.x + 32) >> 6);
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return facts;
}

// font_add from script: the fonts folder (name as given, then with ".ttf"), the
// included files, a missing file, and a path too long for the look-up.
TEST_F(RunningFonts, FontAddReadsFontFilesThroughFreeType)
{
    const std::string folder = SystemFont_Folder();
    ASSERT_TRUE(std::filesystem::exists(folder + "/DejaVuSans.ttf")) << "fonts-dejavu-core is in scripts/packages.txt";
    std::filesystem::copy_file(folder + "/DejaVuSansMono.ttf", box.bundle + "/included.ttf");
    RunningGame game;
    const std::string longName(2100, 'x');
    RunningCode code;
    code.CallArgs("font_add", {game.Text("DejaVuSans.ttf"), 24, 0, 0, 32, 127}, "sans")
        .CallArgs("font_add", {game.Text("NoSuchFont.ttf"), 12, 0, 0, 32, 127}, "missing")
        .CallArgs("font_add", {game.Text("DejaVuSansMono"), 11, 1, 1, 100, 50}, "mono")
        .CallArgs("font_add", {game.Text("included.ttf"), 10, 0, 0, 32, 127}, "included")
        .CallArgs("font_add", {game.Text(longName), 10, 0, 0, 32, 127}, "toolong")
        .Call("font_get_first", {0}, "first")
        .Call("font_get_last", {0}, "last")
        .Call("font_get_first", {1}, "mono_first")
        .Call("font_get_bold", {1}, "mono_bold")
        .Call("font_delete", {2}, "deleted");
    const int32_t create = game.Code(std::move(code));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(RunningMember(self, "sans"), -999); // a font reference, not a number
    EXPECT_EQ(RunningFontText("font_get_name", 0), "__newfont0");
    EXPECT_EQ(RunningFontText("font_get_fontname", 0), "DejaVuSans.ttf");
    EXPECT_EQ(RunningMember(self, "first"), 32);
    const FtFacts sans = RunningFontFacts((folder + "/DejaVuSans.ttf").c_str(), 24, 'A', 'V');
    EXPECT_GT(sans.highest, 0x2000);
    EXPECT_EQ(RunningMember(self, "last"), sans.highest);
    // first 100 above last 50: records for every character all the same.
    EXPECT_EQ(RunningMember(self, "mono_first"), 100);
    EXPECT_EQ(RunningMember(self, "mono_bold"), 1);
    EXPECT_EQ(RunningMember(self, "deleted"), 1);
    // The missing and the too long name made no font: three were added, the third deleted.
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_TRUE(Font_IsValid(0) && Font_IsValid(1));
    EXPECT_FALSE(Font_IsValid(2));
    EXPECT_NE(out.Text().find("FreeType :: unable to find font file NoSuchFont.ttf\n"), std::string::npos)
        << out.Text();
    EXPECT_NE(out.Text().find("FreeType :: unable to find font file " + longName), std::string::npos);
    EXPECT_EQ(RunningFontError("font_delete", {2}), "Trying to delete non-existing font.");

    // The records: every character below U+10000 plus the space record, not yet cached.
    CFontKV* font = Font_Data(0);
    ASSERT_TRUE(font != nullptr && font->IsFreeType());
    EXPECT_GT(Font_Data(1)->GetLast(), 0xFF);
    const FontGlyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(a->y, -1);
    EXPECT_GT(a->w, 10);
    EXPECT_GT(a->shift, 10);
    // Kerning from the "kern" table as FreeType computes it.
    const FontGlyph* v = font->GetGlyph('V');
    ASSERT_NE(v, nullptr);
    int16_t amount = 0;
    ASSERT_NE(sans.kern, 0);
    ASSERT_TRUE(v->FindKerning('A', &amount));
    EXPECT_EQ(amount, sans.kern);
    EXPECT_EQ(font->GetShiftKerned('A', 'V'), v->shift + sans.kern);
    EXPECT_FALSE(a->FindKerning('Q', &amount));
    EXPECT_GT(font->GetLineHeight(), 24);
    EXPECT_GE(font->ownTexture, 0);
}

// FreeType's own image of a character: coverage rows and the row the cache
// puts its top on (below the line's top).
struct FtImage {
    int32_t width = 0, rows = 0, top = 0;
    std::vector<uint8_t> alpha;
};
FtImage RunningFontImage(const char* path, float size, uint32_t c, int32_t sdfSpread = 0)
{
    FtImage image;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return image;
    if (FT_New_Face(lib, path, 0, &face) == 0 && FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 96, 96) == 0 &&
        FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
        (sdfSpread == 0 || (FT_Property_Set(lib, "bsdf", "spread", &sdfSpread) == 0 &&
                            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0))) {
        const FT_Bitmap& b = face->glyph->bitmap;
        image.width = int32_t(b.width);
        image.rows = int32_t(b.rows);
        image.top = std::max(0, int32_t((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6));
        for (int32_t r = 0; r < image.rows; ++r)
            for (int32_t k = 0; k < image.width; ++k) image.alpha.push_back(b.buffer[r * b.pitch + k]);
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return image;
}

// Whether the RGBA pixels (rows of `side`) hold the image at (x, y + top):
// white, with the coverage as alpha; empty around it within the cell.
::testing::AssertionResult RunningFontCellHolds(const uint8_t* pixels, int32_t side, int32_t x, int32_t y,
                                                const FtImage& image)
{
    if (image.width == 0) return ::testing::AssertionFailure() << "FreeType rendered nothing";
    for (int32_t r = 0; r < image.rows; ++r)
        for (int32_t k = 0; k < image.width; ++k) {
            const uint8_t* p = pixels + (size_t(y + image.top + r) * size_t(side) + size_t(x + k)) * 4;
            const uint8_t want = image.alpha[size_t(r * image.width + k)];
            if (p[3] != want || p[0] != 255 || p[1] != 255 || p[2] != 255)
                return ::testing::AssertionFailure()
                       << "pixel (" << k << ", " << r << ") alpha " << int(p[3]) << ", FreeType " << int(want);
        }
    return ::testing::AssertionSuccess();
}

// Every glyph quad of the cache texture as submitted, with the texture's pixels
// as they were when its batch went out.
struct CacheQuad {
    float u, v;
    size_t batch;
};
struct CacheCapture {
    GRTexture* texture = nullptr;
    std::vector<CacheQuad> quads;
    std::vector<std::vector<uint8_t>> snapshots;
};
CacheCapture g_cacheCapture;

void RunningFontCollect(int32_t kind, GRTexture* texture, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    CacheCapture& c = g_cacheCapture;
    if (texture != c.texture || kind != kPrimitiveTriangleList || formatId != kFormatTextured) return;
    c.snapshots.emplace_back(texture->pixels, texture->pixels + size_t(texture->width) * size_t(texture->height) * 4);
    for (int32_t k = 0; k + 6 <= count; k += 6) {
        BatchVertex24 v;
        std::memcpy(&v, vertices + size_t(k) * sizeof v, sizeof v);
        c.quads.push_back({v.u, v.v, c.snapshots.size() - 1});
    }
}

// The glyph cache of a font_add font, as draw_text fills it: a fresh layout
// takes the last cell first, a taller glyph lays the cells out again, and
// glyphs evicted within one frame still show right in the quads drawn before.
TEST_F(RunningFonts, TheGlyphCacheFillsFromTheLastCellAndFlushesBeforeReusingAFramesCell)
{
    const std::string path = SystemFont_Folder() + "/DejaVuSans.ttf";
    RunningGame game;
    RunningCode code;
    code.Set("font_texture_page_size", 128, INSTANCE_BUILTIN)
        .CallArgs("font_add", {game.Text("DejaVuSans.ttf"), 24, 0, 0, 32, 127}, "sans")
        .Call("draw_set_font", {0});
    const int32_t create = game.Code(std::move(code));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    // The builtin variable outlives the game in this process: later tests get the default back.
    struct PageSizeBack {
        ~PageSizeBack() { g_FontTexturePageSize = 1024; }
    } pageSizeBack;
    ASSERT_TRUE(Start(game));
    CFontKV* font = Font_Data(0);
    ASSERT_TRUE(font != nullptr && font->IsFreeType());
    const GlyphCache& cache = font->cache;
    ASSERT_EQ(cache.width, 128);
    GRTexture* texture = GR_Texture_GetEntry(cache.texture)->texture;
    ASSERT_NE(texture, nullptr);

    // W lays the cells out and takes the last; the taller j lays them out again
    // (W is evicted) and takes the new last; g takes the cell before it.
    RunningFontCallText("draw_text", {0, 0}, "Wjg", {});
    const FontGlyph* W = font->GetGlyph('W');
    const FontGlyph* j = font->GetGlyph('j');
    const FontGlyph* g = font->GetGlyph('g');
    EXPECT_EQ(W->x, -1);
    EXPECT_EQ(W->y, -1);
    const int32_t stepX = cache.cellWidth + 4, stepY = cache.cellHeight + 4;
    const int32_t columns = (128 - 2 - cache.cellWidth - 2) / stepX + 1, rows = 128 / stepY;
    ASSERT_EQ(cache.slotCount, columns * rows);
    EXPECT_EQ(j->x, 2 + (columns - 1) * stepX);
    EXPECT_EQ(j->y, 2 + (rows - 1) * stepY);
    EXPECT_EQ(g->x, j->x - stepX);
    EXPECT_EQ(g->y, j->y);
    EXPECT_TRUE(RunningFontCellHolds(texture->pixels, 128, j->x, j->y, RunningFontImage(path.c_str(), 24, 'j')));
    EXPECT_TRUE(RunningFontCellHolds(texture->pixels, 128, g->x, g->y, RunningFontImage(path.c_str(), 24, 'g')));
    const int32_t cellWidth = cache.cellWidth, cellHeight = cache.cellHeight;

    // More short glyphs than cells in one frame: each quad shows its own glyph
    // when its batch goes out.
    const std::string many = "acemnorsuvwxz";
    ASSERT_GT(int32_t(many.size()), cache.slotCount);
    g_cacheCapture = {};
    g_cacheCapture.texture = texture;
    // Room in the batch for all of them first (a cached glyph, drawn many times), so
    // that only a reused cell can end a batch early.
    RunningFontCallText("draw_text", {0, 0}, std::string(40, 'j').c_str(), {});
    VertexBuilder_Flush();
    VertexBuilder_SetSink(RunningFontCollect);
    RunningFontCallText("draw_text", {0, 0}, many.c_str(), {});
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    EXPECT_EQ(cache.cellWidth, cellWidth); // no new layout: the cells only turned over
    EXPECT_EQ(cache.cellHeight, cellHeight);
    ASSERT_EQ(g_cacheCapture.quads.size(), many.size());
    EXPECT_GT(g_cacheCapture.snapshots.size(), 1u);
    for (size_t k = 0; k < many.size(); ++k) {
        SCOPED_TRACE(many.substr(k, 1));
        const CacheQuad& q = g_cacheCapture.quads[k];
        const int32_t x = int32_t(std::lround(q.u * 128)) + 1, y = int32_t(std::lround(q.v * 128)) + 1;
        EXPECT_TRUE(RunningFontCellHolds(g_cacheCapture.snapshots[q.batch].data(), 128, x, y,
                                         RunningFontImage(path.c_str(), 24, uint32_t(many[k]))));
    }
    g_cacheCapture = {};
}

// font_enable_sdf and font_sdf_spread on a font_add font: turning SDF on evicts
// the cache and glyphs come back as FreeType's distance fields; turning it on
// again changes nothing; a new spread lays the cells out again.
TEST_F(RunningFonts, DistanceFieldGlyphsReplaceTheCachedImages)
{
    const std::string path = SystemFont_Folder() + "/DejaVuSans.ttf";
    RunningGame game;
    FontDesc chunk;
    chunk.name = "fnt_chunk";
    chunk.glyphs = FontBoxGlyphs(32, 40, 4, 4);
    game.fonts = {chunk};
    RunningCode code;
    code.CallArgs("font_add", {game.Text("DejaVuSans.ttf"), 24, 0, 0, 32, 127}, "sans").Call("draw_set_font", {1});
    const int32_t create = game.Code(std::move(code));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    CFontKV* font = Font_Data(1);
    ASSERT_TRUE(font != nullptr && font->IsFreeType());
    const int32_t spread = font->GetSDFSpread();
    EXPECT_EQ(spread, Font_FreeTypeSpread());

    RunningFontCallText("draw_text", {0, 0}, "A", {});
    const FontGlyph* a = font->GetGlyph('A');
    ASSERT_GE(a->x, 0);
    EXPECT_EQ(RunningCall("font_get_sdf_enabled", {1}), 0);
    RunningCall("font_enable_sdf", {1, 1});
    EXPECT_EQ(RunningCall("font_get_sdf_enabled", {1}), 1);
    EXPECT_EQ(a->x, -1); // evicted
    RunningFontCallText("draw_text", {0, 0}, "A", {});
    ASSERT_GE(a->x, 0);
    GRTexture* texture = GR_Texture_GetEntry(font->cache.texture)->texture;
    EXPECT_TRUE(RunningFontCellHolds(texture->pixels, texture->width, a->x, a->y,
                                     RunningFontImage(path.c_str(), 24, 'A', spread)));
    const int16_t x = a->x;
    RunningCall("font_enable_sdf", {1, 1});
    EXPECT_EQ(a->x, x);

    // Spreads outside 2..32 are refused on the console; a new one re-renders.
    RunningCall("font_sdf_spread", {1, 1});
    RunningCall("font_sdf_spread", {1, 33});
    EXPECT_NE(
        out.Text().find("font_sdf_spread() - specified spread value 33 out of range (must be between 2 and 32)\n"),
        std::string::npos);
    EXPECT_EQ(RunningCall("font_get_sdf_spread", {1}), spread);
    EXPECT_EQ(a->x, x);
    RunningCall("font_sdf_spread", {1, 12});
    EXPECT_EQ(RunningCall("font_get_sdf_spread", {1}), 12);
    EXPECT_EQ(a->x, -1);
    RunningFontCallText("draw_text", {0, 0}, "A", {});
    ASSERT_GE(a->x, 0);
    EXPECT_EQ(Font_FreeTypeSpread(), 12);
    EXPECT_TRUE(
        RunningFontCellHolds(texture->pixels, texture->width, a->x, a->y, RunningFontImage(path.c_str(), 24, 'A', 12)));

    // A font from the game data has no FreeType face.
    EXPECT_EQ(RunningFontError("font_enable_sdf", {0, 1}),
              "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts "
              "added using font_add()");
    EXPECT_EQ(RunningFontError("font_sdf_spread", {0, 8}),
              "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
    RunningCall("font_delete", {0});
    EXPECT_EQ(RunningFontError("font_get_sdf_spread", {0}), "font_get_sdf_spread() - font not found");
    RunningCall("font_sdf_spread", {1, double(spread)}); // FreeType's spread as the next test expects it
    RunningFontCallText("draw_text", {0, 0}, "A", {});
}

} // namespace
