// Buffer builtins over surfaces and vertex buffers: surface pixels out to a
// buffer and back, depth where a surface has none, and buffers made or filled
// from vertex buffers with their checks.
#include "render/buffer_graphics_builtins.h"

#include <cstring>
#include <string>
#include <vector>

#include "data/buffer_table.h"
#include "engine/script/builtin_call.h"
#include "render/surfaces.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format_builtins.h"
#include "render/vertex_formats.h"
#include "support/script_runtime.h"
#include "texture_fixture.h"

namespace {

TestOwned BgRef(int32_t type, int32_t index)
{
    TestOwned o;
    RValue_InitRef(&o.v, type, uint32_t(index));
    return o;
}

class BufferGraphics : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ScriptTest_StartGlobalObject();
        VertexBuffers_FreeAll();
        VertexFormat_FreeAll();
        Buffer_DeleteAll();
    }
    void TearDown() override
    {
        VertexBuffers_FreeAll();
        VertexFormat_FreeAll();
        Buffer_DeleteAll();
        TextureTest::TearDown();
    }
    static void Tables()
    {
        BufferGraphics_AddFunctions();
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
    static IBuffer* Buf(const TestOwned& ref) { return Buffer_Get(int32_t(uint32_t(ref.v.bits))); }
    // A {position, colour} vertex buffer of n vertices, x = the vertex number.
    static TestOwned Vertices(int32_t n)
    {
        Call("vertex_format_begin");
        Call("vertex_format_add_position");
        Call("vertex_format_add_colour");
        const TestOwned fmt = Call("vertex_format_end");
        const TestOwned vb = Call("vertex_create_buffer");
        Call("vertex_begin", {vb, fmt});
        for (int32_t i = 0; i < n; ++i) {
            Call("vertex_position", {vb, TestNum(i), TestNum(0)});
            Call("vertex_colour", {vb, TestNum(0xFF), TestNum(1)});
        }
        Call("vertex_end", {vb});
        return vb;
    }
};

TEST_F(BufferGraphics, SurfacePixelsGoOutToABufferAndBack)
{
    const int32_t surface = GR_Surface_Create(4, 2, -1, kSurfaceRGBA8);
    ASSERT_GE(surface, 0);
    std::vector<uint8_t> pixels(4 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 3);
    ASSERT_TRUE(GR_Surface_UploadPixels(surface, pixels.data(), 4, 2));

    const TestOwned grow = BgRef(REFTYPE_BUFFER, Buffer_Create(1, BUFFER_GROW, 1));
    Call("buffer_get_surface", {grow, BgRef(REFTYPE_SURFACE, surface), TestNum(4)});
    IBuffer* g = Buf(grow);
    ASSERT_GE(g->size, 36);
    EXPECT_EQ(g->usedSize, 36);
    EXPECT_EQ(std::memcmp(g->data + 4, pixels.data(), pixels.size()), 0);
    EXPECT_EQ(g->cursor, 36);

    // A fixed buffer with room for one row gets only that row.
    const TestOwned fixed = BgRef(REFTYPE_BUFFER, Buffer_Create(20, BUFFER_FIXED, 1));
    Call("buffer_get_surface", {fixed, TestNum(surface), TestNum(0)});
    EXPECT_EQ(std::memcmp(Buf(fixed)->data, pixels.data(), 16), 0);
    EXPECT_EQ(Buf(fixed)->data[16], 0);

    // Back: the surface takes the pixels from the offset when they all fit.
    for (int i = 0; i < 32; ++i) g->data[4 + i] = uint8_t(255 - i);
    Call("buffer_set_surface", {grow, TestNum(surface), TestNum(4)});
    int32_t w = 0, h = 0;
    std::vector<uint8_t> read;
    ASSERT_TRUE(GR_Surface_ReadPixels(surface, &w, &h, &read));
    EXPECT_EQ(read[0], 255);
    EXPECT_EQ(read[31], 224);
    Call("buffer_set_surface", {grow, TestNum(surface), TestNum(g->size - 31)}); // 32 bytes do not fit: nothing
    ASSERT_TRUE(GR_Surface_ReadPixels(surface, &w, &h, &read));
    EXPECT_EQ(read[0], 255);

    EXPECT_EQ(Raised("buffer_get_surface", {grow, TestNum(999), TestNum(0)}), "surface does not exist 999");
    EXPECT_EQ(Raised("buffer_set_surface", {grow, TestNum(999), TestNum(0)}), "surface does not exist 999");
    Buffer_Free(int32_t(uint32_t(fixed.v.bits)));
    EXPECT_EQ(Raised("buffer_get_surface", {fixed, TestNum(surface), TestNum(0)}),
              "Illegal Buffer Index " + std::to_string(uint32_t(fixed.v.bits)));

    // Without a depth texture the depth forms answer false.
    GR_Surface_SetDepthDisable(true);
    const int32_t flat = GR_Surface_Create(4, 4, -1, kSurfaceRGBA8);
    GR_Surface_SetDepthDisable(false);
    EXPECT_EQ(Call("buffer_get_surface_depth", {grow, TestNum(flat), TestNum(0)}).v.Kind(), VALUE_BOOL);
    EXPECT_FALSE(Call("buffer_get_surface_depth", {grow, TestNum(flat), TestNum(0)}).v.real != 0);
    EXPECT_FALSE(Call("buffer_set_surface_depth", {grow, TestNum(flat), TestNum(0)}).v.real != 0);
    EXPECT_EQ(Surface_BytesPerPixel(kSurfaceRGBA32Float), 16);
    EXPECT_EQ(Surface_BytesPerPixel(kSurfaceR8), 1);
}

TEST_F(BufferGraphics, BuffersAreMadeAndFilledFromVertexBuffers)
{
    const TestOwned vb = Vertices(5);
    const TestOwned made = Call("buffer_create_from_vertex_buffer", {vb, TestNum(BUFFER_GROW), TestNum(4)});
    IBuffer* b = Buf(made);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 60);
    EXPECT_EQ(b->usedSize, 60);
    EXPECT_EQ(b->alignment, 4);
    float x = 0;
    std::memcpy(&x, b->data + 48, 4);
    EXPECT_EQ(x, 4.0f);

    // From vertex 3, five asked: cut to the two left.
    const TestOwned part =
        Call("buffer_create_from_vertex_buffer_ext", {vb, TestNum(BUFFER_FIXED), TestNum(1), TestNum(3), TestNum(5)});
    ASSERT_EQ(Buf(part)->size, 24);
    std::memcpy(&x, Buf(part)->data, 4);
    EXPECT_EQ(x, 3.0f);

    // Into a wrap buffer of 16 bytes at offset 8: 24 bytes go around its end
    // (vertex 1 at 8..15 and 0..3, vertex 2 over 4..15).
    const TestOwned wrap = BgRef(REFTYPE_BUFFER, Buffer_Create(16, BUFFER_WRAP, 1));
    Call("buffer_copy_from_vertex_buffer", {vb, TestNum(1), TestNum(2), wrap, TestNum(8)});
    uint32_t word = 0;
    std::memcpy(&word, Buf(wrap)->data, 4); // vertex 1's colour
    EXPECT_EQ(word, 0xFF0000FFu);
    std::memcpy(&x, Buf(wrap)->data + 4, 4); // vertex 2 starts at 20 - 16
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(Buf(wrap)->cursor, 0);

    const TestOwned empty = Call("vertex_create_buffer");
    struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } refused[] = {
        {"buffer_create_from_vertex_buffer",
         {TestNum(40), TestNum(1), TestNum(1)},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer",
         {empty, TestNum(1), TestNum(1)},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {vb, TestNum(1), TestNum(2048)},
         "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {vb, TestNum(1), TestNum(1), TestNum(0), TestNum(0)},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext",
         {vb, TestNum(1), TestNum(1), TestNum(5), TestNum(1)},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {vb, TestNum(-1), TestNum(1), wrap, TestNum(0)},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {vb, TestNum(0), TestNum(1), TestNum(77), TestNum(0)},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
        {"buffer_copy_from_vertex_buffer",
         {TestNum(40), TestNum(0), TestNum(1), wrap, TestNum(0)},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
    Call("vertex_freeze", {vb});
    EXPECT_EQ(Raised("buffer_copy_from_vertex_buffer", {vb, TestNum(0), TestNum(1), wrap, TestNum(0)}),
              "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
}

} // namespace
