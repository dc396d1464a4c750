#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/console.h"
#include "host/window_builtins.h"
#include "platform/runner_block.h"
#include "support/capture_stdout.h"
#include "support/scripted_window.h"

namespace {

using MainWindow = ScriptedWindow;

struct FitCase {
    int32_t screenWidth, screenHeight, gameWidth, gameHeight;
    uint32_t flags;
    int32_t width, height;
    const char* why;
};

TEST_F(MainWindow, AGameLargerThanTheScreenShrinksToItWithRoomForTheFrame)
{
    const FitCase cases[] = {
        {1920, 1080, 640, 360, 0, 640, 360, "fits as it is"},
        {800, 600, 1024, 768, 0, 800, 569, "cut to the screen less a 31-pixel frame"},
        {800, 600, 1024, 768, kWindowKeepAspect, 758, 569, "aspect kept on both cuts"},
        {800, 600, 1024, 600, kWindowBorderless, 800, 600, "no frame for a borderless window"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.why);
        Window_Destroy(Window_Main());
        Script().SetScreenSize(c.screenWidth, c.screenHeight);
        g_GameHeader.windowFlags = c.flags;
        ASSERT_TRUE(Window_CreateMain(c.gameWidth, c.gameHeight));
        EXPECT_EQ(Window_Width(), c.width);
        EXPECT_EQ(Window_Height(), c.height);
    }
}

TEST_F(MainWindow, StylesFollowTheHeader)
{
    const struct {
        uint32_t flags;
        uint32_t style;
        bool fullscreen;
    } cases[] = {
        {0, kStyleWindowedFixed, false},
        {kWindowResizable, kStyleWindowedResizable, false},
        {kWindowBorderless, kStyleBorderless, false},
        {kWindowFullScreen, kStyleFullscreen, true},
    };
    for (const auto& c : cases) {
        Window_Destroy(Window_Main());
        g_GameHeader.windowFlags = c.flags;
        ASSERT_TRUE(Window_CreateMain(320, 200));
        EXPECT_EQ(Script().Style(), c.style) << c.flags;
        EXPECT_EQ(Script().IsFullscreen(), c.fullscreen) << c.flags;
    }
    Window_Destroy(Window_Main());
    g_RunnerOptions.inAWindow = true; // the start-fullscreen bit is ignored
    g_GameHeader.windowFlags = kWindowFullScreen;
    ASSERT_TRUE(Window_CreateMain(320, 200));
    EXPECT_FALSE(Script().IsFullscreen());
}

TEST_F(MainWindow, TheCaptionIsTheGamesDisplayName)
{
    Window_Destroy(Window_Main());
    g_GameHeader.displayName = "Marrow Keep \xE2\x80\x94 demo";
    ASSERT_TRUE(Window_CreateMain(320, 200));
    EXPECT_EQ(Script().Caption(), "Marrow Keep \xE2\x80\x94 demo");
}

TEST_F(MainWindow, CloseEndsTheGameWithoutDestroyingTheWindow)
{
    CapturedStdOut out;
    Script().ScriptClose();
    EXPECT_TRUE(Pump());
    EXPECT_NE(out.Text().find("###game_end###254\n"), std::string::npos);
    EXPECT_NE(Window_Main(), nullptr);
}

TEST_F(MainWindow, AltF4ClosesTheWindowAndOtherSystemKeysDoNot)
{
    CapturedStdOut out;
    Script().ScriptKey(VK_LMENU, true);
    Script().ScriptKey('X', true);
    EXPECT_FALSE(Pump());
    Script().ScriptKey(VK_F4, true);
    EXPECT_TRUE(Pump());
    EXPECT_NE(out.Text().find("###game_end###254\n"), std::string::npos);
}

TEST_F(MainWindow, RequestingACloseFromAnyThreadClosesAtTheNextPump)
{
    CapturedStdOut out;
    Window_RequestClose();
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(Pump());
}

TEST_F(MainWindow, AltEnterSwitchesFullscreenOnlyWhenTheOptionAllowsIt)
{
    Script().ScriptKey(VK_LMENU, true);
    Script().ScriptMessage(WM_SYSCHAR, 13, 1);
    Pump();
    EXPECT_TRUE(Script().IsFullscreen());
    EXPECT_TRUE(Window_GetFullscreen());
    Script().ScriptMessage(WM_SYSCHAR, 13, 1);
    Pump();
    EXPECT_FALSE(Script().IsFullscreen());
    EXPECT_EQ(Window_Width(), 640);

    g_GameOptions.flags &= ~(1ull << kOptAltEnterFullScreen);
    Script().ScriptMessage(WM_SYSCHAR, 13, 1);
    Pump();
    EXPECT_FALSE(Script().IsFullscreen());
}

TEST_F(MainWindow, AButtonReleasedOutsideTheWindowStillArrivesThroughTheCapture)
{
    Script().ScriptButton(1, true, 10, 10);
    Script().ScriptButton(2, true, 10, 10);
    Pump();
    EXPECT_TRUE(Script().Captured());
    EXPECT_EQ(Window_State().captureCount, 2);
    Script().ScriptButton(2, false, 900, 900);
    Script().ScriptButton(1, false, 900, 900);
    Frame();
    EXPECT_FALSE(Script().Captured());
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
    Window_Proc(Window_Main(), WM_NCLBUTTONUP, 0, 0); // a stray release keeps the count at 0
    EXPECT_EQ(Window_State().captureCount, 0);
}

TEST_F(MainWindow, ExtraButtonsAreFourAndFive)
{
    Script().ScriptButton(4, true, 0, 0);
    Script().ScriptButton(5, true, 0, 0);
    Frame();
    EXPECT_TRUE(IO_MouseButtonPressed(4, 0));
    EXPECT_TRUE(IO_MouseButtonPressed(5, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 5);
}

TEST_F(MainWindow, LosingTheApplicationFocusClearsKeysAndTheMouse)
{
    Script().ScriptFocus(true);
    Script().ScriptKey('W', true);
    Script().ScriptButton(3, true, 0, 0);
    Frame();
    EXPECT_TRUE(Window_HasFocus());
    ASSERT_TRUE(IO_KeyDown('W'));
    Script().ScriptFocus(false);
    Frame();
    EXPECT_FALSE(Window_HasFocus());
    EXPECT_FALSE(IO_KeyDown('W'));
    EXPECT_FALSE(IO_MouseButtonDown(3, 0));
    EXPECT_EQ(IO_GetKey(), 0);
}

TEST_F(MainWindow, TouchesTakeDevicesAndLosingFocusReleasesThemAll)
{
    Script().ScriptFocus(true);
    for (int32_t id = 1; id <= 3; ++id) Script().ScriptTouch(WM_POINTERDOWN, 100 + id, 10 * id, 20 * id);
    Frame();
    for (int32_t device = 0; device < 3; ++device) {
        EXPECT_TRUE(IO_MouseButtonPressed(1, device)) << device;
        EXPECT_EQ(IO_GetDeviceX(device), 10 * (device + 1));
        EXPECT_EQ(IO_GetDeviceY(device), 20 * (device + 1));
    }
    Script().ScriptTouch(WM_POINTERUPDATE, 102, 70, 80);
    Frame();
    EXPECT_TRUE(IO_MouseButtonDown(1, 1));
    EXPECT_FALSE(IO_MouseButtonPressed(1, 1));
    EXPECT_EQ(IO_GetDeviceX(1), 70);

    Script().ScriptFocus(false);
    Frame();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(IO_PointerSlots()[i].state, 0);
        EXPECT_EQ(IO_PointerSlots()[i].pointerId, -1);
        EXPECT_FALSE(IO_MouseButtonDown(1, i));
    }
    EXPECT_TRUE(IO_MouseButtonReleased(1, 1));
}

TEST_F(MainWindow, ASecondTouchUpOfOnePointerChangesNothing)
{
    Script().ScriptTouch(WM_POINTERDOWN, 7, 5, 5);
    Frame();
    Script().ScriptTouch(WM_POINTERUP, 7, 6, 6);
    Frame();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_EQ(IO_PointerSlots()[0].state, 0);
    EXPECT_EQ(IO_PointerSlots()[0].pointerId, -1);
    Script().ScriptTouch(WM_POINTERUP, 7, 9, 9);
    Frame();
    EXPECT_FALSE(IO_MouseButtonReleased(1, 0));
    EXPECT_EQ(IO_GetDeviceX(0), 0); // the mouse holds device 0 again
}

TEST_F(MainWindow, AResizableWindowAsksForADisplayResetWithTheNewCanvas)
{
    Window_Proc(Window_Main(), WM_SIZE, SIZE_RESTORED, MakeLParam(800, 500));
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 0); // not resizable
    g_GameHeader.windowFlags = kWindowResizable;
    Window_Proc(Window_Main(), WM_SIZE, SIZE_RESTORED, MakeLParam(800, 500));
    EXPECT_EQ(g_FrameStats.displayResetCountdown, 1);
    EXPECT_EQ(Window_State().requestedWidth, 800);
    EXPECT_EQ(Window_State().requestedHeight, 500);
    Window_Proc(Window_Main(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(Window_State().requestedWidth, -1);
}

TEST_F(MainWindow, SmallMessagesAnswerAsTheSystemExpects)
{
    HWND w = Window_Main();
    EXPECT_EQ(Window_Proc(w, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(Window_Proc(w, WM_MENUCHAR, 0, 0), 0x10000);
    EXPECT_EQ(Window_Proc(w, WM_MOUSEWHEEL, 0, 0), 1); // no delta
    EXPECT_EQ(Window_Proc(w, WM_SETCURSOR, 0, HTCLIENT), 1);
    Window_Proc(w, WM_SIZING, 0, 0);
    EXPECT_TRUE(Window_State().sizing);
    Window_Proc(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(Window_State().sizing);

    Window_State().minWidth = 200;
    Window_State().maxHeight = 700;
    MINMAXINFO info;
    Window_Proc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<int64_t>(&info));
    EXPECT_EQ(info.minTrackSize.x, 208); // plus the frame
    EXPECT_EQ(info.maxTrackSize.y, 731);
    EXPECT_EQ(info.minTrackSize.y, 0);
}

TEST_F(MainWindow, TheCursorIsHiddenUnlessTheHeaderAndOptionShowIt)
{
    EXPECT_EQ(Script().Cursor(), CursorShape::None); // the header shows no cursor
    Window_Destroy(Window_Main());
    g_GameHeader.windowFlags = kWindowArrowCursor;
    ASSERT_TRUE(Window_CreateMain(320, 200));
    EXPECT_EQ(Script().Cursor(), CursorShape::Arrow);
    g_GameOptions.flags &= ~(1ull << kOptShowCursor);
    Window_Proc(Window_Main(), WM_SETCURSOR, 0, HTCLIENT);
    EXPECT_EQ(Script().Cursor(), CursorShape::None);
}

TEST_F(MainWindow, ActivationMessagesAreLoggedOnlyWhenAskedFor)
{
    CapturedStdOut out;
    Window_Proc(Window_Main(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(out.Text().find("WM_SETFOCUS"), std::string::npos);
    Window_SetActivationLogging(true);
    Window_Proc(Window_Main(), WM_KILLFOCUS, 0, 0);
    Window_HandleThreadMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    Window_SetActivationLogging(false);
    EXPECT_NE(out.Text().find("WM_KILLFOCUS setting focus to false\n"), std::string::npos);
    EXPECT_NE(out.Text().find("WM_ACTIVATE called with wParam 1 being ignored\n"), std::string::npos);
}

TEST_F(MainWindow, AWindowCreatedHiddenAppearsAtTheFirstPresentedFrame)
{
    EXPECT_TRUE(Script().IsVisible()); // no splash: shown at once
    Window_Destroy(Window_Main());
    WindowCreateInfo info;
    info.clientWidth = 10;
    info.clientHeight = 10;
    info.hiddenUntilPresent = true;
    ASSERT_TRUE(Script().Create(info));
    EXPECT_FALSE(Script().IsVisible());
    Window_ShowFirstFrame();
    EXPECT_TRUE(Script().IsVisible());
}

TEST_F(MainWindow, ARunnerStartedByGameChangeOpensHiddenWhereItsParentsWindowWas)
{
    const int fd = memfd_create("parent-block", 0);
    ASSERT_EQ(ftruncate(fd, sizeof(SharedRunnerBlock)), 0);
    auto* parent = static_cast<SharedRunnerBlock*>(
        mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(parent, MAP_FAILED);
    new (parent) SharedRunnerBlock();
    parent->windowX = 70;
    parent->windowY = 80;
    parent->windowWidth = 400;
    parent->windowHeight = 300;
    char hex[32];
    std::snprintf(hex, sizeof hex, "%X", fd);
    setenv(kRunnerBlockVariable, hex, 1);
    uint32_t error = 0;
    ASSERT_EQ(RunnerBlock_CreateOrMap(&error), RunnerBlockSetup::Inherited);

    Window_Destroy(Window_Main());
    ASSERT_TRUE(Window_CreateMain(320, 200));
    EXPECT_FALSE(Script().IsVisible());
    EXPECT_EQ(Window_GetX(), 70);
    EXPECT_EQ(Window_GetY(), 80);
    EXPECT_EQ(Window_Width(), 400);
    EXPECT_EQ(Window_Height(), 300);
    munmap(parent, sizeof(SharedRunnerBlock));
    RunnerBlock_Release();
}

} // namespace
