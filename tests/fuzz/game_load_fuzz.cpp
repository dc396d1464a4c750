// Loads arbitrary bytes as a saved game (game_load_buffer's path: queued, then applied at
// the frame) into a small running game that is built afresh for every input. A save is
// either applied whole or refused whole; neither may read outside the buffer, nor leave the
// game with a value the rooms, layers or collision boxes cannot take.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "fuzz_game_world.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Thread_TagAsMain();
        Console_SetStdOut(std::fopen("/dev/null", "w"));
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    FuzzWorld_Build();
    const int32_t index = Buffer_Create(int32_t(size), BUFFER_FIXED, 1);
    if (IBuffer* b = Buffer_Get(index); b != nullptr && size > 0) {
        std::memcpy(b->data, data, size);
        b->usedSize = int32_t(size);
    }
    try {
        if (Game_QueueLoadFromBuffer(index)) Game_ApplyQueuedLoad();
    } catch (DVKRSException&) {
        // An error raised while applying is a fault too: the check pass should have refused the save.
        std::abort();
    }
    Buffer_DeleteAll();
    FuzzWorld_Release();
    return 0;
}
