// The vertex batch on the recording device: what is appended, what splits a
// batch, fan conversion, and the default view's mapping of the room corners.
#include <cstring>
#include <sstream>

#include "render/matrices.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "render/vertex_formats.h"
#include "render_fixture.h"

namespace {

class VertexBatch : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        VertexBuilder_Reset(); // no staging or ring left over from another test
        ASSERT_TRUE(GR_D3D_CreateDevice());
        VertexBuilder_CreateDeviceObjects();
        VertexBuilder_Flush();
        Recorder().ClearLog();
    }
    void TearDown() override
    {
        VertexBuilder_Flush();
        VertexFormat_FreeAll();
        RenderTest::TearDown();
    }

    // A quad as two triangles of 16-byte vertices.
    static void Quad(float x, float y, float size, uint32_t colour)
    {
        auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, 6));
        const float xs[6] = {x, x + size, x, x + size, x + size, x}, ys[6] = {y, y, y + size, y, y + size, y + size};
        for (int i = 0; i < 6; ++i) v[i] = BatchVertex16{xs[i], ys[i], 0, colour};
    }

    static std::vector<std::string> Draws()
    {
        std::vector<std::string> out;
        for (const std::string& line : Recorder().Log())
            if (line.rfind("Draw ", 0) == 0) out.push_back(line);
        return out;
    }

    // The bytes the last draw read: its buffer from the offset on.
    static std::vector<BatchVertex16> LastDrawnVertices(int count)
    {
        GpuId buffer = 0;
        uint32_t stride = 0, offset = 0;
        for (const std::string& line : Recorder().Log())
            if (line.rfind("SetVertexBuffer ", 0) == 0) {
                std::istringstream in(line.substr(16));
                in >> buffer >> stride >> offset;
            }
        const std::vector<uint8_t>* bytes = Recorder().Bytes(buffer);
        std::vector<BatchVertex16> out(static_cast<size_t>(count));
        if (bytes != nullptr && bytes->size() >= offset + size_t(count) * 16)
            std::memcpy(out.data(), bytes->data() + offset, size_t(count) * 16);
        return out;
    }
};

TEST_F(VertexBatch, TwoQuadsInTheSameStateMakeOneDrawOfTwelveVertices)
{
    // A fresh staging holds one quad; the first pair grows it to hold two.
    Quad(0, 0, 10, 0xFF0000FF);
    Quad(20, 0, 10, 0xFF00FF00);
    VertexBuilder_Flush();
    VertexBuilder_EndFrame();
    Recorder().ClearLog();

    Quad(0, 0, 10, 0xFF0000FF);
    Quad(20, 0, 10, 0xFF00FF00);
    EXPECT_TRUE(Draws().empty());
    VertexBuilder_Flush();
    EXPECT_EQ(Draws(), std::vector<std::string>{"Draw TriangleList 12 0"});
    const std::vector<BatchVertex16> drawn = LastDrawnVertices(12);
    EXPECT_EQ(drawn[0].colour, 0xFF0000FFu);
    EXPECT_EQ(drawn[11].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(drawn[6].x, 20);
}

TEST_F(VertexBatch, AStateChangeSplitsTheBatchAndTheFirstPartDrawsUnderTheOldState)
{
    Quad(0, 0, 10, 0xFF0000FF);
    RenderStateManager::SetRenderState(8, 2); // cull mode
    Quad(20, 0, 10, 0xFF00FF00);
    VertexBuilder_Flush();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"Draw TriangleList 6 0", "Draw TriangleList 6 0"}));
    EXPECT_EQ(VertexBuilder_RingSize(), 1);
    EXPECT_FLOAT_EQ(LastDrawnVertices(6)[0].x, 20);
}

TEST_F(VertexBatch, ChangesOfTextureKindOrFormatSplitAndStripsAreNeverExtended)
{
    Quad(0, 0, 10, 0);
    VertexBuilder_Begin(kPrimitiveLineList, nullptr, kFormatColour, 2);
    VertexBuilder_Begin(kPrimitiveTriangleStrip, nullptr, kFormatColour, 4);
    VertexBuilder_Begin(kPrimitiveTriangleStrip, nullptr, kFormatColour, 4);
    VertexBuilder_Flush();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"Draw TriangleList 6 0", "Draw LineList 2 0", "Draw TriangleStrip 4 0",
                                                 "Draw TriangleStrip 4 0"}));
}

TEST_F(VertexBatch, FreeingTheBatchTextureDrawsWhatIsPendingWithItFirst)
{
    GRTexture* page = GR_Texture_Create(4, 4, 1, 0, kTexRGBA8);
    auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleList, page, kFormatColour, 3));
    for (int i = 0; i < 3; ++i) v[i] = BatchVertex16{float(i), 0, 0, 0xFFFFFFFFu};
    GR_Texture_Free(page);
    EXPECT_EQ(Draws(), std::vector<std::string>{"Draw TriangleList 3 0"});
    Quad(0, 0, 10, 0); // untextured: a batch of its own, not appended to the freed page's
    VertexBuilder_Flush();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"Draw TriangleList 3 0", "Draw TriangleList 6 0"}));
}

TEST_F(VertexBatch, AFanOfKVerticesBecomesAListOf3KMinus6)
{
    for (int k : {3, 5, 8}) {
        Recorder().ClearLog();
        auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleFan, nullptr, kFormatColour, k));
        for (int i = 0; i < k; ++i) v[i] = BatchVertex16{float(i), 0, 0, uint32_t(i)};
        VertexBuilder_Flush();
        ASSERT_EQ(Draws(), std::vector<std::string>{"Draw TriangleList " + std::to_string(3 * k - 6) + " 0"});
        const std::vector<BatchVertex16> drawn = LastDrawnVertices(3 * k - 6);
        for (int t = 0; t < k - 2; ++t) {
            EXPECT_EQ(drawn[size_t(3 * t)].colour, 0u);
            EXPECT_EQ(drawn[size_t(3 * t + 1)].colour, uint32_t(t + 1));
            EXPECT_EQ(drawn[size_t(3 * t + 2)].colour, uint32_t(t + 2));
        }
    }
    // Fewer than three vertices make no triangle: nothing is drawn.
    Recorder().ClearLog();
    VertexBuilder_Begin(kPrimitiveTriangleFan, nullptr, kFormatColour, 2);
    VertexBuilder_Flush();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(VertexBatch, StagingGrowsToHoldThePreviousRunAndTheNewRequest)
{
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, 6);
    const int32_t before = VertexBuilder_StagingCapacity();
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, before);
    EXPECT_GE(VertexBuilder_StagingCapacity(), before + 6);
    // The request did not fit, so the first run was drawn before it.
    EXPECT_EQ(Draws().size(), 1u);
    VertexBuilder_Flush();
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(VertexBatch, RingBuffersAreReusedOnlyFromAnEarlierFrame)
{
    const int32_t big = VertexBuilder_GetMaxBytes() / 16; // fills one ring buffer
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, big - big % 3);
    VertexBuilder_Flush();
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, 3);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_RingSize(), 2); // the full one was used this frame
    VertexBuilder_EndFrame();
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, big - big % 3);
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_RingSize(), 2);
}

TEST_F(VertexBatch, AnUploadWritesOnlyTheBytesGivenFromTheStart)
{
    std::vector<uint8_t> expected(64, 0xAA);
    std::fill(expected.begin(), expected.begin() + 16, 0x11);
    EXPECT_EQ(UploadSixteenOfSixtyFourBytes(), expected);
}

TEST_F(VertexBatch, AScriptFormatWithPositionAndColourDrawsWithTheColourPair)
{
    VertexFormat_BeginBuild();
    VertexFormat_AddToBuild(kVertexFloat3, kUsagePosition);
    VertexFormat_AddToBuild(kVertexColour, kUsageColour);
    const uint32_t id = VertexFormat_EndBuild();
    EXPECT_EQ(id & kVertexFormatIdBit, kVertexFormatIdBit);
    EXPECT_EQ(VertexBuilder_Stride(id), 16);
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, id, 3);
    VertexBuilder_Flush();
    EXPECT_EQ(Draws(), std::vector<std::string>{"Draw TriangleList 3 0"});
    const BuiltinShaderObjects& colour = BuiltinShaders_Get(BuiltinShader::Colour);
    EXPECT_TRUE(Logged("SetShaders " + std::to_string(colour.vertexShader) + " " + std::to_string(colour.pixelShader)));
    // An id that names no format: the message, a stride of 1, and no draw.
    RenderCapture::Console().clear();
    VertexFormat_Delete(id);
    VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, id, 3);
    VertexBuilder_Flush();
    EXPECT_NE(RenderCapture::Console().find("Invalid vertex format: 0x1000000"), std::string::npos);
    EXPECT_NE(RenderCapture::Console().find("Draw failed due to invalid input layout"), std::string::npos);
}

TEST_F(VertexBatch, TheDefaultViewPutsTheRoomCornersOnTheViewportCorners)
{
    GR_Matrix_Set(MatrixKind::World, Mat4());
    GR_SetDefaultView(0, 0, 640, 480, 0);
    const Mat4& wvp = GR_Matrix_Get(MatrixKind::WorldViewProjection);
    const struct {
        float x, y, clipX, clipY;
    } cases[] = {{0, 0, -1, 1}, {640, 480, 1, -1}, {320, 240, 0, 0}};
    for (const auto& c : cases) {
        const float in[4] = {c.x, c.y, 0, 1};
        float out[4];
        Mat4_TransformPoint(wvp, in, out);
        EXPECT_NEAR(out[0] / out[3], c.clipX, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(out[1] / out[3], c.clipY, 1e-5) << c.x << "," << c.y;
    }
    const GRCullRect& cull = GR_GetCullRect();
    EXPECT_FLOAT_EQ(cull.left, -0.999f);
    EXPECT_FLOAT_EQ(cull.bottom, 480.999f);
    GR_SetViewBounds(0, 0, 640, 480, 90);
    EXPECT_NEAR(GR_GetCullRect().right - GR_GetCullRect().left, 480, 1e-3);
    EXPECT_NEAR(GR_GetCullRect().bottom - GR_GetCullRect().top, 640, 1e-3);
}

TEST_F(VertexBatch, SettingAMatrixFlushesFirstAndOnlyViewOrProjectionDirtiesTheFrustum)
{
    Quad(0, 0, 10, 0);
    GR_GetFrustumPlanes();
    GR_Matrix_Set(MatrixKind::World, Mat4());
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_FALSE(GR_FrustumDirty());
    GR_Matrix_Set(MatrixKind::View, Mat4());
    EXPECT_TRUE(GR_FrustumDirty());
}

} // namespace
