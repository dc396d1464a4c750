// The SDL2 backend over SDL's dummy video driver: creation, and the
// translation of SDL events into the window messages. Skipped where the
// engine was built without SDL2 or SDL2 cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/messages.h"
#include "platform/window.h"

#if defined(KELVRIN_HAVE_SDL2)
#include <SDL.h>
#endif

namespace {

#if defined(KELVRIN_HAVE_SDL2)

class Sdl2Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = Window_Sdl2();
        if (backend == nullptr) GTEST_SKIP() << "built without SDL2";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Messages_Clear();
        WindowCreateInfo info;
        info.clientWidth = 320;
        info.clientHeight = 200;
        info.caption = "Smoke \xE2\x9C\x93";
        if (!backend->Create(info)) GTEST_SKIP() << "SDL2 cannot start: " << SDL_GetError();
    }
    void TearDown() override
    {
        if (backend != nullptr) backend->Destroy();
        unsetenv("SDL_VIDEODRIVER");
        Messages_Clear();
    }

    std::vector<MSG> Pumped()
    {
        backend->PumpEvents();
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessage(&msg)) out.push_back(msg);
        return out;
    }

    static void PushKey(SDL_Scancode code, bool down, Uint16 mod, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }

    WindowBackend* backend = nullptr;
};

TEST_F(Sdl2Window, OpensAtTheClientSizeWithItsCaption)
{
    int32_t w = 0, h = 0;
    backend->ClientSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(backend->Caption(), "Smoke \xE2\x9C\x93");
    EXPECT_NE(backend->Handle(), nullptr);
}

TEST_F(Sdl2Window, SizeLimitsHoldForResizesAndTheDisplaysAreListed)
{
    int32_t w = 0, h = 0;
    backend->SetSizeLimits(400, 0, 0, 150); // too narrow and too tall now: resized at once
    backend->ClientSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 150);
    backend->Resize(1000, 100);
    backend->ClientSize(&w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 100);
    backend->SetSizeLimits(0, 0, 600, 0); // limits lifted but the maximum width
    backend->Resize(1000, 900);
    backend->ClientSize(&w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 900);

    const std::vector<DisplayRect> displays = backend->Displays();
    ASSERT_FALSE(displays.empty());
    EXPECT_GT(displays.front().width, 0);
}

TEST_F(Sdl2Window, KeysBecomeKeyMessagesWithTheExtendedAndRepeatBits)
{
    Pumped(); // whatever the driver queued at creation
    PushKey(SDL_SCANCODE_RCTRL, true, KMOD_RCTRL);
    PushKey(SDL_SCANCODE_A, true, KMOD_NONE, true);
    PushKey(SDL_SCANCODE_F4, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_BACKSPACE, true, KMOD_NONE);
    const std::vector<MSG> got = Pumped();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, uint64_t(VK_CONTROL));
    EXPECT_NE(got[0].lParam & KEY_EXTENDED_BIT, 0);
    EXPECT_EQ(got[1].wParam, uint64_t('A'));
    EXPECT_NE(got[1].lParam & KEY_REPEAT_BIT, 0);
    EXPECT_EQ(got[2].message, WM_SYSKEYDOWN);
    EXPECT_EQ(got[2].wParam, uint64_t(VK_F4));
    EXPECT_EQ(got[3].wParam, uint64_t(VK_BACK));
    EXPECT_EQ(got[4].message, WM_CHAR); // backspace types its character
    EXPECT_EQ(got[4].wParam, 8u);
}

TEST_F(Sdl2Window, TextButtonsWheelAndCloseBecomeTheirMessages)
{
    Pumped();
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "a\xC3\xA9", sizeof e.text.text);
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_X2;
    e.button.x = 7;
    e.button.y = 9;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    const std::vector<MSG> got = Pumped();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].message, WM_CHAR);
    EXPECT_EQ(got[0].wParam, uint64_t('a'));
    EXPECT_EQ(got[1].wParam, 0xE9u);
    EXPECT_EQ(got[2].message, WM_XBUTTONDOWN);
    EXPECT_EQ(HighWord(got[2].wParam), XBUTTON2);
    EXPECT_EQ(got[2].lParam, MakeLParam(7, 9));
    EXPECT_EQ(got[3].message, WM_MOUSEWHEEL);
    EXPECT_EQ(SignedHighWord(got[3].wParam), -120);
    EXPECT_EQ(got[4].message, WM_CLOSE);
}

#else

TEST(Sdl2Window, OpensAtTheClientSizeWithItsCaption) { GTEST_SKIP() << "built without SDL2"; }

#endif

} // namespace
