// The high-score table: insertion order, the file's bytes, loading of good
// and broken files, saving only when changed, a failed save keeping the table
// marked, and the list drawn in the built-in font.
#include "host/highscore_builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/fonts.h"
#include "graphics/image_decoders.h"
#include "graphics/text_draw.h"
#include "render/vertex_batch.h"
#include "host/interaction_builtins.h"
#include "rooms/high_scores.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

class HighScores : public ::testing::Test {
protected:
    HighScores() : box("game", "Scores") { HighScore_Reset(); }
    ~HighScores() override { HighScore_Reset(); }

    static RValue Call(const char* name, std::vector<RValue> args)
    {
        ScriptTest_ThrowErrors();
        return TestBuiltins_CallTakingStrings(Interaction_AddFunctions, name, std::move(args));
    }
    static void Add(const char* name, double score)
    {
        RValue r = Call("highscore_add", {TestValue_String(name), TestValue_Real(score)});
        RValue_Free(&r);
    }
    static void Clear() { Call("highscore_clear", {}); }
    static double Value(int place) { return Call("highscore_value", {TestValue_Real(place)}).real; }
    static std::string Name(int place)
    {
        RValue r = Call("highscore_name", {TestValue_Real(place)});
        std::string s = RValue_StringText(&r);
        RValue_Free(&r);
        return s;
    }
    std::string SavePath() const { return box.dataHome + "/Scores/hiscore.dat"; }
    std::vector<uint8_t> ReadSaved() const
    {
        std::ifstream in(SavePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteSaved(const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::create_directories(box.dataHome + "/Scores");
        std::ofstream(SavePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    TempSandbox box;
};

void HighscorePutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

TEST_F(HighScores, ScoresInsertBelowEqualOnesAndNonPositiveScoresPlaceNowhere)
{
    Clear();
    Add("a", 100);
    Add("b", 300);
    Add("c", 200);
    Add("zero", 0);
    Add("neg", -5);
    EXPECT_EQ(Value(1), 300);
    EXPECT_EQ(Name(1), "b");
    EXPECT_EQ(Value(2), 200);
    EXPECT_EQ(Value(3), 100);
    for (int place = 4; place <= 10; ++place) {
        EXPECT_EQ(Name(place), "<nobody>");
        EXPECT_EQ(Value(place), 0);
    }
    Add("d", 100); // equal to place 3: goes below it
    EXPECT_EQ(Name(3), "a");
    EXPECT_EQ(Name(4), "d");
    // Outside the table.
    EXPECT_EQ(Name(0), "");
    EXPECT_EQ(Value(11), 0);
}

TEST_F(HighScores, TheFileHoldsTheDocumentedBytes)
{
    Clear();
    Add("Alice", 70000);
    ASSERT_TRUE(HighScore_SaveAtShutdown());

    std::vector<uint8_t> expected = {'H', 'I', 'S', 'C'};
    HighscorePutU32(expected, 0); // length, filled below
    HighscorePutU32(expected, 5);
    for (char c : std::string("Alice")) expected.push_back(uint8_t(c));
    expected.insert(expected.end(), {0xF0, 0xF0, 0xF0});
    HighscorePutU32(expected, 70000);
    for (int place = 2; place <= 10; ++place) {
        HighscorePutU32(expected, 8);
        for (char c : std::string("<nobody>")) expected.push_back(uint8_t(c));
        HighscorePutU32(expected, 0);
    }
    const uint32_t total = uint32_t(expected.size());
    for (int i = 0; i < 4; ++i) expected[4 + i] = uint8_t(total >> (8 * i));
    EXPECT_EQ(ReadSaved(), expected);
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScores, FirstUseLoadsTheFileAndBrokenFilesLeaveTheTable)
{
    Clear();
    Add("Bob", 42);
    const std::vector<uint8_t> good = HighScore_Serialise();
    HighScore_Reset();
    WriteSaved(good);
    EXPECT_EQ(Name(1), "Bob"); // loaded on first use
    EXPECT_EQ(Value(1), 42);

    struct Broken {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longName = {'H', 'I', 'S', 'C'};
    HighscorePutU32(longName, 1000);
    HighscorePutU32(longName, 300);
    longName.resize(1000, 'x');
    std::vector<uint8_t> foreign = good;
    foreign[0] = 'X';
    std::vector<uint8_t> shortened(good.begin(), good.begin() + 20); // stored length beyond the file
    for (const Broken& b : {Broken{"long name", longName}, Broken{"foreign", foreign}, Broken{"short", shortened}}) {
        HighScore_Reset();
        WriteSaved(b.bytes);
        EXPECT_EQ(Name(1), "<nobody>") << b.what;
        EXPECT_EQ(Value(1), 0) << b.what;
    }
}

TEST_F(HighScores, OnlyAChangedTableIsWrittenAndAFailedWriteStaysChanged)
{
    Clear();
    ASSERT_TRUE(HighScore_SaveAtShutdown());
    EXPECT_FALSE(std::filesystem::exists(SavePath()));

    Add("c", 9);
    // A folder where the file should be: the write fails.
    std::filesystem::create_directories(SavePath());
    EXPECT_FALSE(HighScore_SaveAtShutdown());
    EXPECT_TRUE(HighScore_Changed());
    std::filesystem::remove(SavePath());
    EXPECT_TRUE(HighScore_SaveAtShutdown());
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_TRUE(std::filesystem::is_regular_file(SavePath()));
}

namespace {

// The top-left corner of every glyph quad the batch submits.
struct HsQuad {
    float x, y;
};
std::vector<HsQuad> g_hsQuads;
void HsCollect(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (kind != kPrimitiveTriangleList || formatId != kFormatTextured) return;
    for (int32_t k = 0; k + 6 <= count; k += 6) {
        BatchVertex24 v;
        std::memcpy(&v, vertices + size_t(k) * sizeof(BatchVertex24), sizeof v);
        g_hsQuads.push_back({v.x, v.y});
    }
}

} // namespace

// With no font set the list draws in the built-in font (advance 9): names from
// x1, scores ending at x2, one row per (y2 - y1) / 10.
TEST_F(HighScores, DrawListsNamesLeftAndScoresRightAligned)
{
    Clear();
    Add("Zed", 1234);
    ImageDecoders_Install();
    const CFontKV* font = Font_BuiltIn();
    ASSERT_NE(font, nullptr);
    g_hsQuads.clear();
    VertexBuilder_SetSink(HsCollect);
    Call("draw_highscore", {TestValue_Real(10), TestValue_Real(20), TestValue_Real(200), TestValue_Real(125)});
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    // "Zed", "1234", then nine "<nobody>" and "0" rows.
    ASSERT_EQ(g_hsQuads.size(), 3u + 4u + 9u * (8u + 1u));
    const float top = float(-1); // the quad's 1-pixel border above the line
    EXPECT_EQ(g_hsQuads[0].x, 10 + font->GetGlyph('Z')->offset - 1);
    EXPECT_EQ(g_hsQuads[0].y, 20 + font->GetGlyph('Z')->yoffset + top);
    EXPECT_EQ(g_hsQuads[3].x, 200 - 4 * 9 + font->GetGlyph('1')->offset - 1);
    EXPECT_EQ(g_hsQuads[7].x, 10 + font->GetGlyph('<')->offset - 1);
    EXPECT_EQ(g_hsQuads[7].y, 30 + top); // step (125 - 20) / 10 = 10
    const HsQuad& last = g_hsQuads.back();
    EXPECT_EQ(last.x, 200 - 9 + font->GetGlyph('0')->offset - 1);
    EXPECT_EQ(last.y, 110 + top);
    GR_Text_Shutdown();
}
