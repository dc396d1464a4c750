// Golden pixels on the gl backend under EGL with no display: a target is
// cleared, one triangle is drawn with a built-in shader pair, and the pixels
// read back match, row 0 being the top. Skipped, with the reason, where EGL
// cannot give an OpenGL 3.3 core context.
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include "instances/camera.h"
#include "render/block_decode.h"
#include "render/matrices.h"
#include "render/render_states.h"
#include "rooms/room_draw.h"
#include "render/render_targets.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "render_fixture.h"

namespace {

class GLGoldenTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        Gpu_SetBackend(Gpu_GL());
        ASSERT_TRUE(GR_D3D_CreateDevice()) << RenderCapture::Console();
        ASSERT_TRUE(BuiltinShaders_Create());
        GR_Matrix_Set(MatrixKind::World, Mat4());
        GR_Matrix_Set(MatrixKind::View, Mat4());
        GR_Matrix_Set(MatrixKind::Projection, Mat4());
        device = GR_D3D_Device();
        GpuTextureDesc desc;
        desc.width = kSize;
        desc.height = kSize;
        desc.format = GpuFormat::R8G8B8A8;
        desc.bind = kGpuBindRenderTarget | kGpuBindShaderResource;
        ASSERT_EQ(device->CreateTexture2D(desc, nullptr, &target), kGpuOk);
        ASSERT_EQ(device->CreateRenderTargetView(target, &view), kGpuOk);
    }

    void TearDown() override
    {
        if (GR_D3D_Device() != nullptr) BuiltinShaders_Release();
        RenderTest::TearDown();
    }

    // Clears to blue and draws the upper-left half of the target in red,
    // clockwise on screen, under the given cull mode.
    std::vector<uint8_t> DrawTriangle(uint32_t cullMode)
    {
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        const Vertex triangle[3] = {{-1, 1, 0.5f, 0xFF0000FFu}, {1, 1, 0.5f, 0xFF0000FFu}, {-1, -1, 0.5f, 0xFF0000FFu}};
        GpuBufferDesc desc;
        desc.size = sizeof triangle;
        desc.bind = kGpuBindVertex;
        GpuId buffer = 0;
        EXPECT_EQ(device->CreateBuffer(desc, triangle, &buffer), kGpuOk);
        const float blue[4] = {0, 0, 1, 1};
        device->ClearRenderTarget(view, blue);
        device->SetRenderTargets(view, 0);
        GR_SetViewport(0, 0, kSize, kSize);
        RenderStateManager::SetDefaults();
        StateManager_SetDefaults();
        RenderStateManager::SetRenderState(8, cullMode);
        RenderStateManager::ApplyAll();
        StateManager_Apply(true);
        const BuiltinShaderObjects& pair = BuiltinShaders_Get(BuiltinShader::Colour);
        device->SetShaders(pair.vertexShader, pair.pixelShader);
        device->SetInputLayout(pair.inputLayout);
        device->SetVertexBuffer(buffer, sizeof(Vertex), 0);
        device->Draw(GpuTopology::TriangleList, 3, 0);
        std::vector<uint8_t> pixels;
        EXPECT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
        device->Release(buffer);
        return pixels;
    }

    static bool Near(const uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const uint8_t want[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i)
            if (std::abs(int(p[i]) - int(want[i])) > 2) return false;
        return true;
    }

    const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) { return &pixels[size_t(y * kSize + x) * 4]; }

    static constexpr int kSize = 64;
    GpuDevice* device = nullptr;
    GpuId target = 0, view = 0;
};

TEST_F(GLGoldenTest, TriangleCoversTheUpperLeftHalfWithRowZeroAtTheTop)
{
    EXPECT_STREQ(device->BackendName(), "gl");
    const std::vector<uint8_t> pixels = DrawTriangle(0);
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize * 4));
    const struct {
        int x, y;
        bool red;
    } points[] = {{2, 2, true}, {48, 8, true}, {8, 48, true}, {56, 56, false}, {20, 60, false}, {60, 20, false}};
    for (const auto& p : points) {
        EXPECT_TRUE(p.red ? Near(At(pixels, p.x, p.y), 255, 0, 0, 255) : Near(At(pixels, p.x, p.y), 0, 0, 255, 255))
            << p.x << "," << p.y << " = " << int(At(pixels, p.x, p.y)[0]) << " " << int(At(pixels, p.x, p.y)[1]) << " "
            << int(At(pixels, p.x, p.y)[2]);
    }
}

TEST_F(GLGoldenTest, ClockwiseTrianglesAreFrontFaces)
{
    // Cull mode 2 culls back faces: the clockwise triangle stays.
    EXPECT_TRUE(Near(At(DrawTriangle(2), 10, 10), 255, 0, 0, 255));
    // Cull mode 1 culls front faces: only the clear colour is left.
    EXPECT_TRUE(Near(At(DrawTriangle(1), 10, 10), 0, 0, 255, 255));
}

TEST_F(GLGoldenTest, AlphaTestDiscardsTexelsAtOrBelowTheReference)
{
    // A 2 x 1 texture: the left texel has alpha 128, the right one 129.
    GpuTextureDesc desc;
    desc.width = 2;
    desc.height = 1;
    const uint8_t texels[8] = {0, 255, 0, 128, 0, 255, 0, 129};
    GpuSubresourceData data{texels, 8};
    GpuId texture = 0;
    ASSERT_EQ(device->CreateTexture2D(desc, &data, &texture), kGpuOk);
    struct Vertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    const uint32_t white = 0xFFFFFFFFu;
    const Vertex quad[6] = {{0, 0, white, -1, 1, 0}, {1, 0, white, 1, 1, 0},  {0, 1, white, -1, -1, 0},
                            {1, 0, white, 1, 1, 0},  {1, 1, white, 1, -1, 0}, {0, 1, white, -1, -1, 0}};
    GpuBufferDesc bufferDesc;
    bufferDesc.size = sizeof quad;
    bufferDesc.bind = kGpuBindVertex;
    GpuId buffer = 0;
    ASSERT_EQ(device->CreateBuffer(bufferDesc, quad, &buffer), kGpuOk);
    const float blue[4] = {0, 0, 1, 1};
    device->ClearRenderTarget(view, blue);
    device->SetRenderTargets(view, 0);
    GR_SetViewport(0, 0, kSize, kSize);
    RenderStateManager::SetDefaults();
    StateManager_SetDefaults();
    RenderStateManager::SetRenderState(12, 0); // no blending: the kept texel shows as it is
    RenderStateManager::SetRenderState(5, 1);
    RenderStateManager::SetRenderState(10, 128);
    GR_SetTextureInterpolation(false);
    RenderStateManager::ApplyAll();
    device->SetTexture(0, texture);
    StateManager_SetStageBound(0, true);
    StateManager_Apply(true);
    const BuiltinShaderObjects& pair = BuiltinShaders_Get(BuiltinShader::Textured);
    device->SetShaders(pair.vertexShader, pair.pixelShader);
    device->SetInputLayout(pair.inputLayout);
    device->SetVertexBuffer(buffer, sizeof(Vertex), 0);
    device->Draw(GpuTopology::TriangleList, 6, 0);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
    EXPECT_TRUE(Near(At(pixels, 10, 30), 0, 0, 255, 255)) << int(At(pixels, 10, 30)[1]);
    EXPECT_TRUE(Near(At(pixels, 50, 30), 0, 255, 0, 129)) << int(At(pixels, 50, 30)[2]);
    StateManager_SetStageBound(0, false);
    device->SetTexture(0, 0);
    device->Release(buffer);
    device->Release(texture);
}

// Making or updating another texture leaves stage 0 sampling what was set on it.
TEST_F(GLGoldenTest, MakingAndUpdatingTexturesLeavesTheStagesBindingsAlone)
{
    GpuTextureDesc desc;
    desc.width = 1;
    desc.height = 1;
    const uint8_t green[4] = {0, 255, 0, 255}, red[4] = {255, 0, 0, 255};
    GpuSubresourceData greenData{green, 4}, redData{red, 4};
    GpuId bound = 0, other = 0;
    ASSERT_EQ(device->CreateTexture2D(desc, &greenData, &bound), kGpuOk);
    struct Vertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    const uint32_t white = 0xFFFFFFFFu;
    const Vertex quad[6] = {{0, 0, white, -1, 1, 0}, {1, 0, white, 1, 1, 0},  {0, 1, white, -1, -1, 0},
                            {1, 0, white, 1, 1, 0},  {1, 1, white, 1, -1, 0}, {0, 1, white, -1, -1, 0}};
    GpuBufferDesc bufferDesc;
    bufferDesc.size = sizeof quad;
    bufferDesc.bind = kGpuBindVertex;
    GpuId buffer = 0;
    ASSERT_EQ(device->CreateBuffer(bufferDesc, quad, &buffer), kGpuOk);
    device->SetRenderTargets(view, 0);
    GR_SetViewport(0, 0, kSize, kSize);
    RenderStateManager::SetDefaults();
    StateManager_SetDefaults();
    RenderStateManager::SetRenderState(12, 0);
    RenderStateManager::ApplyAll();
    device->SetTexture(0, bound);
    StateManager_SetStageBound(0, true);
    StateManager_Apply(true);
    ASSERT_EQ(device->CreateTexture2D(desc, &redData, &other), kGpuOk);
    device->UpdateSubresource(other, 0, nullptr, red, 4);
    const BuiltinShaderObjects& pair = BuiltinShaders_Get(BuiltinShader::Textured);
    device->SetShaders(pair.vertexShader, pair.pixelShader);
    device->SetInputLayout(pair.inputLayout);
    device->SetVertexBuffer(buffer, sizeof(Vertex), 0);
    device->Draw(GpuTopology::TriangleList, 6, 0);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0, 255, 0, 255)) << int(At(pixels, 30, 30)[0]);
    StateManager_SetStageBound(0, false);
    device->SetTexture(0, 0);
    device->Release(buffer);
    device->Release(other);
    device->Release(bound);
}

TEST_F(GLGoldenTest, BC7BlocksDecodedOnTheCPUMatchTheDevicesOwnSampling)
{
    if ((device->FormatSupport(GpuFormat::BC7) & kGpuSupportTexture2D) == 0)
        GTEST_SKIP() << "this device cannot sample BC7";
    // 16 x 16 blocks of pseudo-random bits, every mode 32 times.
    constexpr int32_t kBlocks = kSize / 4;
    std::vector<uint8_t> blocks(size_t(kBlocks * kBlocks) * 16);
    uint32_t seed = 12345;
    for (uint8_t& b : blocks) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    for (size_t i = 0; i < blocks.size() / 16; ++i) {
        const uint32_t mode = uint32_t(i % 8);
        uint8_t& first = blocks[i * 16];
        first = uint8_t((first & ~((2u << mode) - 1)) | (1u << mode));
    }
    GpuTextureDesc desc;
    desc.width = kSize;
    desc.height = kSize;
    desc.format = GpuFormat::BC7;
    GpuSubresourceData data{blocks.data(), uint32_t(kBlocks * 16)};
    GpuId texture = 0;
    ASSERT_EQ(device->CreateTexture2D(desc, &data, &texture), kGpuOk);
    struct Vertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    const uint32_t white = 0xFFFFFFFFu;
    const Vertex quad[6] = {{0, 0, white, -1, 1, 0}, {1, 0, white, 1, 1, 0},  {0, 1, white, -1, -1, 0},
                            {1, 0, white, 1, 1, 0},  {1, 1, white, 1, -1, 0}, {0, 1, white, -1, -1, 0}};
    GpuBufferDesc bufferDesc;
    bufferDesc.size = sizeof quad;
    bufferDesc.bind = kGpuBindVertex;
    GpuId buffer = 0;
    ASSERT_EQ(device->CreateBuffer(bufferDesc, quad, &buffer), kGpuOk);
    device->SetRenderTargets(view, 0);
    GR_SetViewport(0, 0, kSize, kSize);
    RenderStateManager::SetDefaults();
    StateManager_SetDefaults();
    RenderStateManager::SetRenderState(12, 0); // no blending: texels land as they are
    RenderStateManager::SetRenderState(5, 0);
    GR_SetTextureInterpolation(false);
    RenderStateManager::ApplyAll();
    device->SetTexture(0, texture);
    StateManager_SetStageBound(0, true);
    StateManager_Apply(true);
    const BuiltinShaderObjects& pair = BuiltinShaders_Get(BuiltinShader::Textured);
    device->SetShaders(pair.vertexShader, pair.pixelShader);
    device->SetInputLayout(pair.inputLayout);
    device->SetVertexBuffer(buffer, sizeof(Vertex), 0);
    device->Draw(GpuTopology::TriangleList, 6, 0);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
    const std::vector<uint8_t> decoded =
        BlockDecode_ToRGBA8(GpuFormat::BC7, blocks.data(), blocks.size(), kSize, kSize);
    ASSERT_EQ(pixels.size(), decoded.size());
    int32_t mismatches = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const uint8_t* want = &decoded[size_t(y * kSize + x) * 4];
            if (Near(At(pixels, x, y), want[0], want[1], want[2], want[3]) || ++mismatches > 8) continue;
            const uint8_t* got = At(pixels, x, y);
            ADD_FAILURE() << "texel " << x << "," << y << " (mode " << (((y / 4) * kBlocks + x / 4) % 8)
                          << "): " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " " << int(got[3])
                          << " instead of " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]) << " "
                          << int(want[3]);
        }
    EXPECT_EQ(mismatches, 0);
    StateManager_SetStageBound(0, false);
    device->SetTexture(0, 0);
    device->Release(buffer);
    device->Release(texture);
}

TEST_F(GLGoldenTest, UploadedRowsReadBackInTheSameOrder)
{
    GpuTextureDesc desc;
    desc.width = 2;
    desc.height = 2;
    desc.format = GpuFormat::B8G8R8A8;
    const uint8_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GpuSubresourceData data{texels, 8};
    GpuId texture = 0;
    ASSERT_EQ(device->CreateTexture2D(desc, &data, &texture), kGpuOk);
    std::vector<uint8_t> back;
    ASSERT_EQ(device->ReadTexture(texture, 0, back), kGpuOk);
    ASSERT_EQ(back.size(), 16u);
    EXPECT_EQ(std::memcmp(back.data(), texels, 16), 0);
    device->Release(texture);
}

TEST_F(GLGoldenTest, AVertexBufferUploadWritesOnlyTheBytesGiven)
{
    std::vector<uint8_t> expected(64, 0xAA);
    std::fill(expected.begin(), expected.begin() + 16, 0x11);
    EXPECT_EQ(UploadSixteenOfSixtyFourBytes(), expected);
}

} // namespace

TEST_F(GLGoldenTest, TwoQuadsThroughTheBatchLandWhereTheDefaultViewPutsThem)
{
    VertexBuilder_CreateDeviceObjects();
    const float black[4] = {0, 0, 0, 1};
    device->ClearRenderTarget(view, black);
    device->SetRenderTargets(view, 0);
    GR_SetViewport(0, 0, kSize, kSize);
    RenderStateManager::SetDefaults();
    StateManager_SetDefaults();
    RenderStateManager::ApplyAll();
    GR_Matrix_Set(MatrixKind::World, Mat4());
    GR_SetDefaultView(0, 0, kSize, kSize, 0);
    // Red over the top-left quarter, green over the bottom-right one.
    const struct {
        float x, y;
        uint32_t colour;
    } quads[] = {{0, 0, 0xFF0000FFu}, {32, 32, 0xFF00FF00u}};
    for (const auto& q : quads) {
        auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, 6));
        const float xs[6] = {q.x, q.x + 32, q.x, q.x + 32, q.x + 32, q.x};
        const float ys[6] = {q.y, q.y, q.y + 32, q.y, q.y + 32, q.y + 32};
        for (int i = 0; i < 6; ++i) v[i] = BatchVertex16{xs[i], ys[i], 0.5f, q.colour};
    }
    const int32_t batches = VertexBuilder_BatchCount();
    VertexBuilder_Flush();
    EXPECT_EQ(VertexBuilder_BatchCount(), batches + 1);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
    const struct {
        int x, y;
        uint8_t r, g;
    } points[] = {{1, 1, 255, 0}, {30, 30, 255, 0}, {33, 33, 0, 255}, {62, 62, 0, 255}, {48, 16, 0, 0}, {16, 48, 0, 0}};
    for (const auto& p : points)
        EXPECT_TRUE(Near(At(pixels, p.x, p.y), p.r, p.g, 0, 255))
            << p.x << "," << p.y << " = " << int(At(pixels, p.x, p.y)[0]) << " " << int(At(pixels, p.x, p.y)[1]) << " "
            << int(At(pixels, p.x, p.y)[2]);
}

TEST_F(GLGoldenTest, ATexturePageDrawnThroughTheBatchIntoASurfaceReadsBackAsItsPixels)
{
    VertexBuilder_CreateDeviceObjects();
    GR_UpdateMaxTextureSize();
    GR_WhiteTexture_Create();
    RenderStateManager::SetDefaults();
    StateManager_SetDefaults();
    GR_SetTextureInterpolation(false);
    RenderStateManager::ApplyAll();
    std::vector<uint8_t> page(16 * 16 * 4);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t* p = &page[(size_t(y) * 16 + size_t(x)) * 4];
            p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 16), p[2] = uint8_t((x + y) * 8), p[3] = 255;
        }
    GRTexture* texture = GR_Texture_CreateFromPixels(page.data(), uint32_t(page.size()), 16, 16, nullptr, kTexRGBA8, 0);
    const int32_t surface = GR_Surface_Create(16, 16, -1, kSurfaceRGBA8);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface, -1));
    auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleStrip, texture, kFormatTextured, 4));
    v[0] = BatchVertex24{0, 0, 0xFFFFFFFFu, 0, 0, 0};
    v[1] = BatchVertex24{1, 0, 0xFFFFFFFFu, 16, 0, 0};
    v[2] = BatchVertex24{0, 1, 0xFFFFFFFFu, 0, 16, 0};
    v[3] = BatchVertex24{1, 1, 0xFFFFFFFFu, 16, 16, 0};
    ASSERT_TRUE(GR_Surface_ResetTarget());
    int32_t w = 0, h = 0;
    std::vector<uint8_t> drawn;
    ASSERT_TRUE(GR_Surface_ReadPixels(surface, &w, &h, &drawn));
    ASSERT_EQ(drawn.size(), page.size());
    int32_t worst = 0;
    for (size_t i = 0; i < page.size(); ++i) worst = std::max(worst, std::abs(int32_t(drawn[i]) - int32_t(page[i])));
    EXPECT_LE(worst, 2) << "texel (0,0) " << int(drawn[0]) << " " << int(drawn[1]) << " " << int(drawn[2]);
    EXPECT_EQ(GR_Texture_ReadPixels(texture, 0, 0, 16, 16), page);

    GR_Surface_Reset();
    GR_TargetStack_Reset();
    GR_TextureStages_Reset();
    while (GR_Texture_First() != nullptr) GR_Texture_Free(GR_Texture_First());
    g_CameraManager.FreeAll();
}

namespace {

GpuId g_clearTarget = 0;

TEST_F(GLGoldenTest, AClearOfAPartViewportChangesOnlyThePixelsInsideIt)
{
    VertexBuilder_CreateDeviceObjects();
    RenderStateManager::SetDefaults();
    StateManager_SetDefaults();
    RenderStateManager::ApplyAll();
    g_clearTarget = view;
    Display_SetTargetsQuery([] {
        DisplayTargets t;
        t.colour[0] = g_clearTarget;
        t.count = 1;
        t.width = t.height = kSize;
        return t;
    });
    const float blue[4] = {0, 0, 1, 1};
    device->ClearRenderTarget(view, blue);
    device->SetRenderTargets(view, 0);
    GR_SetViewport(16, 16, 32, 32);
    GR_Clear(0xFF0000FFu, 1.0f, 0, 1);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
    const struct {
        int x, y;
        bool red;
    } points[] = {{16, 16, true}, {47, 47, true}, {30, 20, true}, {15, 15, false}, {48, 30, false}, {5, 60, false}};
    for (const auto& p : points)
        EXPECT_TRUE(p.red ? Near(At(pixels, p.x, p.y), 255, 0, 0, 255) : Near(At(pixels, p.x, p.y), 0, 0, 255, 255))
            << p.x << "," << p.y << " = " << int(At(pixels, p.x, p.y)[0]) << " " << int(At(pixels, p.x, p.y)[2]);

    GR_SetViewport(0, 0, kSize, kSize);
    GR_Clear(0xFF00FF00u, 1.0f, 0, 1);
    ASSERT_EQ(device->ReadTexture(target, 0, pixels), kGpuOk);
    EXPECT_TRUE(Near(At(pixels, 5, 60), 0, 255, 0, 255));
    Display_SetTargetsQuery(nullptr);
}

// A whole frame on gl: drawn into the frame target, then copied into the back
// buffer the right way up.
class GLFrameTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        Gpu_SetBackend(Gpu_GL());
        WindowCreateInfo info;
        info.clientWidth = 64;
        info.clientHeight = 64;
        ASSERT_TRUE(Window_Headless().Create(info));
        ASSERT_TRUE(GR_D3D_Init(Window_Main(), 64, 64, 0)) << RenderCapture::Console();
    }
};

TEST_F(GLFrameTest, APresentedFrameLandsInTheBackBufferTheRightWayUp)
{
    Display_TimingMethodCopy = 2; // no pacing wait
    ASSERT_TRUE(GR_StartFrame());
    GR_Draw_Clear(0xFFFF0000u); // blue
    RenderStateManager::SetRenderState(1, 0);
    auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatColour, 6));
    const float xs[6] = {0, 32, 0, 32, 32, 0}, ys[6] = {0, 0, 32, 0, 32, 32};
    for (int i = 0; i < 6; ++i) v[i] = BatchVertex16{xs[i], ys[i], 0, 0xFF0000FFu}; // red, top-left quarter
    ASSERT_TRUE(GR_EndFrame(true));
    Display_TimingMethodCopy = 1;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    const auto bgr = [&](int x, int y) {
        const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
        return (int(p[2]) << 16) | (int(p[1]) << 8) | int(p[0]); // B8G8R8A8 in memory: 0xRRGGBB
    };
    EXPECT_EQ(bgr(4, 4), 0xFF0000) << std::hex << bgr(4, 4);
    EXPECT_EQ(bgr(28, 28), 0xFF0000) << std::hex << bgr(28, 28);
    EXPECT_EQ(bgr(40, 40), 0x0000FF) << std::hex << bgr(40, 40);
    EXPECT_EQ(bgr(4, 60), 0x0000FF) << std::hex << bgr(4, 60);
}

// The application surface onto the frame target and the frame target into the
// back buffer are whole-target plain copies: on gl they are copies, not
// draws, and the back buffer ends with exactly the surface's texels. With a
// colour write mask the surface is drawn as before.
TEST_F(GLFrameTest, PlainWholeTargetCopiesAreCopiesThatKeepEveryTexel)
{
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "alpha writes off" : "plain");
        Display_TimingMethodCopy = 2;
        ASSERT_TRUE(GR_StartFrame());
        std::vector<uint8_t> noise(64 * 64 * 4);
        uint32_t seed = 99;
        for (uint8_t& b : noise) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        GRTexture* page =
            GR_Texture_CreateFromPixels(noise.data(), uint32_t(noise.size()), 64, 64, nullptr, kTexRGBA8, 0);
        const int32_t surface = GR_Surface_Create(64, 64, -1, kSurfaceRGBA8);
        ASSERT_GE(surface, 0);
        ASSERT_TRUE(GR_Surface_SetTarget(0, surface, -1));
        RenderStateManager::SetRenderState(12, 0);
        auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleStrip, page, kFormatTextured, 4));
        v[0] = BatchVertex24{0, 0, 0xFFFFFFFFu, 0, 0, 0};
        v[1] = BatchVertex24{1, 0, 0xFFFFFFFFu, 64, 0, 0};
        v[2] = BatchVertex24{0, 1, 0xFFFFFFFFu, 0, 64, 0};
        v[3] = BatchVertex24{1, 1, 0xFFFFFFFFu, 64, 64, 0};
        ASSERT_TRUE(GR_Surface_ResetTarget());
        int32_t w = 0, h = 0;
        std::vector<uint8_t> drawn;
        ASSERT_TRUE(GR_Surface_ReadPixels(surface, &w, &h, &drawn));
        ASSERT_EQ(drawn.size(), noise.size());

        GR_Draw_Clear(0x00000000u);
        if (masked) RenderStateManager::SetRenderState(24, 7);
        GR_SetViewportAndScissor(0, 0, 64, 64);
        GR_SetDefaultView(0, 0, 64, 64, 0);
        const uint32_t batches = VertexBuilder_BatchCount();
        AppSurface_DrawToWindow(surface, 0, 0, 64, 64, false, true);
        EXPECT_EQ(VertexBuilder_BatchCount() - batches, masked ? 1u : 0u);
        RenderStateManager::SetRenderState(24, 15);
        ASSERT_TRUE(GR_EndFrame(true));
        Display_TimingMethodCopy = 1;

        std::vector<uint8_t> back;
        ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, back), kGpuOk);
        ASSERT_EQ(back.size(), drawn.size());
        int32_t differing = 0;
        for (size_t p = 0; p < drawn.size() && !masked; p += 4) {
            const uint8_t want[4] = {drawn[p + 2], drawn[p + 1], drawn[p], drawn[p + 3]}; // B8G8R8A8
            differing += std::memcmp(want, &back[p], 4) != 0;
        }
        EXPECT_EQ(differing, 0);
        GR_Surface_Free(surface, true);
        GR_Texture_Free(page);
    }
}

} // namespace
