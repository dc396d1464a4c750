// Main-thread CPU of the texture loader's per-frame step while the 16 pages of a
// dynamic group (256 x 256 PNG files) are read and decoded on the job manager's
// workers and uploaded to the recording device, against the same step with no
// request pending. Each loading iteration is one frame; when the group is in,
// it is unloaded and asked for again outside the timing.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data/sandbox.h"
#include "gamedata_writer.h"
#include "gamedata_writer_sprites.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/texture_groups.h"
#include "graphics/texture_loader.h"
#include "graphics/texture_table.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "platform/gpu.h"
#include "platform/threads.h"
#include "render/gpu_device.h"
#include "render/vertex_batch.h"
#include "script/game_data.h"
#include "script/jobs.h"

namespace {

constexpr int32_t kPages = 16, kSide = 256;

void QuietLoader(LoaderConsole, const char*) {}
void NoBuiltinTables() {}

struct LoaderBench {
    std::string root;
    std::vector<uint8_t> file;
    JobManager jobs;

    LoaderBench()
    {
        Thread_TagAsMain();
        Gpu_Recording().Reset();
        Gpu_Recording().SetLogging(false);
        Gpu_SetBackend(&Gpu_Recording());
        GR_D3D_CreateDevice();
        VertexBuilder_CreateDeviceObjects();
        ImageDecoders_Install();
        jobs.Init();
        g_pJobManager = &jobs;
        TextureLoadManager_Create();
        TextureLoadManager_Start();
        char pattern[] = "/tmp/kelvrin-bench-XXXXXX";
        root = mkdtemp(pattern);
        LoadSave_SetProgramFolder(root.c_str());
        LoadSave_SetWorkingFolder(root.c_str());
        LoadSave_SetProjectName("loaderbench", false);
        LoadSave_ResetSavePrePend();
        std::vector<uint8_t> pixels;
        for (int32_t i = 0; i < kSide * kSide; ++i)
            pixels.insert(pixels.end(), {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 7), 255});
        const std::vector<uint8_t> png = EncodePNG(kSide, kSide, pixels);
        for (int32_t k = 0; k < kPages; ++k) {
            std::ofstream out(root + "/tg_" + std::to_string(k) + ".png", std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        TextureGroupDesc group;
        group.name = "tg";
        group.extension = ".png";
        group.loadType = 1;
        std::vector<TextureDesc> textures(kPages);
        for (int32_t k = 0; k < kPages; ++k) {
            group.pages.push_back(uint32_t(k));
            textures[size_t(k)].width = textures[size_t(k)].height = kSide;
            textures[size_t(k)].groupPage = uint32_t(k);
        }
        WriteTextureGroups(w, {group});
        WriteTextures(w, textures);
        file = w.Build();
        GameData_SetLogSink(QuietLoader);
        GameData_SetBuiltinRegistration(NoBuiltinTables);
        GameHeader_Reset();
        Code_Load(file.data(), uint32_t(file.size()));
        GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }
    ~LoaderBench()
    {
        WaitIdle();
        delete g_pTextureLoadManager;
        g_pTextureLoadManager = nullptr;
        g_pJobManager = nullptr;
        TextureGroups_Free();
        GameData_Free();
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
        LoadSave_SetProgramFolder(nullptr);
        LoadSave_SetWorkingFolder(nullptr);
        std::filesystem::remove_all(root);
    }
    static void WaitIdle()
    {
        const TextureLoadManager* l = g_pTextureLoadManager;
        while (l->textures.count + l->groups.count > 0) {
            TextureLoadManager_Update();
            std::this_thread::yield();
        }
    }
};

double ThreadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void BM_LoaderFrameWhile16PagesLoad(benchmark::State& state)
{
    LoaderBench b;
    TextureLoadManager* loader = g_pTextureLoadManager;
    loader->LoadGroup(0, true, true);
    int64_t loads = 0;
    double frameCpu = 0, busiest = 0;
    for (auto _ : state) {
        const double start = ThreadCpuMicros();
        TextureLoadManager_Update();
        const double spent = ThreadCpuMicros() - start;
        frameCpu += spent;
        if (spent > busiest) busiest = spent;
        if (TextureGroup_GetStatus(0) == 3) {
            state.PauseTiming();
            LoaderBench::WaitIdle();
            loader->UnloadGroup(0);
            loader->LoadGroup(0, true, true);
            ++loads;
            state.ResumeTiming();
        }
    }
    // The main thread's share of one whole group (16 pages), and its busiest frame.
    state.counters["groups loaded"] = double(loads);
    state.counters["main us/group"] = loads > 0 ? frameCpu / double(loads) : 0;
    state.counters["busiest frame us"] = busiest;
}
BENCHMARK(BM_LoaderFrameWhile16PagesLoad)->Unit(benchmark::kMicrosecond);

void BM_LoaderFrameWithNothingToLoad(benchmark::State& state)
{
    LoaderBench b;
    for (auto _ : state) TextureLoadManager_Update();
}
BENCHMARK(BM_LoaderFrameWithNothingToLoad)->Unit(benchmark::kMicrosecond);

} // namespace
