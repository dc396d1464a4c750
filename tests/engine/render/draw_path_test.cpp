// draw_path: the line strip it hands the vertex batch (count, positions,
// colour and depth), relative and absolute, and a missing path's error.
#include <gtest/gtest.h>

#include <vector>

#include "instances/paths.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/vertex_batch.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

struct Batch {
    int32_t kind;
    uint32_t format;
    std::vector<BatchVertex16> vertices;
};
std::vector<Batch> g_batches;

void Sink(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    const auto* v = reinterpret_cast<const BatchVertex16*>(vertices);
    g_batches.push_back({kind, formatId, std::vector<BatchVertex16>(v, v + count)});
}

RValue Num(double d) { return TestValue_Real(d); }

class DrawPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Path_FreeAll();
        VertexBuilder_Reset();
        VertexBuilder_SetSink(Sink);
        g_batches.clear();
        Draw_ResetState();
    }
    void TearDown() override
    {
        VertexBuilder_Reset();
        Path_FreeAll();
        Draw_ResetState();
        GR_DrawDepth = savedDepth;
        Function_FreeTable();
        Function_ClearNames();
    }
    // A straight open path from (0, 0) to (length, 0).
    int32_t Line(float length, bool closed = false)
    {
        const int32_t index = Path_Create();
        CPath* p = Path_Data(index);
        p->AddPoint(0, 0, 100);
        p->AddPoint(length, 0, 100);
        p->SetClosed(closed);
        return index;
    }
    void Draw(int32_t path, float x, float y, bool absolute)
    {
        RValue ref;
        RValue_InitRef(&ref, REFTYPE_PATH, uint32_t(path));
        TestBuiltins_Call(Draw_AddFunctions, "draw_path", {ref, Num(x), Num(y), TestValue_Bool(absolute)});
        VertexBuilder_Flush();
    }

    float savedDepth = GR_DrawDepth;
};

TEST_F(DrawPath, StripOfLengthOverFourVerticesStoppingOneSegmentShort)
{
    const int32_t path = Line(40);
    Draw_SetColour(0x0000FF);
    GR_DrawDepth = 7;
    Draw(path, 100, 50, false);
    ASSERT_EQ(g_batches.size(), 1u);
    EXPECT_EQ(g_batches[0].kind, kPrimitiveLineStrip);
    EXPECT_EQ(g_batches[0].format, kFormatColour);
    const std::vector<BatchVertex16>& v = g_batches[0].vertices;
    ASSERT_EQ(v.size(), 10u);
    // Relative: the start lies at (100, 50); the last vertex is at fraction 9/10.
    EXPECT_FLOAT_EQ(v[0].x, 100);
    EXPECT_FLOAT_EQ(v[0].y, 50);
    EXPECT_NEAR(v[9].x, 136, 1e-3);
    for (const BatchVertex16& p : v) {
        EXPECT_EQ(p.z, 7);
        EXPECT_EQ(p.colour & 0xFFFFFFu, 0x0000FFu);
    }

    g_batches.clear();
    Draw(path, 100, 50, true);
    ASSERT_EQ(g_batches.size(), 1u);
    EXPECT_FLOAT_EQ(g_batches[0].vertices[0].x, 0);
}

TEST_F(DrawPath, ShortPathsDrawNothingAndClosedOnesOneMore)
{
    // A closed line runs there and back: twice its length.
    struct Case {
        float length;
        bool closed;
        size_t vertices;
    };
    for (const Case& c : std::vector<Case>{{2, false, 0}, {1, true, 0}, {6, false, 2}, {20, true, 11}}) {
        g_batches.clear();
        Draw(Line(c.length, c.closed), 0, 0, true);
        const size_t drawn = g_batches.empty() ? 0 : g_batches[0].vertices.size();
        EXPECT_EQ(drawn, c.vertices) << c.length << (c.closed ? " closed" : " open");
    }
}

TEST_F(DrawPath, MissingPathIsAnError)
{
    const int32_t path = Line(40);
    Path_Delete(path);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Draw(path, 0, 0, false); }), "Trying to drawn non-existing path.");
    EXPECT_TRUE(g_batches.empty());
}

} // namespace
