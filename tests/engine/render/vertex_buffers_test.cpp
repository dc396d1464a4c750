// Vertex buffers through their builtins on the recording device: writing in
// both forms, growth, ending, freezing, submitting (in pieces past the batch
// limits), deleting, the queries and the copies from script buffers and other
// vertex buffers.
#include "render/vertex_buffers.h"

#include <cstring>
#include <string>
#include <vector>

#include "data/buffer_table.h"
#include "engine/script/builtin_call.h"
#include "render/vertex_batch.h"
#include "render/vertex_format_builtins.h"
#include "render/vertex_formats.h"
#include "render_fixture.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace {

struct VbBatch {
    int32_t kind, count;
    uint32_t format;
    std::vector<uint8_t> bytes;
};
std::vector<VbBatch> g_VbBatches;

void VbRecordBatch(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    const size_t stride = size_t(VertexBuilder_Stride(formatId));
    g_VbBatches.push_back({kind, count, formatId, std::vector<uint8_t>(vertices, vertices + stride * size_t(count))});
}

TestOwned VbRef(int32_t type, int32_t index)
{
    TestOwned o;
    RValue_InitRef(&o.v, type, uint32_t(index));
    return o;
}

class VertexBuffers : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ScriptTest_StartGlobalObject();
        VertexBuilder_Reset();
        ASSERT_TRUE(GR_D3D_CreateDevice());
        VertexBuilder_CreateDeviceObjects();
        VertexBuilder_Flush();
        Recorder().ClearLog();
        VertexBuffers_FreeAll();
        VertexFormat_FreeAll();
        Call("vertex_buffer_exists", {TestNum(0)}); // registers the table when needed
        Vertex_InstallWriters(true);
        g_VbBatches.clear();
        VertexBuilder_SetSink(VbRecordBatch);
    }
    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        Vertex_InstallWriters(true);
        VertexBuilder_Flush();
        VertexBuffers_FreeAll();
        VertexFormat_FreeAll();
        Buffer_DeleteAll();
        RenderTest::TearDown();
    }

    static void Tables()
    {
        VertexBuilder_AddFunctions();
        VertexFormat_Register();
    }
    static TestOwned Call(const char* name, const std::vector<TestOwned>& args = {})
    {
        return TestCallBuiltin(Tables, name, args);
    }
    static std::string Raised(const char* name, const std::vector<TestOwned>& args = {})
    {
        return ScriptTest_RaisedBy([&] { Call(name, args); });
    }
    // A format from the named adds: its reference.
    static TestOwned Format(const std::vector<const char*>& adds)
    {
        Call("vertex_format_begin");
        for (const char* add : adds) Call(add);
        return Call("vertex_format_end");
    }
    static TestOwned PosColour() { return Format({"vertex_format_add_position", "vertex_format_add_colour"}); }
    static TestOwned PosColourUv()
    {
        return Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
    static int32_t Index(const TestOwned& ref) { return int32_t(uint32_t(ref.v.bits)); }
    static VertexBuffer* Record(const TestOwned& ref) { return VertexBuffer_Get(Index(ref)); }
    // Writes n {x, y, z, colour, u, v} vertices numbered from 0.
    static void WriteTextured(const TestOwned& vb, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            Call("vertex_position_3d", {vb, TestNum(i), TestNum(i + 0.5), TestNum(0)});
            Call("vertex_colour", {vb, TestNum(0x0000FF), TestNum(1)});
            Call("vertex_texcoord", {vb, TestNum(0), TestNum(1)});
        }
    }
    static float FloatAt(const VertexBuffer* b, uint32_t offset)
    {
        float f = 0;
        std::memcpy(&f, b->data + offset, 4);
        return f;
    }
    static uint32_t WordAt(const VertexBuffer* b, uint32_t offset)
    {
        uint32_t w = 0;
        std::memcpy(&w, b->data + offset, 4);
        return w;
    }
    // A script buffer of the kind holding the bytes (used size = their count).
    static TestOwned ScriptBuffer(const std::vector<uint8_t>& bytes, int32_t type = BUFFER_FIXED)
    {
        const int32_t index = Buffer_Create(int32_t(bytes.size()), type, 1);
        IBuffer* b = Buffer_Get(index);
        std::memcpy(b->data, bytes.data(), bytes.size());
        b->usedSize = int32_t(bytes.size());
        return VbRef(REFTYPE_BUFFER, index);
    }
};

TEST_F(VertexBuffers, CreatedBuffersTakeTheFirstFreeSlotAndReportTheirCapacity)
{
    const TestOwned a = Call("vertex_create_buffer");
    ASSERT_EQ(a.v.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(a.v.bits), REFTYPE_VERTEX_BUFFER);
    EXPECT_EQ(Call("vertex_get_buffer_size", {a}).v.real, 32768);
    const TestOwned b = Call("vertex_create_buffer_ext", {TestNum(100)});
    EXPECT_EQ(Call("vertex_get_buffer_size", {b}).v.real, 256);
    EXPECT_EQ(VertexBuffer_TableSize(), 32);
    EXPECT_EQ(Call("vertex_delete_buffer", {a}).v.real, -1);
    EXPECT_FALSE(Call("vertex_buffer_exists", {a}).v.real != 0);
    EXPECT_EQ(Index(Call("vertex_create_buffer")), Index(a)); // the slot is reused
    for (int i = 0; i < 40; ++i) Call("vertex_create_buffer_ext", {TestNum(0)});
    EXPECT_EQ(VertexBuffer_TableSize(), 64); // full at 32: doubled

    // A negative size (4 GB read unsigned) and one past 2^31 are refused with index -1.
    for (double size : {-1.0, 3e9}) {
        TestOwned refused;
        EXPECT_EQ(ScriptTest_RaisedBy([&] { refused = Call("vertex_create_buffer_ext", {TestNum(size)}); }),
                  "vertex_create_buffer_ext: size must be between 0 and 2147483647");
    }
    EXPECT_EQ(Raised("vertex_delete_buffer", {TestNum(99)}), "vertex_delete_buffer: Invalid vertex buffer specified");
    EXPECT_EQ(Raised("vertex_get_buffer_size", {TestNum(99)}), "Vertex Buffer index is out of range");
    EXPECT_EQ(Raised("vertex_get_number", {TestNum(99)}), "vertex_get_number: specified vertex buffer doesn't exists");
}

TEST_F(VertexBuffers, ValidatingWritersPlaceElementsAtTheirOffsetsInAnyOrder)
{
    const TestOwned fmt = PosColour();
    const TestOwned vb = Call("vertex_create_buffer_ext", {TestNum(256)});
    Call("vertex_begin", {vb, fmt});
    CapturedStdOut out;
    // Colour first: one order line, both stored at their offsets.
    EXPECT_EQ(Call("vertex_colour", {vb, TestNum(0x336699), TestNum(0.5)}).v.real, 0);
    Call("vertex_position", {vb, TestNum(3), TestNum(4)});
    EXPECT_EQ(out.Text(), "warning - vertex_colour - vertex buffer is being filled out of order, should be filled in "
                          "same order as format declaration\n");
    const VertexBuffer* r = Record(vb);
    EXPECT_EQ(FloatAt(r, 0), 3.0f);
    EXPECT_EQ(FloatAt(r, 4), 4.0f);
    EXPECT_EQ(WordAt(r, 8), 0x7F336699u); // alpha 0.5 x 255 truncated
    EXPECT_EQ(r->vertexCount, 1);
    EXPECT_EQ(r->used, 12u);

    // The same element twice, an element the format lacks, ending mid-vertex.
    Call("vertex_position", {vb, TestNum(1), TestNum(1)});
    EXPECT_EQ(Raised("vertex_position", {vb, TestNum(2), TestNum(2)}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Raised("vertex_normal", {vb, TestNum(0), TestNum(0), TestNum(1)}),
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(Raised("vertex_end", {vb}), "Must finish writing vertex before end.");
    EXPECT_NE(r->writingFormat, -1);
    Call("vertex_argb", {vb, TestNum(0x80FF0000)});
    Call("vertex_end", {vb});
    EXPECT_EQ(WordAt(r, 20), 0x80FF0000u);
    EXPECT_EQ(Call("vertex_get_number", {vb}).v.real, 2);

    // Alpha saturates at 255 and stops at 0.
    Call("vertex_begin", {vb, fmt});
    EXPECT_EQ(r->vertexCount, 0);
    EXPECT_EQ(r->capacity, 256u);
    Call("vertex_position", {vb, TestNum(0), TestNum(0)});
    Call("vertex_colour", {vb, TestNum(0xFFFFFF), TestNum(2)});
    Call("vertex_position", {vb, TestNum(0), TestNum(0)});
    Call("vertex_colour", {vb, TestNum(0xFFFFFF), TestNum(-1)});
    EXPECT_EQ(WordAt(r, 8), 0xFFFFFFFFu);
    EXPECT_EQ(WordAt(r, 20), 0x00FFFFFFu);

    const TestOwned other = Call("vertex_create_buffer");
    struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } refused[] = {
        {"vertex_position",
         {other, TestNum(0), TestNum(0)},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_position", {TestNum(77), TestNum(0), TestNum(0)}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {vb, TestNum(0)}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_begin", {TestNum(77), fmt}, "Illegal vertex buffer specified"},
        {"vertex_begin", {other, TestNum(5)}, "Illegal vertex format specified"},
        {"vertex_end", {TestNum(77)}, "Illegal vertex buffer specified."},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
}

TEST_F(VertexBuffers, RepeatedElementsFillInDeclarationOrderAndGrowthAddsHalfAndAVertex)
{
    const TestOwned fmt = Format({"vertex_format_add_position", "vertex_format_add_colour",
                                  "vertex_format_add_texcoord", "vertex_format_add_texcoord"});
    ASSERT_EQ(VertexFormat_Find(uint32_t(fmt.v.bits))->stride, 28);
    const TestOwned vb = Call("vertex_create_buffer_ext", {TestNum(0)});
    Call("vertex_begin", {vb, fmt});
    const VertexBuffer* r = Record(vb);
    for (int i = 0; i < 10; ++i) {
        Call("vertex_position", {vb, TestNum(i), TestNum(0)});
        Call("vertex_colour", {vb, TestNum(0), TestNum(1)});
        Call("vertex_texcoord", {vb, TestNum(1), TestNum(2)});
        Call("vertex_float2", {vb, TestNum(3), TestNum(4)}); // the second texture coordinate
    }
    Call("vertex_end", {vb});
    EXPECT_EQ(r->vertexCount, 10);
    EXPECT_EQ(FloatAt(r, 28 * 9), 9.0f);
    EXPECT_EQ(FloatAt(r, 28 * 9 + 20), 3.0f);
    // 256 bytes hold 9 vertices; the 10th grows to 256 + 128 + 28.
    EXPECT_EQ(r->capacity, 412u);
}

TEST_F(VertexBuffers, FastWritersAppendInOrderAndCountWholeVertices)
{
    const TestOwned fmt = PosColour();
    const TestOwned vb = Call("vertex_create_buffer_ext", {TestNum(0)});
    Vertex_InstallWriters(false);
    Call("vertex_begin", {vb, fmt});
    CapturedStdOut out;
    for (int i = 0; i < 30; ++i) {
        Call("vertex_position", {vb, TestNum(i), TestNum(1)});
        Call("vertex_colour", {vb, TestNum(0xFF), TestNum(1)});
    }
    Call("vertex_colour", {TestNum(99), TestNum(0xFF), TestNum(1)}); // no such buffer: nothing
    const VertexBuffer* r = Record(vb);
    EXPECT_EQ(r->vertexCount, 30);
    EXPECT_EQ(r->used, 360u);
    EXPECT_EQ(FloatAt(r, 12 * 29), 29.0f);
    EXPECT_EQ(WordAt(r, 12 * 29 + 8), 0xFF0000FFu);
    // Half a vertex cannot be told apart: the end goes through.
    Call("vertex_position", {vb, TestNum(0), TestNum(0)});
    Call("vertex_end", {vb});
    EXPECT_EQ(r->writingFormat, -1);
    // A wider element than the vertex (float4 into an 12-byte format) stays inside the block.
    Call("vertex_begin", {vb, fmt});
    for (int i = 0; i < 200; ++i) Call("vertex_float4", {vb, TestNum(1), TestNum(2), TestNum(3), TestNum(4)});
    EXPECT_LE(r->used, r->capacity);
    EXPECT_TRUE(out.Text().empty());
    // The direct entries are the fast forms.
    Vertex_BeginDirect(Index(vb), int32_t(fmt.v.bits));
    Vertex_PositionDirect(Index(vb), 5, 6);
    Vertex_ColourDirect(Index(vb), 0x00FF00, 1);
    Vertex_EndDirect(Index(vb));
    EXPECT_EQ(r->vertexCount, 1);
    EXPECT_EQ(WordAt(r, 8), 0xFF00FF00u);
}

TEST_F(VertexBuffers, LargeListsGoToTheBatchInPiecesAndStripsAreRefused)
{
    // With 32-byte vertices the fresh batch's staging holds exactly one piece,
    // so the recording shows the pieces themselves.
    Call("vertex_format_begin");
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_custom", {TestNum(kVertexFloat4), TestNum(kUsageTexCoord)});
    const TestOwned fmt32 = Call("vertex_format_end");
    ASSERT_EQ(VertexFormat_Find(uint32_t(fmt32.v.bits))->stride, 32);
    const TestOwned vb32 = Call("vertex_create_buffer");
    Vertex_InstallWriters(false);
    Call("vertex_begin", {vb32, fmt32});
    for (int i = 0; i < 20000; ++i) {
        Call("vertex_position_3d", {vb32, TestNum(i), TestNum(0), TestNum(0)});
        Call("vertex_colour", {vb32, TestNum(0xFF), TestNum(1)});
        Call("vertex_float4", {vb32, TestNum(1), TestNum(2), TestNum(3), TestNum(4)});
    }
    Call("vertex_end", {vb32});
    Vertex_InstallWriters(true);
    Recorder().ClearLog();
    Call("vertex_submit", {vb32, TestNum(kPrimitiveLineList), TestNum(-1)});
    VertexBuilder_Flush();
    ASSERT_EQ(g_VbBatches.size(), 2u);
    EXPECT_EQ(g_VbBatches[0].count, 16384);
    EXPECT_EQ(g_VbBatches[1].count, 3616);
    std::vector<std::string> draws;
    for (const std::string& line : Recorder().Log())
        if (line.rfind("Draw ", 0) == 0) draws.push_back(line);
    EXPECT_EQ(draws, (std::vector<std::string>{"Draw LineList 16384 0", "Draw LineList 3616 0"}))
        << RenderCapture::Console();

    g_VbBatches.clear();

    const TestOwned fmt = PosColourUv();
    const TestOwned vb = Call("vertex_create_buffer");
    Vertex_InstallWriters(false); // the quick way to fill 20,000 vertices
    Call("vertex_begin", {vb, fmt});
    WriteTextured(vb, 20000);
    Call("vertex_end", {vb});
    Vertex_InstallWriters(true);

    const int32_t begins = VertexBuilder_BeginCount();
    EXPECT_EQ(Call("vertex_submit", {vb, TestNum(kPrimitiveLineList), TestNum(-1)}).v.real, -1);
    EXPECT_EQ(VertexBuilder_BeginCount() - begins, 2); // 16,384 then 3,616
    VertexBuilder_Flush();
    int32_t drawn = 0;
    std::vector<uint8_t> bytes;
    for (const VbBatch& b : g_VbBatches) {
        EXPECT_EQ(b.kind, kPrimitiveLineList);
        drawn += b.count;
        bytes.insert(bytes.end(), b.bytes.begin(), b.bytes.end());
    }
    EXPECT_EQ(drawn, 20000);
    ASSERT_EQ(bytes.size(), 20000u * 24);
    EXPECT_EQ(std::memcmp(bytes.data(), Record(vb)->data, bytes.size()), 0);

    // As a strip: the size line and nothing drawn.
    g_VbBatches.clear();
    CapturedStdOut out;
    Call("vertex_submit", {vb, TestNum(kPrimitiveTriangleStrip), TestNum(-1)});
    VertexBuilder_Flush();
    EXPECT_EQ(out.Text(), "vertex_submit()::size exceeds maximum allowable size\n");
    EXPECT_TRUE(g_VbBatches.empty());

    // A range from vertex 19,990: ten vertices in one reservation.
    Call("vertex_submit_ext", {vb, TestNum(kPrimitivePointList), TestNum(-1), TestNum(19990), TestNum(100)});
    VertexBuilder_Flush();
    ASSERT_EQ(g_VbBatches.size(), 1u);
    EXPECT_EQ(g_VbBatches[0].count, 10);
    g_VbBatches.clear();
    Call("vertex_submit_ext", {vb, TestNum(kPrimitivePointList), TestNum(-1), TestNum(20000), TestNum(1)});
    VertexBuilder_Flush();
    EXPECT_TRUE(g_VbBatches.empty());
}

TEST_F(VertexBuffers, SubmitChecksAndFrozenBuffersDrawFromTheirGpuBuffer)
{
    const TestOwned fmt = PosColourUv();
    const TestOwned vb = Call("vertex_create_buffer");
    Call("vertex_begin", {vb, fmt});
    WriteTextured(vb, 3);
    EXPECT_EQ(Raised("vertex_freeze", {vb}), "vertex_freeze: must end the vertex builder first");
    EXPECT_EQ(Raised("vertex_submit", {vb, TestNum(4), TestNum(-1)}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
    Call("vertex_end", {vb});
    struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } refused[] = {
        {"vertex_submit", {vb, TestNum(7), TestNum(-1)}, "vertex_submit: Primitive type error."},
        {"vertex_submit", {TestNum(50), TestNum(4), TestNum(-1)}, "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit",
         {vb, TestNum(4), TestNum(123456789)},
         "vertex_submit: trying to use a texture that does not exist"},
        {"vertex_submit_ext",
         {vb, TestNum(4), TestNum(-1), TestNum(-1), TestNum(3)},
         "vertex_submit_ext: offset cannot be a negative number!"},
        {"vertex_submit_ext", {vb, TestNum(4), TestNum(-1)}, "vertex_submit_ext: Illegal argument count"},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
    const TestOwned none = TestNum(-1);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Vertex_SubmitDirect(Index(vb), 4, &none.v, -2, 1); }),
              "vertex_submit: offset cannot be a negative number!");
    EXPECT_TRUE(g_VbBatches.empty());

    // A format without colour cannot be drawn by the built-in shaders.
    const TestOwned bare = Format({"vertex_format_add_position"});
    const TestOwned plain = Call("vertex_create_buffer");
    Call("vertex_begin", {plain, bare});
    Call("vertex_position", {plain, TestNum(1), TestNum(1)});
    Call("vertex_end", {plain});
    EXPECT_EQ(Raised("vertex_submit", {plain, TestNum(1), TestNum(-1)}),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
              "position and colour)");

    EXPECT_EQ(Call("vertex_freeze", {vb}).v.real, 0);
    const VertexBuffer* r = Record(vb);
    EXPECT_TRUE(r->frozen);
    EXPECT_EQ(r->data, nullptr);
    ASSERT_NE(r->gpuBuffer, nullptr);
    EXPECT_EQ(Raised("vertex_submit", {vb, TestNum(6), TestNum(-1)}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Raised("vertex_begin", {vb, fmt}), "Illegal vertex buffer specified");
    EXPECT_EQ(Raised("vertex_freeze", {vb}), "vertex_freeze: Illegal vertex buffer specified.");
    Recorder().ClearLog();
    EXPECT_EQ(Call("vertex_submit_ext", {vb, TestNum(4), TestNum(-1), TestNum(1), TestNum(2)}).v.real, -1);
    EXPECT_TRUE(Logged("Draw TriangleList 2 0"));
    EXPECT_EQ(CountLines("SetVertexBuffer "), 1);
    EXPECT_TRUE(Logged("SetVertexBuffer " + std::to_string(r->gpuBuffer->buffer) + " 24 24")); // from vertex 1
    EXPECT_TRUE(g_VbBatches.empty()); // nothing went through the batch
    // The graphics shut-down frees the GPU buffer and keeps the record.
    GR_End();
    EXPECT_EQ(Record(vb)->gpuBuffer, nullptr);
    EXPECT_TRUE(Record(vb)->frozen);
}

TEST_F(VertexBuffers, CreatingFromAScriptBufferTakesItsBytesAsVertices)
{
    const TestOwned fmt = PosColourUv();
    std::vector<uint8_t> hundred(100);
    for (size_t i = 0; i < hundred.size(); ++i) hundred[i] = uint8_t(i);
    const TestOwned buffer = ScriptBuffer(hundred);
    const TestOwned vb = Call("vertex_create_buffer_from_buffer", {buffer, fmt});
    const VertexBuffer* r = Record(vb);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexCount, 4);
    EXPECT_EQ(r->used, 100u);
    EXPECT_EQ(r->capacity, 100u);
    EXPECT_EQ(r->data[99], 99);
    EXPECT_EQ(r->format, int32_t(fmt.v.bits));
    const TestOwned same = Call("vertex_create_buffer_from_buffer_ext", {buffer, fmt, TestNum(0), TestNum(-1)});
    EXPECT_EQ(Record(same)->vertexCount, 4);
    EXPECT_EQ(Record(same)->capacity, 100u);

    // From a wrap buffer: 2 vertices of 16 bytes from byte 48 of 64 go around its end.
    std::vector<uint8_t> ring(64);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = uint8_t(i);
    const TestOwned wrap = ScriptBuffer(ring, BUFFER_WRAP);
    const TestOwned sixteen = Format({"vertex_format_add_position_3d", "vertex_format_add_colour"});
    const TestOwned wrapped = Call("vertex_create_buffer_from_buffer_ext", {wrap, sixteen, TestNum(48), TestNum(2)});
    const VertexBuffer* w = Record(wrapped);
    ASSERT_EQ(w->capacity, 32u);
    EXPECT_EQ(w->data[0], 48);
    EXPECT_EQ(w->data[15], 63);
    EXPECT_EQ(w->data[16], 0);
    EXPECT_EQ(w->data[31], 15);
    // A plain buffer stops at its end; the rest stays zero.
    const TestOwned plain = ScriptBuffer(ring);
    const VertexBuffer* p =
        Record(Call("vertex_create_buffer_from_buffer_ext", {plain, sixteen, TestNum(48), TestNum(2)}));
    EXPECT_EQ(p->data[15], 63);
    EXPECT_EQ(p->data[16], 0);
    EXPECT_EQ(p->vertexCount, 2);

    struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } refused[] = {
        {"vertex_create_buffer_from_buffer",
         {TestNum(40), fmt},
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer",
         {buffer, TestNum(3)},
         "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer", {buffer}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"vertex_create_buffer_from_buffer_ext",
         {buffer, fmt, TestNum(8), TestNum(-2)},
         "vertex_create_buffer_from_buffer_ext: vertex count out of range"},
        {"vertex_create_buffer_from_buffer_ext",
         {buffer, fmt, TestNum(8), TestNum(1e9)},
         "vertex_create_buffer_from_buffer_ext: vertex count out of range"},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
}

TEST_F(VertexBuffers, UpdatesCheckAlignmentGrowToTheEndAndRaiseTheCount)
{
    const TestOwned fmt = PosColourUv();
    const TestOwned vb = Call("vertex_create_buffer_ext", {TestNum(240)});
    Call("vertex_begin", {vb, fmt});
    WriteTextured(vb, 10);
    Call("vertex_end", {vb});
    VertexBuffer* r = Record(vb);
    const TestOwned bytes = ScriptBuffer(std::vector<uint8_t>(24, 0xAB));

    Call("vertex_update_buffer_from_buffer", {vb, TestNum(48), bytes});
    EXPECT_EQ(r->vertexCount, 10);
    EXPECT_EQ(r->data[48], 0xAB);
    EXPECT_EQ(r->data[72], 0);
    EXPECT_EQ(Raised("vertex_update_buffer_from_buffer", {vb, TestNum(2), bytes}),
              "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
    EXPECT_EQ(Raised("vertex_update_buffer_from_buffer", {vb, TestNum(4), bytes, TestNum(0), TestNum(6)}),
              "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
    // Far past the end: the data grows to exactly the end, the gap stays zero.
    Call("vertex_update_buffer_from_buffer", {vb, TestNum(480), bytes, TestNum(8), TestNum(16)});
    EXPECT_EQ(r->capacity, 496u);
    EXPECT_EQ(r->used, 496u);
    EXPECT_EQ(r->vertexCount, 20);
    EXPECT_EQ(r->data[300], 0);
    EXPECT_EQ(r->data[495], 0xAB);
    // A source offset at the used size copies nothing.
    Call("vertex_update_buffer_from_buffer", {vb, TestNum(0), bytes, TestNum(24)});
    EXPECT_EQ(r->data[0], 0);

    // From another vertex buffer: a buffer never written adopts the format.
    const TestOwned fresh = Call("vertex_create_buffer_ext", {TestNum(0)});
    Call("vertex_update_buffer_from_vertex", {fresh, TestNum(2), vb, TestNum(1), TestNum(3)});
    const VertexBuffer* f = Record(fresh);
    EXPECT_EQ(f->format, r->format);
    EXPECT_EQ(f->vertexCount, 5);
    EXPECT_EQ(f->capacity, 256u); // the smallest buffer already holds the 120 bytes
    EXPECT_EQ(std::memcmp(f->data + 48, r->data + 24, 72), 0);
    const TestOwned other = Call("vertex_create_buffer");
    Call("vertex_begin", {other, PosColour()});
    Call("vertex_position", {other, TestNum(0), TestNum(0)});
    Call("vertex_colour", {other, TestNum(0), TestNum(1)});
    Call("vertex_end", {other});

    struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } refused[] = {
        {"vertex_update_buffer_from_buffer",
         {vb, TestNum(0)},
         "vertex_update_buffer_from_buffer: Illegal argument count"},
        {"vertex_update_buffer_from_buffer",
         {TestNum(60), TestNum(0), bytes},
         "vertex_update_buffer_from_buffer: Vertex Buffer index is out of range"},
        {"vertex_update_buffer_from_buffer",
         {vb, TestNum(-4), bytes},
         "vertex_update_buffer_from_buffer: destination offset must be a positive number"},
        {"vertex_update_buffer_from_buffer",
         {vb, TestNum(0), TestNum(77)},
         "vertex_update_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_update_buffer_from_buffer",
         {vb, TestNum(0), bytes, TestNum(-1)},
         "vertex_update_buffer_from_buffer: source offset must be a positive number"},
        {"vertex_update_buffer_from_buffer",
         {other, TestNum(2147483644), bytes},
         "vertex_update_buffer_from_buffer: destination end out of range"},
        {"vertex_update_buffer_from_vertex",
         {vb, TestNum(-1), fresh},
         "vertex_update_buffer_from_buffer: destination vertex must be a positive number"},
        {"vertex_update_buffer_from_vertex",
         {vb, TestNum(0), vb},
         "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer"},
        {"vertex_update_buffer_from_vertex",
         {vb, TestNum(0), other},
         "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex format"},
        {"vertex_update_buffer_from_vertex",
         {vb, TestNum(0), fresh, TestNum(-1)},
         "vertex_update_buffer_from_buffer: source vertex must be a positive number"},
        {"vertex_update_buffer_from_vertex",
         {vb, TestNum(0), TestNum(61)},
         "vertex_update_buffer_from_vertex: source vertex buffer index is out of range"},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
    Call("vertex_freeze", {fresh});
    EXPECT_EQ(Raised("vertex_update_buffer_from_buffer", {fresh, TestNum(0), bytes}),
              "vertex_update_buffer_from_buffer: cannot update a frozen vertex buffer");
    EXPECT_EQ(Raised("vertex_update_buffer_from_vertex", {vb, TestNum(0), fresh}),
              "vertex_update_buffer_from_vertex: source vertex buffer cannot be frozen");
}

} // namespace
