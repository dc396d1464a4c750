// Frame begin and end on the recording device with a fake clock: the frame
// target drawn into and copied to the back buffer, the present flags of the
// timing methods, sleep pacing, the vblank fallbacks, the monitor change, and
// GR_Clear limited to the viewport.
#include <cstring>
#include <string>
#include <vector>

#include "render/frame_pacing.h"
#include "render/render_targets.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "script/value.h"
#include "render_fixture.h"
#include "support/fake_clock.h"

namespace {

bool g_resetPending = false;
int g_resetRequests = 0;

class FramePresentation : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_resetPending = false;
        g_resetRequests = 0;
        Display_SetResetRequestHooks([] { return g_resetPending; }, [] { ++g_resetRequests; });
        Display_TimingMethodCopy = 0;
        Display_SpeedCopy = 60;
        Display_FixedRateCopy = true;
        Display_SwapInterval = 0;
        Display_RefreshRate = 60;
        Display_CompositionRate = 0;
        Display_PresentRestart = Display_PresentDoNotWait = true;
        FramePacing_Reset();
        Window_Headless().SetDisplays({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}});
    }
    void TearDown() override
    {
        Display_SetResetRequestHooks(nullptr, nullptr);
        Display_SetTargetsQuery(nullptr);
        FramePacing_SetVBlankSource(nullptr);
        Display_TimingMethodCopy = 1;
        GR_D3D_SetExclusiveActive(false);
        RenderTest::TearDown();
    }

    void Start(int32_t width = 64, int32_t height = 32)
    {
        WindowCreateInfo info;
        info.x = 100;
        info.y = 100;
        info.clientWidth = width;
        info.clientHeight = height;
        ASSERT_TRUE(Window_Headless().Create(info));
        ASSERT_TRUE(GR_D3D_Init(Window_Main(), width, height, 0));
        Recorder().ClearLog();
    }

    static std::vector<std::string> Lines(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : Recorder().Log())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    static int IndexOf(const std::string& line)
    {
        const std::vector<std::string>& log = Recorder().Log();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == line) return int(i);
        return -1;
    }
};

TEST_F(FramePresentation, AFrameIsDrawnIntoTheFrameTargetAndCopiedToTheBackBuffer)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    Start();
    ASSERT_TRUE(GR_StartFrame());
    const FrameTarget& target = Display_FrameTarget();
    ASSERT_NE(target.texture, 0u);
    EXPECT_EQ(target.width, 64);
    EXPECT_EQ(target.height, 32);
    EXPECT_TRUE(Logged("SetRenderTargets " + std::to_string(target.rtv) + " " + std::to_string(target.dsv)));
    GR_Draw_Clear(0xFF3060C0u);
    const std::vector<uint8_t>* pixels = Recorder().Bytes(target.texture);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ((*pixels)[0], 0xC0); // R8G8B8A8: red first
    EXPECT_EQ((*pixels)[2], 0x30);
    RValue pixel;
    EXPECT_TRUE(GR_ReadScreenPixel(63, 31, &pixel));
    EXPECT_EQ(pixel.real, double(0xFF3060C0u));
    EXPECT_FALSE(GR_ReadScreenPixel(64, 0, &pixel));
    EXPECT_EQ(pixel.real, 0.0);
    const uint32_t presents = GR_PresentCount();

    Recorder().ClearLog();
    EXPECT_TRUE(GR_EndFrame(true));
    EXPECT_FALSE(GR_InFrame());
    // The back buffer is bound, the frame target sampled by a strip of four, then presented.
    const int bind = IndexOf("SetRenderTargets " + std::to_string(GR_D3D_BackBufferView()) + " 0");
    const int texture = IndexOf("SetTexture 0 " + std::to_string(target.texture));
    const int draw = IndexOf("Draw TriangleStrip 4 0");
    const std::vector<std::string> present = Lines("Present ");
    ASSERT_EQ(present.size(), 1u);
    const int presented = IndexOf(present[0]);
    EXPECT_TRUE(bind >= 0 && bind < texture && texture < draw && draw < presented) << bind << texture << draw;
    EXPECT_EQ(present[0], "Present 0 12"); // restart and do-not-wait, no vsync
    EXPECT_EQ(GR_PresentCount(), presents + 1);
    // The copy's level is popped: the frame's own target is bound again, and
    // no stage keeps sampling it.
    const int rebind = IndexOf("SetRenderTargets " + std::to_string(target.rtv) + " " + std::to_string(target.dsv));
    EXPECT_TRUE(draw < rebind && rebind < presented) << draw << " " << rebind;
    EXPECT_EQ(GR_TargetStack_Top(), 0);
    EXPECT_EQ(Display_CurrentTargets().colour[0], target.rtv);
    EXPECT_EQ(GR_TextureStage(0), nullptr);
    EXPECT_NEAR(double(Display_PresentEnd), double(Timing_Time()), 2);
}

TEST_F(FramePresentation, TheCopyToTheBackBufferKeepsTheTargetsBoundInTheFrame)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    Start();
    ASSERT_TRUE(GR_StartFrame());
    GRTexture* surface = GR_Texture_Create(8, 8, 0, kTexCreateTarget, kTexRGBA8);
    ASSERT_TRUE(GR_TargetStack_Push());
    ASSERT_TRUE(GR_TargetStack_SetSlot(0, surface, nullptr));
    Recorder().ClearLog();
    ASSERT_TRUE(GR_EndFrame(true));
    // The copy went to the back buffer in a level of its own, then that level was dropped.
    const int bind = IndexOf("SetRenderTargets " + std::to_string(GR_D3D_BackBufferView()) + " 0");
    const int draw = IndexOf("Draw TriangleStrip 4 0");
    const int rebind = IndexOf("SetRenderTargets " + std::to_string(surface->d3d->rtv) + " 0");
    EXPECT_TRUE(bind >= 0 && bind < draw && draw < rebind) << bind << " " << draw << " " << rebind;
    EXPECT_EQ(GR_TargetStack_Top(), 1);
    EXPECT_EQ(Display_CurrentTargets().colour[0], surface->d3d->rtv);
    GR_TargetStack_Pop();
    GR_Texture_Free(surface);
}

TEST_F(FramePresentation, AResetInAFrameRemakesTheFrameTargetAtTheNewSizeAndBindsIt)
{
    Start(64, 32);
    GR_StartFrame();
    Window_Headless().Resize(80, 48);
    GR_Reset();
    EXPECT_EQ(Display_FrameTarget().width, 80);
    EXPECT_EQ(Display_FrameTarget().height, 48);
    const DisplayTargets targets = Display_CurrentTargets();
    EXPECT_EQ(targets.colour[0], Display_FrameTarget().rtv);
    EXPECT_EQ(targets.width, 80);
    // The reset's clear covered the new target: its viewport is the whole of it.
    int32_t x = 0, y = 0, w = 0, h = 0;
    GR_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 48);
    GR_EndFrame(false);
}

TEST_F(FramePresentation, EndingWithoutPresentOnlyPacesAndNoDeviceMeansNoFrame)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    Start();
    GR_StartFrame();
    const int64_t start = clock.clock.Peek();
    GR_EndFrame(false); // the first frame only marks its start
    clock.clock.Advance(5000);
    GR_StartFrame();
    Recorder().ClearLog();
    GR_EndFrame(false);
    EXPECT_TRUE(Lines("Present ").empty());
    EXPECT_TRUE(Lines("Draw ").empty());
    EXPECT_NEAR(double(clock.clock.Peek() - start), 16666, 40); // slept to the frame's deadline

    GR_D3D_Shutdown();
    EXPECT_FALSE(GR_StartFrame());
    EXPECT_FALSE(GR_EndFrame(true));
}

TEST_F(FramePresentation, SleepPacingTakesTheCompositionRateWithinOneHertz)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    const struct {
        double composition;
        int64_t wait;
    } cases[] = {{60.5, 16528}, {61.0, 16666}, {0, 16666}};
    for (const auto& c : cases) {
        FramePacing_Reset();
        Display_CompositionRate = c.composition;
        const int64_t start = clock.clock.Peek();
        FramePacing_SleepWait();
        EXPECT_FALSE(FramePacing_SleepWait()) << c.composition; // early: it slept
        EXPECT_NEAR(double(clock.clock.Peek() - start), double(c.wait), 40) << c.composition;
    }
    // A late frame sleeps not at all and the drift stays within one refresh period.
    clock.clock.Advance(100000);
    const int64_t late = clock.clock.Peek();
    EXPECT_TRUE(FramePacing_SleepWait());
    EXPECT_LT(clock.clock.Peek() - late, 10);
    EXPECT_EQ(FramePacing_Drift(), -16666);
}

TEST_F(FramePresentation, ARequestedResetCopiesTheFrameButPresentsNothing)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    Start();
    GR_StartFrame();
    g_resetPending = true;
    Recorder().ClearLog();
    GR_EndFrame(true);
    EXPECT_EQ(Lines("Draw TriangleStrip 4 0").size(), 1u);
    EXPECT_TRUE(Lines("Present ").empty());
}

TEST_F(FramePresentation, PresentFlagsFollowTheSwitchesTearingAndExclusiveFullscreen)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    Gpu_Recording().SetTearingSupported(true);
    Start();
    const struct {
        int32_t method;
        bool restart, doNotWait, exclusive, vsync;
        const char* present;
    } cases[] = {
        {0, true, true, false, false, "Present 0 524"}, // 0x200 | 0x8 | 0x4
        {0, false, true, false, false, "Present 0 520"},
        {0, true, false, true, false, "Present 0 4"},
        {0, true, true, false, true, "Present 1 12"},
        {2, true, true, false, false, "Present 0 512"}, // method 2 takes neither switch
        {1, true, true, false, true, "Present 1 12"},   // slept: the interval stays
    };
    for (const auto& c : cases) {
        Display_TimingMethodCopy = c.method;
        Display_PresentRestart = c.restart;
        Display_PresentDoNotWait = c.doNotWait;
        GR_D3D_SetExclusiveActive(c.exclusive);
        GR_D3D_SetVsync(c.vsync);
        FramePacing_Reset();
        GR_Present(); // marks the pacing start
        clock.clock.Advance(1000);
        Recorder().ClearLog();
        GR_Present();
        const std::vector<std::string> present = Lines("Present ");
        ASSERT_EQ(present.size(), 1u);
        EXPECT_EQ(present[0], c.present) << c.method << c.restart << c.doNotWait << c.exclusive << c.vsync;
    }
    // Method 1, late, with the frame loop's interval 0: the interval becomes 0 (and tears).
    Display_TimingMethodCopy = 1;
    GR_D3D_SetExclusiveActive(false);
    clock.clock.Advance(100000);
    Recorder().ClearLog();
    GR_Present();
    EXPECT_EQ(Lines("Present ")[0], "Present 0 524");
}

TEST_F(FramePresentation, AStillDrawingPresentIsDroppedWithoutReport)
{
    Start();
    Recorder().FailNext("Present", kGpuErrWasStillDrawing);
    GR_Present();
    EXPECT_TRUE(RenderCapture::Boxes().empty());
    EXPECT_NE(GR_D3D_Device(), nullptr);
}

TEST_F(FramePresentation, MovingToAnotherMonitorRestoresVsyncTimingAndAsksForAReset)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    Start();
    Flip();
    EXPECT_EQ(g_resetRequests, 0);
    GR_WaitForVBlanks(1); // no vblank source here: vsync timing goes off
    EXPECT_FALSE(FramePacing_VsyncTiming());
    EXPECT_NE(RenderCapture::Console().find(
                  "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n"),
              std::string::npos);
    Window_Headless().Move(2300, 100);
    Flip();
    EXPECT_EQ(g_resetRequests, 1);
    EXPECT_TRUE(FramePacing_VsyncTiming());
    Flip();
    EXPECT_EQ(g_resetRequests, 1);
}

// Each vertical-blank wait takes `took` µs of the fake clock.
class FakeVBlanks final : public DisplayVBlankSource {
public:
    explicit FakeVBlanks(FakeClock& clock) : m_clock(clock) {}
    bool HasOutput() override { return true; }
    GpuResult WaitForVBlank() override
    {
        m_clock.Advance(took);
        ++waits;
        return kGpuOk;
    }
    bool FrameStatistics(uint32_t*, int64_t*, int64_t*) override { return false; }
    int64_t took = 16000;
    int waits = 0;

private:
    FakeClock& m_clock;
};

TEST_F(FramePresentation, TenLateVBlankWaitsInSixtyRevertToSleepTiming)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    FakeVBlanks vblanks(clock.clock);
    FramePacing_SetVBlankSource(&vblanks);
    // 1.1 refresh periods at 60 Hz is the limit: 18333 µs.
    vblanks.took = 18334;
    GR_WaitForVBlanks(9);
    EXPECT_TRUE(FramePacing_VsyncTiming());
    EXPECT_EQ(FramePacing_LateWaits(), 9);
    // Sixty on-time waits push the late ones out of the ring.
    vblanks.took = 16000;
    GR_WaitForVBlanks(60);
    EXPECT_EQ(FramePacing_LateWaits(), 0);
    vblanks.took = 18334;
    GR_WaitForVBlanks(9);
    EXPECT_TRUE(FramePacing_VsyncTiming());
    GR_WaitForVBlanks(5);
    EXPECT_FALSE(FramePacing_VsyncTiming());
    EXPECT_EQ(vblanks.waits, 9 + 60 + 10);
    EXPECT_NE(RenderCapture::Console().find("Vsync wait times out of bounds - reverting to sleep based timing\n"),
              std::string::npos);
}

TEST_F(FramePresentation, VBlankPacingCountsWholeRefreshesBeforeTheDeadline)
{
    ScopedFakeClock clock(1); // each reading moves 1 µs, so precise sleeps end
    FakeVBlanks vblanks(clock.clock);
    FramePacing_SetVBlankSource(&vblanks);
    Display_TimingMethodCopy = 3;
    Display_SpeedCopy = 30; // two refreshes a frame at 60 Hz
    FramePacing_VBlankWait();
    vblanks.waits = 0;
    vblanks.took = 1000;
    const int64_t start = clock.clock.Peek();
    EXPECT_FALSE(FramePacing_VBlankWait());
    // (33333 - 1666) / 16666 = 1 wait, the rest slept to the deadline.
    EXPECT_EQ(vblanks.waits, 1);
    EXPECT_NEAR(double(clock.clock.Peek() - start), 33333, 60);
    EXPECT_EQ(GR_GetMeasuredFrameTime(), -1); // no frame statistics here
}

TEST_F(FramePresentation, ClearOfAPartViewportDrawsAndAFullOneClears)
{
    Start(64, 32);
    GR_StartFrame();
    Recorder().ClearLog();
    GR_Clear(0xFF0000FFu, 1.0f, 0, 1);
    EXPECT_EQ(Lines("ClearRenderTarget ").size(), 1u);
    EXPECT_TRUE(Lines("Draw ").empty());

    GR_SetViewport(8, 8, 16, 16);
    const Mat4 world = GR_Matrix_Get(MatrixKind::World);
    Recorder().ClearLog();
    GR_Clear(0xFF00FF00u, 0.5f, 7, 7);
    EXPECT_TRUE(Lines("ClearRenderTarget ").empty());
    EXPECT_TRUE(Lines("ClearDepthStencil ").empty());
    EXPECT_EQ(Lines("Draw TriangleStrip 4 0").size(), 1u);
    EXPECT_EQ(std::memcmp(GR_Matrix_Get(MatrixKind::World).m, world.m, sizeof world.m), 0);
    GR_EndFrame(false);
}

} // namespace
