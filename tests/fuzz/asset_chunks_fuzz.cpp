// Loads arbitrary bytes as a game-data file, as the loader fuzz target does, then uses what
// the picture and room chunks (TPAG, TXTR, SPRT, ROOM) gave the way drawing does: every
// texture page of the file is set up on the recording device and every sprite frame's page
// entry is read with the page it names. Seeds are the demo game's file and small files of
// every page kind, so mutations reach those chunks' records. Nothing loaded may send a page
// set-up or a frame read outside the file or the decoded pixels.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/startup.h"
#include "instances/world.h"
#include "platform/gpu.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "render/gpu_device.h"
#include "render/shaders.h"
#include "render/textures.h"
#include "rooms/particles.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/builtin_variables.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "sequences/sequence_objects.h"
#include "script/script.h"
#include "script/variable_names.h"

namespace {

void QuietLoader(LoaderConsole, const char*) {}

// What shut-down frees of a loaded game, in its order.
void ReleaseAssetGame()
{
    Function_FreeTable();
    Function_ClearNames();
    Script_FreeTable();
    RoomTable_Free();
    CameraManager_Reset();
    Backgrounds_Release();
    Fonts_Free();
    Shader_FreeAll();
    Particles_Shutdown();
    ParticleAssets_FreeAll();
    // Nothing collects here: the sequences' objects go at once, as with the collector off.
    const bool collecting = g_GCOn;
    g_GCOn = false;
    SequenceManager::Shutdown();
    g_GCOn = collecting;
    GameData_Free();
    GameHeader_Reset();
    Variable_BuiltIn_Free();
}

void UsePictures()
{
    for (const int32_t id : g_GameData.textureIds) {
        TextureTableEntry* e = GR_Texture_GetEntry(id);
        if (e != nullptr && e->texture != nullptr && !e->substitute) GR_Texture_Ensure(e->texture, true, 0);
    }
    int64_t seen = 0;
    for (int32_t s = 0; s < Sprite_Count(); ++s) {
        const CSprite* sprite = Sprite_Data(s);
        if (sprite == nullptr) continue;
        for (const TexturePageEntry* frame : sprite->frames) {
            if (frame == nullptr) continue;
            seen += frame->sourceX + frame->sourceY + frame->sourceWidth + frame->sourceHeight;
            if (const TextureTableEntry* page = GR_Texture_GetEntry(frame->texture)) seen += page->width;
        }
    }
    volatile int64_t sink = seen; // keeps the reads
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Thread_TagAsMain();
        GameData_SetLogSink(QuietLoader);
        Console_SetStdOut(std::fopen("/dev/null", "w"));
        GameData_SetBuiltinRegistration(InitKRSFunctions);
        Gpu_SetBackend(&Gpu_Recording());
        Window_SetBackend(nullptr);
        Render_SetConsole([](const char*) {});
        Render_SetMessageBox([](const char*) {});
        GR_D3D_CreateDevice();
        GR_UpdateMaxTextureSize();
        ImageDecoders_Install();
        return true;
    }();
    (void)ready;
    if (size > (4u << 20)) return 0;
    std::vector<uint8_t> file(data, data + size);
    uint8_t* block = file.empty() ? nullptr : file.data();
    try {
        Code_Load(block, uint32_t(size));
        if (GameData_ProcessChunks(block, uint32_t(size))) UsePictures();
    } catch (DVKRSException&) {}
    // The pages point into this file: they go before it does.
    Texture_UnloadDataPages();
    ReleaseAssetGame();
    static_cast<RecordingGpuDevice*>(GR_D3D_Device())->ClearLog();
    return 0;
}
