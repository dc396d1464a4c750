// Feeds arbitrary bytes to both passes of the game-data loader, with the builtins registered
// as at start-up. Every input must either load or be refused; none may read or write outside
// the file, and none may leave anything behind for the next: between inputs everything the
// load filled is released the way shut-down releases it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/startup.h"
#include "instances/world.h"
#include "platform/threads.h"
#include "graphics/graphics_assets.h"
#include "render/shaders.h"
#include "rooms/particles.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/builtin_variables.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/script.h"
#include "script/variable_names.h"
#include "script/gc.h"
#include "sequences/sequence_objects.h"

namespace {

void Quiet(LoaderConsole, const char*) {}

// What shut-down frees of a loaded game, in its order.
void ReleaseLoadedGame()
{
    Function_FreeTable();
    Function_ClearNames();
    Script_FreeTable();
    RoomTable_Free();
    CameraManager_Reset(); // the stored rooms' view cameras, as shut-down frees them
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Thread_TagAsMain();
        GameData_SetLogSink(Quiet);
        Console_SetStdOut(std::fopen("/dev/null", "w")); // what the runtime prints while it loads
        GameData_SetBuiltinRegistration(InitKRSFunctions);
        return true;
    }();
    (void)ready;
    if (size > 0xFFFFFFF0u) return 0;
    // The loader patches the file in place, so it works on a copy; an exact-size heap block
    // lets the address sanitizer see any step past the end.
    std::vector<uint8_t> file(data, data + size);
    uint8_t* block = file.empty() ? nullptr : file.data();
    // Errors are script errors, as start-up's top-level catch receives them.
    try {
        Code_Load(block, uint32_t(size));
        GameData_ProcessChunks(block, uint32_t(size));
    } catch (DVKRSException&) {}
    ReleaseLoadedGame();
    return 0;
}
