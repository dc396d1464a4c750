// Surfaces over the render-target stack on the recording device: nesting and
// what a reset restores, both stack limits with their texts, refusals while
// a surface is in the stack, freeing, the graphics-reset and shut-down
// frees, read-back, and clears of the targets bound now.
#include <cstring>
#include <string>

#include "instances/camera.h"
#include "texture_fixture.h"

namespace {

class SurfacesTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        g_CameraManager.FreeAll();
        GR_SetViewport(0, 0, 640, 480);
    }
    void TearDown() override
    {
        TextureTest::TearDown();
        g_CameraManager.FreeAll();
    }

    static GpuId Rtv(int32_t surface) { return GR_Texture_GetGPU(GR_Surface_GetTexture(surface))->d3d->rtv; }
    static GpuId Dsv(int32_t surface) { return GR_Texture_GetGPU(GR_Surface_GetDepthTexture(surface))->d3d->dsv; }
};

} // namespace

TEST_F(SurfacesTest, NestedTargetsRestoreThePreviousTargetViewportAndView)
{
    const int32_t a = GR_Surface_Create(64, 32, -1, kSurfaceRGBA8);
    const int32_t b = GR_Surface_Create(16, 8, -1, kSurfaceRGBA8);
    ASSERT_GE(a, 0);
    ASSERT_NE(a, b);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(0, b, -1));
    EXPECT_EQ(GR_Surface_GetTarget(), b);
    EXPECT_EQ(GR_TargetStack_Top(), 2);
    EXPECT_EQ(GR_GetViewRect().width, 16.0f);
    Recorder().ClearLog();
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), a);
    EXPECT_EQ(GR_Surface_GetTargetDepth(), a);
    EXPECT_TRUE(Logged("SetRenderTargets " + std::to_string(Rtv(a)) + " " + std::to_string(Dsv(a))));
    EXPECT_TRUE(Logged("SetViewport 0 0 64 32 0 1"));
    EXPECT_EQ(GR_GetViewRect().width, 64.0f);
    EXPECT_EQ(GR_GetViewRect().height, 32.0f);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
    EXPECT_EQ(GR_TargetStack_Top(), 0);
    EXPECT_TRUE(Logged("SetViewport 0 0 640 480 0 1"));
    EXPECT_EQ(ScriptTest_RaisedBy([] { GR_Surface_ResetTarget(); }),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfacesTest, SettingTheCurrentTargetAgainPushesAFrameWithoutTouchingTheDevice)
{
    const int32_t s = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    Recorder().ClearLog();
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    EXPECT_EQ(GR_Surface_StackCount(), 2);
    EXPECT_EQ(GR_TargetStack_Top(), 1);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_TRUE(Recorder().Log().empty());
    EXPECT_EQ(GR_Surface_GetTarget(), s);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
}

TEST_F(SurfacesTest, TheRenderTargetStackFillsAtTheNinthSurfaceAndTheSurfaceStackAtTheEighteenthSet)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(GR_Surface_Create(4, 4, -1, kSurfaceRGBA8));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[size_t(i)], -1)) << i;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { GR_Surface_SetTarget(0, ids[8], -1); }),
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(GR_Surface_StackCount(), 9); // the failed set keeps its frame
    EXPECT_EQ(GR_Surface_GetTarget(), ids[7]);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_TargetStack_Top(), 0);

    for (int i = 0; i < 17; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, ids[0], -1)) << i;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { GR_Surface_SetTarget(0, ids[0], -1); }),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(GR_Surface_StackCount(), 17);
}

TEST_F(SurfacesTest, AStageOneTargetSharesTheLevelAndTheStageZeroResetClearsIt)
{
    const int32_t a = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    const int32_t b = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    Recorder().ClearLog();
    ASSERT_TRUE(GR_Surface_SetTarget(1, b, -1));
    EXPECT_EQ(GR_Surface_StackCount(), 1);
    EXPECT_EQ(GR_Surface_GetTargetExt(1), b);
    EXPECT_TRUE(Logged("SetRenderTargets " + std::to_string(Rtv(a)) + " " + std::to_string(Rtv(b)) + " " +
                       std::to_string(Dsv(a))));
    EXPECT_FALSE(GR_Surface_SetTarget(4, b, -1));
    EXPECT_NE(RenderCapture::Console().find("surface_set_target failing as stage not valid 4 1"), std::string::npos);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    for (int32_t stage = 0; stage < 4; ++stage) EXPECT_EQ(GR_Surface_GetTargetExt(stage), -1);
    EXPECT_EQ(GR_Surface_GetTargetDepth(), -1);
    EXPECT_EQ(GR_TargetStack_Slot(0, 1), nullptr);
}

TEST_F(SurfacesTest, ASurfaceInTheStackCannotBeResizedAndFreeingTheTargetPopsOnce)
{
    const int32_t a = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    const int32_t b = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(0, b, -1));
    const char* inUse =
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface "
        "stack.";
    EXPECT_EQ(ScriptTest_RaisedBy([&] { GR_Surface_Resize(a, 16, 16); }), inUse); // saved in a frame
    EXPECT_EQ(GR_Surface_GetWidth(a), 8);

    GR_Surface_Free(b, false);
    EXPECT_FALSE(GR_Surface_Exists(b));
    EXPECT_EQ(GR_Surface_StackCount(), 1);
    EXPECT_EQ(GR_Surface_GetTarget(), a);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    ASSERT_TRUE(GR_Surface_Resize(a, 16, 4));
    EXPECT_EQ(GR_Surface_GetWidth(a), 16);
    EXPECT_EQ(GR_Texture_GetGPU(GR_Surface_GetTexture(a))->height, 4);

    EXPECT_EQ(ScriptTest_RaisedBy([] { GR_Surface_SetTarget(0, 999, -1); }),
              "Trying to set a surface target that does not exist.");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { GR_Surface_SetTarget(0, a, 999); }),
              "Trying to use a depth buffer of a surface target that does not exist.");
    EXPECT_EQ(GR_Surface_StackCount(), 0);
}

TEST_F(SurfacesTest, AGraphicsResetFreesEverySurfaceAndTheApplicationSurfaceId)
{
    const int32_t app = GR_Surface_Create(32, 32, -1, kSurfaceRGBA8);
    GR_Surface_SetApplicationSurface(app);
    GR_Surface_Free(app, false);
    EXPECT_TRUE(GR_Surface_Exists(app)); // only with force
    const int32_t other = GR_Surface_Create(4, 4, -1, kSurfaceR32Float);
    EXPECT_EQ(GR_Surface_GetFormat(other), kSurfaceR32Float);
    EXPECT_EQ(GR_Surface_Create(4, 4, -1, 7), -1); // not a surface format
    GR_Surface_FreeAll();
    EXPECT_FALSE(GR_Surface_Exists(app));
    EXPECT_FALSE(GR_Surface_Exists(other));
    EXPECT_EQ(GR_Surface_ApplicationSurface(), int32_t(0xFEEEDEADu));
    EXPECT_GT(GR_Surface_Create(4, 4, -1, kSurfaceRGBA8), other); // ids are not reused
}

TEST_F(SurfacesTest, TheDisplaysShutDownFreesEverySurfaceAndTheApplicationSurfaceId)
{
    const int32_t app = GR_Surface_Create(32, 32, -1, kSurfaceRGBA8);
    GR_Surface_SetApplicationSurface(app);
    const int32_t other = GR_Surface_Create(4, 4, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_Exists(app));
    Display_Shutdown();
    EXPECT_EQ(GR_D3D_Device(), nullptr);
    EXPECT_FALSE(GR_Surface_Exists(app));
    EXPECT_FALSE(GR_Surface_Exists(other));
    EXPECT_EQ(GR_Surface_ApplicationSurface(), int32_t(0xFEEEDEADu)) << "a later start makes its own";
}

TEST_F(SurfacesTest, DepthBuffersFollowTheDepthSwitch)
{
    GR_Surface_SetDepthDisable(true);
    const int32_t flat = GR_Surface_Create(4, 4, -1, kSurfaceRGBA8);
    GR_Surface_SetDepthDisable(false);
    const int32_t deep = GR_Surface_Create(4, 4, -1, kSurfaceRGBA8);
    EXPECT_FALSE(GR_Surface_HasDepth(flat));
    EXPECT_TRUE(GR_Surface_HasDepth(deep));
    ASSERT_TRUE(GR_Surface_SetTarget(0, flat, -1));
    EXPECT_TRUE(Logged("SetRenderTargets " + std::to_string(Rtv(flat)) + " 0"));
    ASSERT_TRUE(GR_Surface_ResetTarget());
}

TEST_F(SurfacesTest, AScreenshotPartOutsideTheSurfaceIsZeroWhereItLeavesIt)
{
    const int32_t s = GR_Surface_Create(100, 100, -1, kSurfaceRGBA8);
    std::vector<uint8_t> fill(100 * 100 * 4, 0x80);
    ASSERT_TRUE(GR_Surface_UploadPixels(s, fill.data(), 100, 100));
    std::vector<uint8_t> part;
    ASSERT_TRUE(GR_Surface_Screenshot_Part(s, -10, -10, 20, 20, &part));
    ASSERT_EQ(part.size(), 20u * 20u * 4u);
    EXPECT_EQ(part[(9 * 20 + 9) * 4], 0);
    EXPECT_EQ(part[(10 * 20 + 10) * 4], 0x80);
    EXPECT_NE(RenderCapture::Console().find("Trying to grab data from outside surface bounds: x = -10, y = -10"),
              std::string::npos);

    int32_t w = 0, h = 0;
    std::vector<uint8_t> whole;
    ASSERT_TRUE(GR_Surface_ReadPixels(s, &w, &h, &whole));
    EXPECT_EQ(whole, fill);
    const int32_t floats = GR_Surface_Create(4, 4, -1, kSurfaceR32Float);
    EXPECT_FALSE(GR_Surface_Screenshot_Part(floats, 0, 0, 4, 4, &part));
    EXPECT_NE(RenderCapture::Console().find("can't add surface with format surface_r32float, must be "
                                            "surface_rgba8unorm"),
              std::string::npos);
}

TEST_F(SurfacesTest, ADestroyedCameraIsNotRestored)
{
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->viewWidth = 320;
    camera->viewHeight = 240;
    camera->RebuildView();
    g_CameraManager.activeCamera = camera;
    const int32_t s = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    g_CameraManager.DestroyCamera(camera->GetId());
    ASSERT_TRUE(GR_Surface_ResetTarget());
    // The saved rectangle is set up through whatever camera is active then.
    EXPECT_EQ(GR_GetViewRect().width, 320.0f);
}

namespace {

std::vector<BatchVertex24>& SinkVertices()
{
    static std::vector<BatchVertex24> vertices;
    return vertices;
}

void Collect(int32_t, GRTexture*, uint32_t formatId, const uint8_t* bytes, int32_t count)
{
    if (formatId != kFormatTextured) return;
    const auto* v = reinterpret_cast<const BatchVertex24*>(bytes);
    SinkVertices().assign(v, v + count);
}

} // namespace

TEST_F(SurfacesTest, SurfaceDrawsHandTheColourTextureToOneQuad)
{
    const int32_t s = GR_Surface_Create(40, 20, -1, kSurfaceRGBA8);
    VertexBuilder_SetSink(Collect);
    const struct {
        const char* name;
        void (*draw)(int32_t);
        float right, bottom, u1;
        uint32_t colour;
    } cases[] = {
        {"stretched", [](int32_t id) { GR_Surface_DrawStretched(id, 10, 10, 80, 10, 0x0000FF, 0.5f); }, 90, 20, 1,
         0x7F0000FFu}, // alpha 0.5 truncates to 127
        {"part", [](int32_t id) { GR_Surface_DrawPart(id, 20, 0, 20, 20, 10, 10, 1, 1, 0xFFFFFF, 1); }, 30, 30, 1,
         0xFFFFFFFFu},
        {"plain", [](int32_t id) { GR_Surface_Draw(id, 10, 10); }, 50, 30, 1, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SinkVertices().clear();
        c.draw(s);
        VertexBuilder_Flush();
        ASSERT_EQ(SinkVertices().size(), 6u) << c.name;
        const BatchVertex24& bottomRight = SinkVertices()[2];
        EXPECT_FLOAT_EQ(SinkVertices()[0].x, 10) << c.name;
        EXPECT_FLOAT_EQ(bottomRight.x, c.right) << c.name;
        EXPECT_FLOAT_EQ(bottomRight.y, c.bottom) << c.name;
        EXPECT_FLOAT_EQ(bottomRight.u, c.u1) << c.name;
        EXPECT_EQ(bottomRight.colour, c.colour) << c.name;
    }
    EXPECT_FLOAT_EQ(SinkVertices()[0].u, 0.0f);
    SinkVertices().clear();
    GR_Surface_DrawStretched(s, 0, 0, 0, 10, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    EXPECT_TRUE(SinkVertices().empty());
    EXPECT_EQ(ScriptTest_RaisedBy([] { GR_Surface_DrawPart(12345, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1); }),
              "Trying to use non-existing surface.");
    VertexBuilder_SetSink(nullptr);
}

TEST_F(SurfacesTest, ACopiedRegionIsOneWhiteQuadWithTheSourceRectanglesCoordinates)
{
    const int32_t destination = GR_Surface_Create(64, 64, -1, kSurfaceRGBA8);
    GRTexture* source = Pattern(32, 16);
    ASSERT_TRUE(GR_Surface_SetTarget(0, destination, -1));
    const Mat4 view = GR_Matrix_Get(MatrixKind::View);
    VertexBuilder_SetSink(Collect);
    SinkVertices().clear();
    GR_Texture_CopyRegion(GR_Texture_GetGPU(GR_Surface_GetTexture(destination)), 4, 6, source, 8, 4, 16, 8);
    VertexBuilder_SetSink(nullptr);
    ASSERT_EQ(SinkVertices().size(), 6u);
    const BatchVertex24& tl = SinkVertices()[0];
    const BatchVertex24& br = SinkVertices()[2];
    EXPECT_FLOAT_EQ(tl.x, 4);
    EXPECT_FLOAT_EQ(tl.y, 6);
    EXPECT_FLOAT_EQ(br.x, 20);
    EXPECT_FLOAT_EQ(br.y, 14);
    EXPECT_FLOAT_EQ(tl.u, 0.25f);
    EXPECT_FLOAT_EQ(tl.v, 0.25f);
    EXPECT_FLOAT_EQ(br.u, 0.75f);
    EXPECT_FLOAT_EQ(br.v, 0.75f);
    EXPECT_EQ(tl.colour, 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(&GR_Matrix_Get(MatrixKind::View), &view, sizeof view), 0); // matrices set back
    ASSERT_TRUE(GR_Surface_ResetTarget());
}

TEST_F(SurfacesTest, EmptyingTheStackDuringTheGUIPassRestoresTheGUIView)
{
    static int restored = 0;
    restored = 0;
    GR_Surface_SetGUIHooks([] { return true; }, [] { ++restored; });
    const int32_t s = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(restored, 0);
    Recorder().ClearLog();
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(Logged("SetViewport 0 0 640 480 0 1")); // the saved viewport is not set
    GR_Surface_SetGUIHooks(nullptr, nullptr);
}

TEST_F(SurfacesTest, AMultisampledSurfaceIsResolvedBeforeItIsReadOrSampled)
{
    GR_D3D_Shutdown();
    ASSERT_TRUE(GR_D3D_Init(Window_Main(), 64, 64, 0));
    GR_SetMultisampleLevel(4);
    ASSERT_EQ(GR_GetMultisampleLevel(), 4);
    const int32_t s = GR_Surface_Create(8, 8, -1, kSurfaceRGBA8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GRTexture* colour = GR_Texture_GetGPU(GR_Surface_GetTexture(s));
    ASSERT_TRUE(GR_Texture_IsCurrent(colour));
    EXPECT_EQ(colour->samples, 4);
    EXPECT_EQ(GR_Texture_GetGPU(GR_Surface_GetDepthTexture(s))->samples, 4);
    ASSERT_NE(colour->d3d->multisampled, 0u);
    const std::string resolve =
        "ResolveSubresource " + std::to_string(colour->d3d->texture) + " " + std::to_string(colour->d3d->multisampled);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    Recorder().ClearLog();
    GR_SetTexture(1, colour);
    EXPECT_TRUE(Logged(resolve));
    Recorder().ClearLog();
    EXPECT_EQ(GR_Texture_ReadPixels(colour, 0, 0, 8, 8).size(), 256u);
    EXPECT_FALSE(Logged(resolve)); // nothing drawn since the last resolve
    GR_SetMultisampleLevel(0);
}

TEST_F(SurfacesTest, TiledDrawsCoverTheRectangleInLineWithThePosition)
{
    const int32_t s = GR_Surface_Create(10, 10, -1, kSurfaceRGBA8);
    static std::vector<float> lefts;
    lefts.clear();
    VertexBuilder_SetSink([](int32_t, GRTexture*, uint32_t, const uint8_t* bytes, int32_t count) {
        const auto* v = reinterpret_cast<const BatchVertex24*>(bytes);
        for (int32_t i = 0; i < count; i += 6) lefts.push_back(v[i].x);
    });
    GR_Surface_DrawTiled(s, 3, 0, 1, 1, true, false, 0, 0, 30, 10, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    EXPECT_EQ(lefts, (std::vector<float>{-7, 3, 13, 23}));
}

TEST_F(SurfacesTest, AClearClearsTheSurfaceTargetsBoundNow)
{
    GRTexture* base = GR_Texture_Create(32, 32, 0, kTexCreateTarget, kTexRGBA8);
    RenderTargetStack_SetBase(base, nullptr);
    const int32_t a = GR_Surface_Create(16, 8, -1, kSurfaceRGBA8);
    const int32_t b = GR_Surface_Create(16, 8, -1, kSurfaceRGBA8);
    GRTexture* colourA = GR_Texture_GetGPU(GR_Surface_GetTexture(a));
    GRTexture* colourB = GR_Texture_GetGPU(GR_Surface_GetTexture(b));
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(1, b, -1));
    const DisplayTargets targets = Display_CurrentTargets();
    EXPECT_EQ(targets.count, 2);
    EXPECT_EQ(targets.colour[0], Rtv(a));
    EXPECT_EQ(targets.colour[1], Rtv(b));
    EXPECT_EQ(targets.depth, Dsv(a));
    EXPECT_EQ(targets.width, 16);

    // The viewport is the surface's: both colour targets and a's depth are cleared at once.
    GR_Clear(0xFF0000FFu, 0.25f, 0, 3);
    const std::vector<uint8_t> red = {255, 0, 0, 255};
    EXPECT_EQ(GR_Texture_ReadPixels(colourA, 15, 7, 1, 1), red);
    EXPECT_EQ(GR_Texture_ReadPixels(colourB, 0, 0, 1, 1), red);
    const std::vector<float> depth = GR_Texture_ReadDepth(GR_Texture_GetGPU(GR_Surface_GetDepthTexture(a)));
    ASSERT_FALSE(depth.empty());
    EXPECT_NEAR(depth[0], 0.25f, 1e-6f);
    EXPECT_NE(GR_Texture_ReadPixels(base, 0, 0, 1, 1), red);

    // Part of it: one strip per target, each bound alone a level up, then the surfaces' level again.
    GR_SetViewport(2, 2, 4, 4);
    Recorder().ClearLog();
    GR_Clear(0xFF00FF00u, 1.0f, 0, 1);
    std::vector<std::string> binds, draws;
    for (const std::string& line : Recorder().Log()) {
        if (line.rfind("SetRenderTargets ", 0) == 0) binds.push_back(line);
        if (line.rfind("Draw ", 0) == 0) draws.push_back(line);
    }
    const std::string rtvA = std::to_string(Rtv(a)), rtvB = std::to_string(Rtv(b)), dsvA = std::to_string(Dsv(a));
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0], "SetRenderTargets " + rtvA + " " + dsvA);
    EXPECT_EQ(binds[1], "SetRenderTargets " + rtvB + " " + dsvA);
    EXPECT_EQ(binds[2], "SetRenderTargets " + rtvA + " " + rtvB + " " + dsvA);
    EXPECT_EQ(draws.size(), 2u);
    EXPECT_EQ(GR_TargetStack_Top(), 1);

    // Back at the base level the clear goes to the base target.
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(Display_CurrentTargets().colour[0], base->d3d->rtv);
    EXPECT_EQ(Display_CurrentTargets().depth, 0u);
    EXPECT_EQ(Display_CurrentTargets().width, 32);
    GR_SetViewport(0, 0, 32, 32);
    GR_Clear(0xFF0000FFu, 1.0f, 0, 1);
    EXPECT_EQ(GR_Texture_ReadPixels(base, 31, 31, 1, 1), red);
}
