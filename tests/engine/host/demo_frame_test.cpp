// The demo game run as the executable runs it, on the gl backend over EGL:
// start-up from the data file, then whole frames (update, room draw, the copy
// of the frame target into the back buffer and the present). The back buffer
// shows the walker's square over the keep's background colour, one pixel
// further right each frame; headless, start-up reaches the keep and nothing
// is presented. Skipped, with the reason, where EGL cannot start.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "demo_game.h"
#include "fresh_runner.h"
#include "graphics/image_decoders.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "instances/camera.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "platform/process.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "rooms/room.h"
#include "rooms/backgrounds.h"
#include "rooms/room_draw.h"
#include "rooms/tile_draw.h"
#include "script/function_registry.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class DemoFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install(); // as the process's start does
        Runner_ResetAsNewProcess();
        // As in a new process: no surface of other tests, and the application
        // surface takes the demo's window size.
        GR_Surface_Reset();
        AppSurface_Reset();
        const std::vector<uint8_t> bytes = BuildDemoGame();
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", bytes));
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

    // The back buffer's colour at a pixel as 0xRRGGBB (stored B, G, R, A).
    static uint32_t At(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
    {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
    }
    std::vector<uint8_t> BackBuffer()
    {
        std::vector<uint8_t> pixels;
        EXPECT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
        return pixels;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    bool started = false;
};

constexpr uint32_t kDemoSquareColour =
    (uint32_t(DEMO_SQUARE_RGBA[0]) << 16) | (uint32_t(DEMO_SQUARE_RGBA[1]) << 8) | uint32_t(DEMO_SQUARE_RGBA[2]);
// The background colour is BGR in the data: as 0xRRGGBB.
constexpr uint32_t kDemoBackgroundColour = ((DEMO_KEEP_BACKGROUND_COLOUR & 0xFF) << 16) |
                                           (DEMO_KEEP_BACKGROUND_COLOUR & 0xFF00) |
                                           ((DEMO_KEEP_BACKGROUND_COLOUR >> 16) & 0xFF);

TEST_F(DemoFrame, EachFrameShowsTheWalkersSquareOverTheKeepsBackgroundOneStepFurther)
{
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    ASSERT_STREQ(GR_D3D_Device()->BackendName(), "gl");
    const int32_t width = GR_D3D_SwapChainWidth(), height = GR_D3D_SwapChainHeight();
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 360);
    const int32_t half = DEMO_SQUARE_SIZE / 2;

    std::vector<uint8_t> frames[2];
    int32_t xs[2] = {}, y = 0;
    for (int frame = 0; frame < 2; ++frame) {
        Run_DoFrame();
        const CInstance* walker = Instance_FindById(DEMO_KEEP_WALKER_ID);
        ASSERT_NE(walker, nullptr);
        const int32_t x = xs[frame] = int32_t(std::lround(walker->x));
        y = int32_t(std::lround(walker->y));
        frames[frame] = BackBuffer();
        const std::vector<uint8_t>& pixels = frames[frame];
        ASSERT_EQ(pixels.size(), size_t(width) * size_t(height) * 4);
        // Inside the square (centre and corners), just outside each side, far away.
        const struct {
            int32_t x, y;
            uint32_t colour;
        } probes[] = {{x, y, kDemoSquareColour},
                      {x - half, y - half, kDemoSquareColour},
                      {x + half - 1, y + half - 1, kDemoSquareColour},
                      {x - half - 1, y, kDemoBackgroundColour},
                      {x + half, y, kDemoBackgroundColour},
                      {x, y - half - 1, kDemoBackgroundColour},
                      {x, y + half, kDemoBackgroundColour},
                      {width / 2, height / 2, kDemoBackgroundColour},
                      {width - 1, height - 1, kDemoBackgroundColour}};
        for (const auto& p : probes)
            EXPECT_EQ(At(pixels, width, p.x, p.y), p.colour)
                << "frame " << frame << " at " << p.x << "," << p.y << std::hex << ": " << At(pixels, width, p.x, p.y);
    }
    ASSERT_EQ(xs[1], xs[0] + 1) << "the walker moves one pixel a frame";
    // The square's left column is uncovered and one more is covered on its right.
    const int32_t oldLeft = xs[0] - half, newRight = xs[1] + half - 1;
    EXPECT_EQ(At(frames[0], width, oldLeft, y), kDemoSquareColour);
    EXPECT_EQ(At(frames[1], width, oldLeft, y), kDemoBackgroundColour);
    EXPECT_EQ(At(frames[0], width, newRight, y), kDemoBackgroundColour);
    EXPECT_EQ(At(frames[1], width, newRight, y), kDemoSquareColour);
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

// The colour a tile word shows at (x, y) of its cell, or the keep's background
// for an empty cell: the picture mirrored and flipped first, then turned a
// quarter clockwise.
uint32_t ExpectedTilePixel(uint32_t word, int32_t x, int32_t y)
{
    const int32_t last = DEMO_TILE_SIZE - 1;
    const int32_t tile = int32_t(word & 0x7FFFF);
    if (tile == 0) return kDemoBackgroundColour;
    int32_t qx = x, qy = y;
    if (word & 0x40000000u) qx = y, qy = last - x;
    if (word & 0x10000000u) qx = last - qx;
    if (word & 0x20000000u) qy = last - qy;
    return DemoTilePixel(tile, qx, qy);
}

TEST_F(DemoFrame, TilemapLayersShowMirroredFlippedAndTurnedTilesAtTheLayerOffsetOnBothPaths)
{
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    // The untrimmed picture is drawn into the batch directly, the trimmed one tile by tile.
    ASSERT_TRUE(Tileset_UsesFastPath(Background_Data(DEMO_TILESET_UNTRIMMED)));
    ASSERT_NE(Background_Data(DEMO_TILESET_TRIMMED), nullptr);
    ASSERT_FALSE(Tileset_UsesFastPath(Background_Data(DEMO_TILESET_TRIMMED)));
    EXPECT_STREQ(Background_GetName(DEMO_TILESET_TRIMMED), "ts_trimmed");
    Run_DoFrame();
    const int32_t width = GR_D3D_SwapChainWidth();
    const std::vector<uint8_t> pixels = BackBuffer();
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(GR_D3D_SwapChainHeight()) * 4);
    const int32_t left = int32_t(DEMO_TILE_LAYER_X);
    int32_t wrong = 0;
    for (const float top : {DEMO_UNTRIMMED_TILE_LAYER_Y, DEMO_TRIMMED_TILE_LAYER_Y}) {
        for (int32_t row = 0; row < DEMO_TILEMAP_HEIGHT; ++row)
            for (int32_t col = 0; col < DEMO_TILEMAP_WIDTH; ++col)
                for (int32_t y = 0; y < DEMO_TILE_SIZE; ++y)
                    for (int32_t x = 0; x < DEMO_TILE_SIZE; ++x) {
                        const uint32_t word = DEMO_TILEMAP_CELLS[row * DEMO_TILEMAP_WIDTH + col];
                        const int32_t px = left + col * DEMO_TILE_SIZE + x;
                        const int32_t py = int32_t(top) + row * DEMO_TILE_SIZE + y;
                        const uint32_t want = ExpectedTilePixel(word, x, y), got = At(pixels, width, px, py);
                        if (got != want && wrong++ < 8)
                            ADD_FAILURE() << "layer at y " << top << ", cell " << col << "," << row << " pixel " << x
                                          << "," << y << std::hex << ": " << got << " instead of " << want;
                    }
        // Nothing left of the layer offset or right of the last column.
        EXPECT_EQ(At(pixels, width, left - 1, int32_t(top)), kDemoBackgroundColour);
        EXPECT_EQ(At(pixels, width, left + DEMO_TILEMAP_WIDTH * DEMO_TILE_SIZE, int32_t(top)), kDemoBackgroundColour);
    }
    EXPECT_EQ(wrong, 0);
    // The room and the window passes look through the room-wide camera made at load.
    const CCamera* roomCamera = g_CameraManager.GetCamera(View_RoomCameraId());
    ASSERT_NE(roomCamera, nullptr);
    EXPECT_NE(roomCamera, g_CameraManager.internalDefault);
    EXPECT_EQ(roomCamera->viewWidth, float(width));
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

TEST_F(DemoFrame, HeadlessStartsTheKeepAndPresentsNothing)
{
    g_RunnerOptions.headless = true;
    CapturedStdOut out;
    const int64_t presented = Display_PresentedFrames();
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    EXPECT_EQ(g_CurrentRoomIndex, DEMO_ROOM_KEEP);
    EXPECT_NE(Instance_FindById(DEMO_KEEP_WALKER_ID), nullptr);
    EXPECT_EQ(Display_PresentedFrames(), presented);
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

} // namespace
