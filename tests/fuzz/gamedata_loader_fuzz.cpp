// Feeds arbitrary bytes to both passes of the game-data loader. Every input must either load
// or be refused; none may read or write outside the file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/game_header.h"
#include "host/gamedata.h"

namespace {

void Quiet(LoaderConsole, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFF0u) return 0;
    GameData_SetLogSink(Quiet);
    // The loader patches the file in place, so it works on a copy; an exact-size heap block
    // lets the address sanitizer see any step past the end.
    std::vector<uint8_t> file(data, data + size);
    uint8_t* block = file.empty() ? nullptr : file.data();
    Code_Load(block, uint32_t(size));
    GameData_ProcessChunks(block, uint32_t(size));
    GameData_Free();
    GameHeader_Reset();
    return 0;
}
