// Fonts written by the game-data writer and read back through the loader: both
// entry layouts, glyph records used in place with their kerning, the fallback
// glyph, text widths, and damaged entries that refuse the chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_fonts.h"
#include "graphics/fonts.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "script/code.h"

namespace {

std::vector<std::string> g_fontLog;
void FontRecord(LoaderConsole, const char* text) { g_fontLog.push_back(text); }
void FontNoBuiltins() {}

using FontBytes = std::vector<uint8_t>;

class FontChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_fontLog.clear();
        GameData_SetLogSink(FontRecord);
        GameData_SetBuiltinRegistration(FontNoBuiltins);
    }
    void TearDown() override
    {
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        Font_Init();
    }

    // The file with the fonts; `patch` gets the file and the first font entry's offset.
    bool Load(const std::vector<FontDesc>& fonts, uint8_t version = 17, void (*patch)(FontBytes&, uint32_t) = nullptr)
    {
        GameDataWriter w;
        HeaderDesc header;
        header.version = version;
        WriteHeader(w, header);
        WriteOptions(w, OptionsDesc{});
        ChunkWriter& chunk = WriteFonts(w, fonts, version);
        file = w.Build();
        if (patch != nullptr) patch(file, w.Offset(FilePlace{chunk.Index(), 0}) + 4);
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }

    std::string Log() const
    {
        std::string all;
        for (const std::string& line : g_fontLog) all += line;
        return all;
    }

    FontBytes file;
};

// "fnt_main": A, V and the fallback box, V kerned after A by -2; glyphs listed out of order.
FontDesc MainFont()
{
    FontDesc f;
    f.name = "fnt_main";
    f.faceName = "Body Face";
    f.size = -18.5f;
    f.bold = true;
    f.first = 65, f.charset = 1, f.antialias = 2, f.last = 0x25AF;
    f.scaleX = 2;
    f.ascenderOffset = 3, f.ascender = 14, f.sdfSpread = 0;
    FontGlyphDesc v{'V', 10, 0, 9, 12, 9, 0, 0, {{'A', -2}, {'W', 1}}};
    FontGlyphDesc a{'A', 0, 0, 8, 16, 8, 1, 0, {}};
    FontGlyphDesc box{0x25AF, 20, 0, 6, 10, 7, 0, 0, {}};
    f.glyphs = {v, box, a};
    return f;
}

TEST_F(FontChunk, EntriesOfTheLongerLayoutAreReadWithTheirGlyphsInPlace)
{
    FontDesc absent;
    absent.present = false;
    FontDesc tall = MainFont();
    tall.name = "fnt_tall";
    tall.lineHeight = 30;
    tall.sdfSpread = 4;
    ASSERT_TRUE(Load({MainFont(), absent, tall})) << Log();

    EXPECT_EQ(Font_Count(), 3);
    EXPECT_EQ(Font_ChunkCount(), 3);
    EXPECT_FALSE(Font_IsValid(1));
    EXPECT_EQ(Font_FindByName("fnt_tall"), 2);
    EXPECT_STREQ(Font_GetName(0), "fnt_main");
    EXPECT_STREQ(Font_GetName(1), "<undefined>");

    const CFontKV* f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->GetFontName(), "Body Face");
    EXPECT_FLOAT_EQ(f->GetSize(), 18.5f); // stored negative
    EXPECT_TRUE(f->IsBold());
    EXPECT_FALSE(f->IsItalic());
    EXPECT_EQ(f->GetFirst(), 65);
    EXPECT_EQ(f->GetLast(), 0x25AF);
    EXPECT_EQ(f->charset, 1);
    EXPECT_EQ(f->antialias, 2);
    EXPECT_EQ(f->ascenderOffset, 3);
    EXPECT_EQ(f->ascender, 14);
    EXPECT_FALSE(f->IsSDF());
    EXPECT_EQ(f->lineHeight, 16); // 0 in the file: the tallest glyph
    EXPECT_EQ(Font_Data(2)->lineHeight, 30);
    EXPECT_TRUE(Font_Data(2)->IsSDF());
    EXPECT_EQ(Font_Data(2)->GetSDFSpread(), 4);

    // Records point into the file and come sorted.
    ASSERT_EQ(f->glyphs.size(), 3u);
    EXPECT_EQ(f->glyphs[0]->ch, 'A');
    EXPECT_EQ(f->glyphs[2]->ch, 0x25AF);
    const uint8_t* glyph = reinterpret_cast<const uint8_t*>(f->GetGlyph('V'));
    EXPECT_GE(glyph, file.data());
    EXPECT_LT(glyph, file.data() + file.size());

    // A missing character falls back to the box; shifts are kerned after A only.
    EXPECT_EQ(f->GetGlyph('Q'), f->GetGlyph(0x25AF));
    EXPECT_EQ(f->GetShift('Q'), 7);
    EXPECT_EQ(f->GetShiftKerned('A', 'V'), 7);
    EXPECT_EQ(f->GetShiftKerned('W', 'V'), 10);
    EXPECT_EQ(f->GetShiftKerned('B', 'V'), 9);

    // Widths at scale x 2: A 16, V (9 - 2) * 2 = 14, fallback 14; spacing between characters only.
    EXPECT_EQ(f->TextWidth(U"AV", 0), 30);
    EXPECT_EQ(f->TextWidth(U"AVQ", 5), 30 + 14 + 10);
    EXPECT_EQ(f->TextWidth(U"", 5), 0);
    EXPECT_EQ(f->TextWidth(nullptr, 5), 0);
}

TEST_F(FontChunk, TheShorterLayoutReadsAnIntegerSizeAndNoSpread)
{
    FontDesc f = MainFont();
    f.size = 24;
    f.sdfSpread = 6;
    f.lineHeight = 40;
    ASSERT_TRUE(Load({f}, 16)) << Log();
    const CFontKV* font = Font_Data(0);
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetSize(), 24.0f);
    EXPECT_EQ(font->lineHeight, 16); // always the tallest glyph
    EXPECT_FALSE(font->IsSDF());
    EXPECT_EQ(font->ascender, 0);
    EXPECT_EQ(font->GetShiftKerned('A', 'V'), 7);
}

TEST_F(FontChunk, AFontWithoutTheFallbackFindsNothingForAMissingCharacter)
{
    FontDesc f = MainFont();
    f.glyphs.pop_back();                  // 'A'
    f.glyphs.erase(f.glyphs.begin() + 1); // the box
    ASSERT_TRUE(Load({f})) << Log();
    const CFontKV* font = Font_Data(0);
    EXPECT_EQ(font->GetGlyph(0x25AF), nullptr);
    EXPECT_EQ(font->GetGlyph('A'), nullptr);
    EXPECT_EQ(font->GetShift('A'), 0);
    // A advances nothing; V still kerns after it: 3 + (9 - 2) x 2.
    EXPECT_EQ(font->TextWidth(U"AV", 3), 3 + 14);
}

TEST_F(FontChunk, DamagedEntriesRefuseTheChunk)
{
    struct Case {
        const char* what;
        void (*patch)(FontBytes&, uint32_t);
        const char* message;
    };
    // Entry word k of the first font, as the patch sees it.
    static auto entryAt = [](FontBytes& f, uint32_t table) { return LoadU32(f.data() + table); };
    const Case cases[] = {
        {"entry offset past the end", [](FontBytes& f, uint32_t t) { StoreU32(f.data() + t, uint32_t(f.size())); },
         "font 0: entry"},
        {"glyph count past the end",
         [](FontBytes& f, uint32_t t) { StoreU32(f.data() + entryAt(f, t) + 56, 0x10000000); }, "glyph list"},
        {"glyph offset past the end",
         [](FontBytes& f, uint32_t t) { StoreU32(f.data() + entryAt(f, t) + 60, uint32_t(f.size()) - 4); },
         "font 0: glyph at"},
        {"odd glyph offset",
         [](FontBytes& f, uint32_t t) {
             StoreU32(f.data() + entryAt(f, t) + 60, LoadU32(f.data() + entryAt(f, t) + 60) + 1);
         },
         "font 0: glyph at"},
        {"kerning count past the end",
         [](FontBytes& f, uint32_t t) {
             const uint32_t g = LoadU32(f.data() + entryAt(f, t) + 60);
             f[g + 16] = 0xFF, f[g + 17] = 0x7F;
         },
         "kerning of a glyph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_fontLog.clear();
        GameData_Free();
        GameHeader_Reset();
        EXPECT_FALSE(Load({MainFont()}, 17, c.patch));
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    }
}

} // namespace
