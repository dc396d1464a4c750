// Nine-slice sprites drawn for real: the gl backend under EGL with no display
// runs a tools-written game whose five sprites carry a nine-slice block, one
// per tile mode. A script draws each mirrored by a negative x scale and turned
// by 90 degrees; the back buffer is compared with a model of the modes.
// Skipped, with the reason, where EGL cannot give an OpenGL 3.3 core context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/image_decoders.h"
#include "graphics/nine_slice.h"
#include "host/frame.h"
#include "instances/events.h"
#include "platform/gpu.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "rooms/room_draw.h"
#include "running_game.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// The frame: 24 x 24, borders of 8. Each of its nine regions is cut into four
// 4 x 4 blocks, each block a colour of its own, so that a tile shown mirrored
// or cut short shows.
constexpr int32_t kNsgFrame = 24, kNsgBorder = 8, kNsgBlock = 4;

struct NsgColour {
    int r, g, b;
    bool operator==(const NsgColour&) const = default;
};

NsgColour NsgTexel(int32_t x, int32_t y)
{
    const int32_t region = (y / kNsgBorder) * 3 + x / kNsgBorder;
    const int32_t block = ((y % kNsgBorder) / kNsgBlock) * 2 + (x % kNsgBorder) / kNsgBlock;
    return {40 + region * 20, 60 + block * 50, 200};
}

// Drawn size: 36 x 30 (x scale -1.5, y scale 1.25), so the centre spans 20 x 14
// and its tiles are cut short on both axes.
constexpr float kNsgXScale = -1.5f, kNsgYScale = 1.25f;
constexpr int32_t kNsgWidth = 36, kNsgHeight = 30;

// Where a draw-space coordinate p of a region [d0, d1) samples its source
// [s0, s0 + 8) in the mode; false where the mode leaves it empty.
bool NsgSource(int32_t mode, float p, float d0, float d1, float s0, float* out)
{
    const float size = float(kNsgBorder), offset = p - d0;
    switch (mode) {
    case NINESLICE_STRETCH: *out = s0 + offset * size / (d1 - d0); return true;
    case NINESLICE_REPEAT: *out = s0 + std::fmod(offset, size); return true;
    case NINESLICE_MIRROR: {
        const int32_t tile = int32_t(offset / size);
        const float within = std::fmod(offset, size);
        *out = tile % 2 == 0 ? s0 + within : s0 + size - within;
        return true;
    }
    case NINESLICE_BLANK: *out = s0 + offset; return offset < size;
    default: return false;
    }
}

// One axis: which region a draw-space pixel centre lies in and its source
// coordinate; false when empty. Borders keep their size; the middle region
// takes the mode.
bool NsgAxis(int32_t mode, float p, int32_t drawSize, float* source, bool* middle)
{
    const float far = float(drawSize - kNsgBorder);
    *middle = p >= kNsgBorder && p < far;
    if (p < kNsgBorder) return NsgSource(NINESLICE_STRETCH, p, 0, kNsgBorder, 0, source);
    if (p >= far) return NsgSource(NINESLICE_STRETCH, p, far, float(drawSize), float(kNsgFrame - kNsgBorder), source);
    return NsgSource(mode, p, kNsgBorder, far, kNsgBorder, source);
}

// The model: the texel a draw-space pixel shows with every edge and the centre
// in the mode (corners always keep their pixels), or false for none. `exact`
// turns false where the sample lands on a boundary between two colour blocks.
bool NsgModel(int32_t mode, int32_t lx, int32_t ly, NsgColour* colour, bool* exact)
{
    if (mode == NINESLICE_HIDE) {
        const bool corner =
            (lx < kNsgBorder || lx >= kNsgWidth - kNsgBorder) && (ly < kNsgBorder || ly >= kNsgHeight - kNsgBorder);
        if (!corner) return false;
    }
    float sx = 0, sy = 0;
    bool midX = false, midY = false;
    const bool hasX = NsgAxis(mode, float(lx) + 0.5f, kNsgWidth, &sx, &midX);
    const bool hasY = NsgAxis(mode, float(ly) + 0.5f, kNsgHeight, &sy, &midY);
    // A corner region stretches on both axes whatever the mode.
    if (!midX && !midY) {
        NsgAxis(NINESLICE_STRETCH, float(lx) + 0.5f, kNsgWidth, &sx, &midX);
        NsgAxis(NINESLICE_STRETCH, float(ly) + 0.5f, kNsgHeight, &sy, &midY);
    } else if (!hasX || !hasY) {
        return false;
    }
    const auto onEdge = [](float s) { return std::fabs(s / kNsgBlock - std::round(s / kNsgBlock)) < 0.01f; };
    *exact = !onEdge(sx) && !onEdge(sy);
    *colour = NsgTexel(int32_t(sx), int32_t(sy));
    return true;
}

class NineSliceGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Gpu_AllowGL(true);
        started = true;
    }
    void TearDown() override
    {
        if (!started) return;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    bool started = false;
};

TEST_F(NineSliceGolden, EachTileModeMirroredAndTurned)
{
    RunningGame game;
    game.header.windowWidth = 640;
    game.header.windowHeight = 480;
    game.pageWidth = game.pageHeight = kNsgFrame;
    game.pageImage.resize(size_t(kNsgFrame * kNsgFrame * 4));
    for (int32_t y = 0; y < kNsgFrame; ++y)
        for (int32_t x = 0; x < kNsgFrame; ++x) {
            const NsgColour c = NsgTexel(x, y);
            uint8_t* p = &game.pageImage[size_t(y * kNsgFrame + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    TexturePageDesc whole;
    whole.sourceWidth = whole.sourceHeight = kNsgFrame;
    whole.targetWidth = whole.targetHeight = whole.boundingWidth = whole.boundingHeight = kNsgFrame;
    game.pages = {whole};
    for (int32_t mode = NINESLICE_STRETCH; mode <= NINESLICE_HIDE; ++mode) {
        SpriteDesc s;
        s.name = "spr_mode" + std::to_string(mode);
        s.width = s.height = kNsgFrame;
        s.bboxRight = s.bboxBottom = kNsgFrame - 1;
        s.version = 3;
        s.hasNineSlice = true;
        s.nineSliceEnabled = true;
        s.nineSliceLeft = s.nineSliceTop = s.nineSliceRight = s.nineSliceBottom = kNsgBorder;
        for (int32_t& m : s.nineSliceModes) m = mode;
        s.frames = {{RunningGame::kRunningPageMarker, 0}};
        game.sprites.push_back(s);
    }
    // Sprite m at (20 + 60 m, 20): turned by 90 degrees after the mirror, the
    // draw's x runs down the screen and its y to the right.
    RunningCode draw;
    // Point sampling: each pixel shows one texel of the model.
    draw.Call("draw_clear", {0}).Call("gpu_set_texfilter", {0});
    for (int32_t mode = 0; mode < 5; ++mode)
        draw.Call("draw_sprite_ext",
                  {double(mode), 0, 20.0 + 60.0 * mode, 20, kNsgXScale, kNsgYScale, 90, 16777215, 1});
    const int32_t drawCode = game.Code(std::move(draw));
    game.objects = {RunningObject("obj_draw", {{EVENT_DRAW, 0, drawCode}})};
    game.rooms = {RunningRoom("rm_golden", {{0, 0, 0, 100001}})};

    CapturedStdOut out;
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", game.Build()));
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    Run_DoFrame();
    const int32_t width = GR_D3D_SwapChainWidth();
    std::vector<uint8_t> pixels;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(GR_D3D_SwapChainHeight()) * 4);
    const auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return NsgColour{p[2], p[1], p[0]};
    };

    for (int32_t mode = 0; mode < 5; ++mode) {
        const int32_t left = 20 + 60 * mode, top = 20;
        int32_t compared = 0, mismatched = 0;
        std::string first;
        // The drawn area and a margin of two pixels around it.
        for (int32_t sy = top - 2; sy < top + kNsgWidth + 2; ++sy)
            for (int32_t sx = left - 2; sx < left + kNsgHeight + 2; ++sx) {
                const int32_t lx = sy - top, ly = sx - left;
                NsgColour want{0, 0, 0};
                bool exact = true;
                const bool inside = lx >= 0 && lx < kNsgWidth && ly >= 0 && ly < kNsgHeight;
                if (inside && !NsgModel(mode, lx, ly, &want, &exact)) want = {0, 0, 0};
                if (!exact) continue;
                ++compared;
                const NsgColour got = at(sx, sy);
                if (got == want) continue;
                if (++mismatched == 1)
                    first = "(" + std::to_string(lx) + ", " + std::to_string(ly) + ") got " + std::to_string(got.r) +
                            "," + std::to_string(got.g) + "," + std::to_string(got.b) + " want " +
                            std::to_string(want.r) + "," + std::to_string(want.g) + "," + std::to_string(want.b);
            }
        EXPECT_EQ(mismatched, 0) << "mode " << mode << ": " << mismatched << " of " << compared
                                 << " pixels differ, first at draw " << first;
        EXPECT_GT(compared, (kNsgWidth + 4) * (kNsgHeight + 4) * 9 / 10) << "mode " << mode;
    }
}

} // namespace
