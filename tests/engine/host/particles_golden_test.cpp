// The demo's keep with its particle system drawn for real: the gl backend under
// EGL with no display, the generator seeded, thirty frames, then the back
// buffer against the golden image beside this file (disks, square sprites and
// additive flares). KELVRIN_WRITE_GOLDEN=1 writes the image instead. Skipped,
// with the reason, where EGL cannot give an OpenGL 3.3 core context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_game.h"
#include "fresh_runner.h"
#include "gamedata_writer_sprites.h"
#include "graphics/image_decoders.h"
#include "host/builtin_images.h"
#include "host/frame.h"
#include "platform/gpu.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "rooms/classic_effects.h"
#include "rooms/particles.h"
#include "running_game.h"
#include "script/random.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

const std::string kParticleGolden =
    std::string(KELVRIN_TEST_SOURCE_DIR) + "/engine/host/golden/demo_keep_particles.png";

class ParticlesGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install(); // as the process's start does, with the built-in shape images
        BuiltinImages_Register();
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", BuildDemoGame()));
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

TEST_F(ParticlesGolden, TheKeepsSystemAfterThirtyFramesMatchesTheGoldenImage)
{
    CapturedStdOut out;
    Random_SeedMasked(20251218);
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    const CParticleSystem* system = ParticleSystem_Find(DEMO_KEEP_PARTICLE_SYSTEM_ID);
    ASSERT_NE(system, nullptr);
    for (int frame = 0; frame < 30; ++frame) Run_DoFrame();
    ASSERT_EQ(system->emitterCount, 3);
    EXPECT_GT(system->emitters[2]->count, 20); // disks
    EXPECT_EQ(system->emitters[1]->count, 5);  // squares, burst at once, living 60 steps
    EXPECT_GT(system->emitters[0]->count, 2);  // flares

    const int32_t width = GR_D3D_SwapChainWidth(), height = GR_D3D_SwapChainHeight();
    std::vector<uint8_t> pixels;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height) * 4);
    std::vector<uint8_t> rgba(pixels.size());
    for (size_t k = 0; k < pixels.size(); k += 4) // stored B, G, R, A
        rgba[k] = pixels[k + 2], rgba[k + 1] = pixels[k + 1], rgba[k + 2] = pixels[k], rgba[k + 3] = 0xFF;

    // The particles changed the picture around the system and nowhere far from it.
    const int32_t cx = int32_t(DEMO_KEEP_PARTICLE_X), cy = int32_t(DEMO_KEEP_PARTICLE_Y);
    const auto at = [&](int32_t x, int32_t y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
    const uint8_t* background = at(width - 1, height - 1);
    int32_t changed = 0, outside = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool near =
                std::abs(x - cx) <= DEMO_KEEP_PARTICLE_REACH && std::abs(y - cy) <= DEMO_KEEP_PARTICLE_REACH;
            const bool differs = !std::equal(background, background + 3, at(x, y));
            if (near && differs) ++changed;
            if (!near && differs && x > 300) ++outside;
        }
    EXPECT_GT(changed, 500);
    EXPECT_EQ(outside, 0);

    if (std::getenv("KELVRIN_WRITE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(std::filesystem::path(kParticleGolden).parent_path());
        const std::vector<uint8_t> png = EncodePNG(width, height, rgba);
        std::ofstream(kParticleGolden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        GTEST_SKIP() << "wrote " << kParticleGolden;
    }
    std::ifstream file(kParticleGolden, std::ios::binary);
    ASSERT_TRUE(file) << kParticleGolden;
    const std::vector<uint8_t> encoded((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int32_t gw = 0, gh = 0;
    uint8_t* golden = Image_DecodePNG(encoded.data(), int32_t(encoded.size()), &gw, &gh, false);
    ASSERT_NE(golden, nullptr);
    ASSERT_EQ(gw, width);
    ASSERT_EQ(gh, height);
    int32_t wrong = 0;
    for (size_t k = 0; k < rgba.size(); k += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int32_t(rgba[k + c]) - int32_t(golden[k + c])) > 2) {
                if (wrong++ < 5) ADD_FAILURE() << "pixel " << (k / 4) % size_t(width) << "," << (k / 4) / size_t(width);
                break;
            }
    Image_FreePixels(golden);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

// The back buffer as RGBA rows.
std::vector<uint8_t> PgBackBuffer(int32_t* width, int32_t* height)
{
    *width = GR_D3D_SwapChainWidth(), *height = GR_D3D_SwapChainHeight();
    std::vector<uint8_t> pixels;
    EXPECT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
    std::vector<uint8_t> rgba(pixels.size());
    for (size_t k = 0; k + 3 < pixels.size(); k += 4) // stored B, G, R, A
        rgba[k] = pixels[k + 2], rgba[k + 1] = pixels[k + 1], rgba[k + 2] = pixels[k], rgba[k + 3] = 0xFF;
    return rgba;
}

// Pixels further than 2 from the golden image in a channel (or -1 when it is missing);
// KELVRIN_WRITE_GOLDEN=1 writes it instead and gives -2.
int32_t PgCompareGolden(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height)
{
    if (std::getenv("KELVRIN_WRITE_GOLDEN") != nullptr) {
        const std::vector<uint8_t> png = EncodePNG(width, height, rgba);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return -2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return -1;
    const std::vector<uint8_t> encoded((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int32_t gw = 0, gh = 0;
    uint8_t* golden = Image_DecodePNG(encoded.data(), int32_t(encoded.size()), &gw, &gh, false);
    if (golden == nullptr || gw != width || gh != height) {
        if (golden != nullptr) Image_FreePixels(golden);
        return -1;
    }
    int32_t wrong = 0;
    for (size_t k = 0; k < rgba.size(); k += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int32_t(rgba[k + c]) - int32_t(golden[k + c])) > 2) {
                ++wrong;
                break;
            }
    Image_FreePixels(golden);
    return wrong;
}

TEST_F(ParticlesGolden, AnExplosionAndARingAboveAfterTenFramesMatchTheGoldenImage)
{
    CapturedStdOut out;
    Random_SeedMasked(20251218);
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    RunningCall("effect_create_above", {0, 200, 120, 2, 0x20A0FF});
    RunningCall("effect_create_above", {1, 120, 180, 1, 0xFF40FF});
    ASSERT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 20 + 1 + 1);
    for (int frame = 0; frame < 10; ++frame) Run_DoFrame();

    int32_t width = 0, height = 0;
    const std::vector<uint8_t> rgba = PgBackBuffer(&width, &height);
    ASSERT_EQ(rgba.size(), size_t(width) * size_t(height) * 4);
    // The explosion's colour (red over blue: the colour word is blue, green, red from the top) shows around
    // its place.
    int32_t reddish = 0;
    for (int32_t y = 80; y < 160; ++y)
        for (int32_t x = 160; x < 240; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (p[0] > p[2] + 40) ++reddish;
        }
    EXPECT_GT(reddish, 500);
    const std::string path = std::string(KELVRIN_TEST_SOURCE_DIR) + "/engine/host/golden/demo_keep_effects.png";
    const int32_t wrong = PgCompareGolden(path, rgba, width, height);
    if (wrong == -2) GTEST_SKIP() << "wrote " << path;
    EXPECT_EQ(wrong, 0) << path;
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

} // namespace
