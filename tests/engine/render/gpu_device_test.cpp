// The device and swap chain on the recording backend: the driver fallback,
// resize versus recreate, device-loss rebuild, the one failure report and
// graphics start-up without a device.
#include "render_fixture.h"

namespace {

using DeviceTest = RenderTest;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(DeviceTest, HardwareFailureFallsBackToTheSoftwareDriver)
{
    Gpu_Recording().SetCreateResult(GpuDriver::Hardware, kGpuErrUnsupported);
    ASSERT_TRUE(GR_D3D_CreateDevice());
    EXPECT_EQ(GR_D3D_Device()->Driver(), GpuDriver::Software);
    EXPECT_TRUE(Contains(RenderCapture::Console(), "DirectX11: Using warp device\n"));
    EXPECT_TRUE(RenderCapture::Boxes().empty());
}

TEST_F(DeviceTest, RefusedLevelListIsRetriedWithoutTheHighestLevel)
{
    Gpu_Recording().SetRefuseLevel11_1(true);
    ASSERT_TRUE(GR_D3D_CreateDevice());
    EXPECT_EQ(GR_D3D_FeatureLevel(), kGpuLevel11_0);
    EXPECT_EQ(GR_D3D_Device()->Driver(), GpuDriver::Hardware);
    EXPECT_TRUE(Contains(RenderCapture::Console(), "DirectX11: Using hardware device\n"));
}

TEST_F(DeviceTest, BothDriversFailingIsReportedOnceAndStartUpAnswersFalse)
{
    Gpu_Recording().SetCreateResult(GpuDriver::Hardware, kGpuErrFail);
    Gpu_Recording().SetCreateResult(GpuDriver::Software, kGpuErrFail);
    EXPECT_FALSE(GR_D3D_Init(Window_Main(), 640, 480, 0));
    EXPECT_EQ(GR_D3D_Device(), nullptr);
    ASSERT_EQ(RenderCapture::Boxes().size(), 1u);
    EXPECT_EQ(
        RenderCapture::Boxes()[0].rfind("Win32 function failed: HRESULT: 0x80004005 - Unspecified error\n\nCall:  at "
                                        "line ",
                                        0),
        0u);
    EXPECT_TRUE(Contains(RenderCapture::Boxes()[0], "in file gpu_device.cpp"));
    // Frames still run without a device, drawing nothing.
    EXPECT_FALSE(GR_StartFrame());
    EXPECT_FALSE(GR_EndFrame(true));
    EXPECT_TRUE(GR_Reset());
}

TEST_F(DeviceTest, StartUpMakesTheSwapChainAtTheWindowSizeAndClearsIt)
{
    WindowCreateInfo info;
    info.clientWidth = 320;
    info.clientHeight = 200;
    ASSERT_TRUE(Window_Headless().Create(info));
    ASSERT_TRUE(GR_D3D_Init(Window_Main(), 320, 200, 0));
    GpuDevice* device = GR_D3D_Device();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(GR_D3D_DeviceReady());
    EXPECT_EQ(device->SwapChain().width, 320u);
    EXPECT_EQ(device->SwapChain().height, 200u);
    EXPECT_EQ(device->SwapChain().effect, GpuSwapEffect::FlipSequential);
    EXPECT_EQ(Display_GetWidth(), 1920);
    const std::vector<uint8_t>* pixels = Recorder().Bytes(GR_D3D_BackBuffer());
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->size(), 320u * 200u * 4u);
    EXPECT_EQ((*pixels)[3], 0); // cleared to 0 (transparent black) last
    EXPECT_EQ(RenderStateManager::AnyDirty(), 0u);
    EXPECT_NE(BuiltinShaders_Get(BuiltinShader::Lit).vertexShader, 0u);
    // The frame clears its target to a colour and presents.
    GR_StartFrame();
    GR_Draw_Clear(0xFF2040C0u);
    Recorder().ClearLog();
    GR_EndFrame(true);
    EXPECT_EQ(CountLines("Present "), 1);
    EXPECT_EQ((*Recorder().Bytes(GR_FrameTarget().texture))[0], 0xC0); // R8G8B8A8: red first
    EXPECT_EQ((*Recorder().Bytes(GR_FrameTarget().texture))[2], 0x20);
}

TEST_F(DeviceTest, ResizeKeepsTheSwapChainAndVsyncOrFlagsRecreateIt)
{
    ASSERT_TRUE(GR_D3D_CreateDevice());
    CreateSwapChain(nullptr, 640, 480, 0);
    Recorder().ClearLog();
    CreateSwapChain(nullptr, 800, 600, 0);
    EXPECT_EQ(CountLines("CreateSwapChain"), 0);
    EXPECT_EQ(CountLines("ResizeBuffers 2 800x600"), 2);
    EXPECT_EQ(GR_D3D_Device()->SwapChain().width, 800u);
    EXPECT_NE(GR_D3D_BackBufferView(), 0u);

    struct Case {
        bool vsync;
        uint32_t flags;
        const char* message;
        const char* creation;
    };
    const Case cases[] = {
        {true, 0, "VSync setting changed (was: 0, want: 1) - need to recreate swap chain\n",
         "CreateSwapChain 800x600 buffers 2 flip flags 2 windowed"},
        {true, 0x40000, "Screen flags changed (was: 0x00000000, want: 0x00040000) - need to recreate swap chain\n",
         "CreateSwapChain 800x600 buffers 1 discard flags 2 windowed legacy"},
    };
    for (const Case& c : cases) {
        RenderCapture::Console().clear();
        Recorder().ClearLog();
        GR_D3D_SetVsync(c.vsync);
        CreateSwapChain(nullptr, 800, 600, c.flags);
        EXPECT_TRUE(Contains(RenderCapture::Console(), c.message)) << RenderCapture::Console();
        EXPECT_TRUE(Logged(c.creation)) << c.creation;
    }
    EXPECT_FALSE(GR_D3D_TearingSupported());
}

TEST_F(DeviceTest, TearingFlagOnlyWithoutVsyncAndMonitorChangeRecreates)
{
    Gpu_Recording().SetTearingSupported(true);
    ASSERT_TRUE(GR_D3D_CreateDevice());
    CreateSwapChain(nullptr, 640, 480, 0);
    EXPECT_EQ(GR_D3D_Device()->SwapChain().flags, kGpuSwapAllowModeSwitch | kGpuSwapAllowTearing);
    GR_D3D_SetVsync(true);
    CreateSwapChain(nullptr, 640, 480, 0);
    EXPECT_EQ(GR_D3D_Device()->SwapChain().flags, kGpuSwapAllowModeSwitch);

    // The window's centre moves onto a second display.
    Window_Headless().SetDisplays({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
    WindowCreateInfo info;
    info.x = 2000;
    info.y = 100;
    info.clientWidth = 640;
    info.clientHeight = 480;
    ASSERT_TRUE(Window_Headless().Create(info));
    Recorder().ClearLog();
    CreateSwapChain(nullptr, 640, 480, 0);
    EXPECT_EQ(CountLines("CreateSwapChain"), 1);
    EXPECT_EQ(GR_D3D_Device()->SwapChain().restrictTo, 2u);
    EXPECT_EQ(Display_GetWidth(), 1280);
    EXPECT_EQ(Display_GetHeight(), 1024);
}

TEST_F(DeviceTest, TearingSwitchForcesTheNextSwapChainToBeMadeAnew)
{
    Gpu_Recording().SetTearingSupported(true);
    ASSERT_TRUE(GR_D3D_CreateDevice());
    CreateSwapChain(nullptr, 640, 480, 0);
    GR_D3D_SetTearingSwitch(false);
    Recorder().ClearLog();
    CreateSwapChain(nullptr, 640, 480, 0);
    EXPECT_EQ(CountLines("ResizeBuffers"), 0);
    EXPECT_TRUE(Logged("CreateSwapChain 640x480 buffers 2 flip flags 2 windowed"));
    Recorder().ClearLog();
    CreateSwapChain(nullptr, 640, 480, 0);
    EXPECT_EQ(CountLines("CreateSwapChain"), 0);
}

TEST_F(DeviceTest, MinimisedWindowOrEmptySizeKeepsTheOldSwapChain)
{
    ASSERT_TRUE(GR_D3D_CreateDevice());
    CreateSwapChain(nullptr, 640, 480, 0);
    Recorder().ClearLog();
    CreateSwapChain(nullptr, 0, 480, 0);
    EXPECT_TRUE(Contains(RenderCapture::Console(),
                         "Not recreating swapchain as requested dimensions (0) by (480) are invalid\n"));
    Window_Headless().Minimise();
    CreateSwapChain(nullptr, 1024, 768, 0);
    EXPECT_TRUE(Recorder().Log().empty());
    EXPECT_EQ(GR_D3D_Device()->SwapChain().width, 640u);
}

TEST_F(DeviceTest, PresentReportingRemovalRebuildsTheDevice)
{
    WindowCreateInfo info;
    info.clientWidth = 256;
    info.clientHeight = 128;
    ASSERT_TRUE(Window_Headless().Create(info));
    ASSERT_TRUE(GR_D3D_Init(Window_Main(), 256, 128, 0));
    StateManager_Apply(true);
    ASSERT_EQ(StateManager_DirtyFlags(), 0u);

    Recorder().Lose(kGpuErrDeviceReset);
    GR_EndFrame(true);

    GpuDevice* after = GR_D3D_Device();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(GR_D3D_DeviceReady());
    EXPECT_EQ(after->RemovedReason(), kGpuOk);
    EXPECT_EQ(after->SwapChain().width, 256u);
    EXPECT_NE(GR_D3D_BackBufferView(), 0u);
    EXPECT_NE(BuiltinShaders_Get(BuiltinShader::Colour).vertexShader, 0u);
    EXPECT_NE(Recorder().Bytes(BuiltinShaders_Get(BuiltinShader::Colour).vertexShader), nullptr);
    EXPECT_EQ(StateManager_DirtyFlags() & kStateDirtyAllObjects, kStateDirtyAllObjects);
    EXPECT_TRUE(RenderCapture::Boxes().empty());
}

TEST_F(DeviceTest, InvalidCallFromPresentRemakesTheSwapChain)
{
    ASSERT_TRUE(GR_D3D_CreateDevice());
    CreateSwapChain(nullptr, 300, 200, 0);
    Recorder().ClearLog();
    HandleDeviceLost(kGpuErrInvalidCall);
    EXPECT_EQ(CountLines("ResizeBuffers 2 300x200"), 2);
    HandleDeviceLost(kGpuErrWasStillDrawing);
    HandleDeviceLost(kGpuStatusOccluded);
    EXPECT_TRUE(RenderCapture::Boxes().empty());
    HandleDeviceLost(kGpuErrOutOfMemory);
    EXPECT_EQ(RenderCapture::Boxes().size(), 1u);
}

TEST_F(DeviceTest, RemovalIsReportedOnceThenFailuresAreSilent)
{
    ASSERT_TRUE(GR_D3D_CreateDevice());
    Recorder().Lose(kGpuErrDeviceReset);
    D3D_ReportFailure(kGpuErrDeviceRemoved, "g_SwapChain->Present", "/a/b/display.cpp", 12);
    ASSERT_EQ(RenderCapture::Boxes().size(), 1u);
    EXPECT_TRUE(Contains(RenderCapture::Boxes()[0], "Call: g_SwapChain->Present at line 12 in file display.cpp"));
    EXPECT_TRUE(Contains(RenderCapture::Boxes()[0], "\nDevice lost - reason: 0x887a0007\n"));
    D3D_ReportFailure(kGpuErrInvalidArg, "GR_D3D_Device->CreateBuffer", "x.cpp", 1);
    EXPECT_EQ(RenderCapture::Boxes().size(), 1u);
    // A removal whose reason is removal goes to the console only.
    ASSERT_TRUE(GR_D3D_CreateDevice());
    Recorder().Lose(kGpuErrDeviceRemoved);
    D3D_ReportFailure(kGpuErrDeviceRemoved, "", "x.cpp", 1);
    EXPECT_EQ(RenderCapture::Boxes().size(), 1u);
    EXPECT_TRUE(Contains(RenderCapture::Console(), "Device lost - reason: 0x887a0005"));
    D3D_ReportFailure(kGpuOk, "", "x.cpp", 1);
}

TEST_F(DeviceTest, MultisampleLevelNeedsColourAndDepthSupport)
{
    Gpu_Recording().SetMultisampleSupport(0x2 | 0x4 | 0x8, 0x2 | 0x4);
    ASSERT_TRUE(GR_D3D_Init(Window_Main(), 64, 64, 0));
    EXPECT_EQ(GR_MultisampleSupport(), 0x6u);
    GR_SetMultisampleLevel(8);
    EXPECT_EQ(GR_GetMultisampleLevel(), 0);
    GR_SetMultisampleLevel(4);
    EXPECT_EQ(GR_GetMultisampleLevel(), 4);
}

} // namespace
