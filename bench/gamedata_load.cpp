// Loading a generated 100 MB game-data file (read whole, both passes, name linking) against a
// plain whole-file read of the same file. The asset chunks hold what real ones do, written by the
// tools' writers: texture pages as PNG images of noise (which do not compress), the page entries
// and the sprites that use them, and audio payloads of pseudo-random bytes. A load that fails
// fails the benchmark: the loader's message is the error and the program exits with status 1.
// The file is removed when the benchmark ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/sandbox.h"
#include "graphics/sprites.h"
#include "gamedata_writer.h"
#include "gamedata_writer_sprites.h"
#include "host/game_header.h"
#include "host/gamedata.h"

namespace {

// The loader's first message of a run, kept for the error.
std::string g_loaderMessage;
bool g_loadFailed = false;

void KeepFirstMessage(LoaderConsole console, const char* text)
{
    if (console == LoaderConsole::Main && g_loaderMessage.empty() && text != nullptr) g_loaderMessage = text;
}

void ExitFailedIfALoadFailed()
{
    if (g_loadFailed) std::_Exit(1);
}

// Payload bytes with no structure to them, like compressed texture pages and sounds.
std::vector<uint8_t> PayloadBytes(size_t n, uint64_t seed)
{
    std::vector<uint8_t> bytes(n);
    uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&bytes[i], &x, 8);
    }
    return bytes;
}

constexpr int32_t kPageSize = 1024, kPages = 12, kSpriteSize = 64;

// Twelve 1024 x 1024 pages of noise (about 4 MB of PNG each), each cut into
// 64 x 64 sprites of one frame.
void WritePictures(GameDataWriter& w)
{
    constexpr int32_t perRow = kPageSize / kSpriteSize;
    std::vector<TexturePageDesc> entries;
    for (int32_t page = 0; page < kPages; ++page)
        for (int32_t k = 0; k < perRow * perRow; ++k) {
            TexturePageDesc e;
            e.sourceX = int16_t((k % perRow) * kSpriteSize);
            e.sourceY = int16_t((k / perRow) * kSpriteSize);
            e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = kSpriteSize;
            e.boundingWidth = e.boundingHeight = kSpriteSize;
            e.texture = int16_t(page);
            entries.push_back(e);
        }
    const std::vector<FilePlace> places = WriteTexturePages(w, entries);
    std::vector<TextureDesc> pages;
    for (int32_t page = 0; page < kPages; ++page) {
        TextureDesc t;
        t.width = t.height = kPageSize;
        t.image =
            EncodePNG(kPageSize, kPageSize, PayloadBytes(size_t(kPageSize) * kPageSize * 4, 1000u + uint64_t(page)));
        pages.push_back(std::move(t));
    }
    WriteTextures(w, pages);
    std::vector<SpriteDesc> sprites;
    for (size_t k = 0; k < places.size(); ++k) {
        SpriteDesc s;
        s.name = "spr_" + std::to_string(k);
        s.width = s.height = kSpriteSize;
        s.bboxRight = s.bboxBottom = kSpriteSize - 1;
        s.bboxMode = 1;
        s.collisionKind = 0;
        s.frames = {places[k]};
        sprites.push_back(std::move(s));
    }
    WriteSprites(w, sprites);
}

// Header, options, 100k strings, code with a function chain, and asset chunks up to ~100 MB.
// Made on first use and removed by the benchmark that used it.
class DataFile {
public:
    DataFile()
    {
        std::string p = "/tmp/kelvrin-bench-" + std::to_string(getpid()) + ".win";
        GameDataWriter w;
        HeaderDesc header;
        header.roomOrder = {0, 1, 2};
        WriteHeader(w, header);
        OptionsDesc options;
        for (int i = 0; i < 64; ++i) options.constants.emplace_back("const_" + std::to_string(i), "value");
        WriteOptions(w, options);
        std::vector<CodeEntryDesc> code;
        for (int i = 0; i < 2000; ++i)
            code.push_back({"gml_Script_s" + std::to_string(i), std::vector<uint32_t>(64, 0)});
        WriteCode(w, code, true);
        std::vector<std::string> features;
        for (int i = 0; i < 100000; ++i) features.push_back("name_" + std::to_string(i));
        WriteFeatures(w, features);
        WritePictures(w);
        for (int i = 0; i < 48; ++i) {
            const std::vector<uint8_t> payload = PayloadBytes(1u << 20, uint64_t(i));
            w.Chunk("AUDO").Bytes(payload.data(), payload.size());
        }
        w.Save(p);
        m_path = p;
    }
    ~DataFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void BM_PlainRead(benchmark::State& state)
{
    const DataFile file;
    const std::string& path = file.Path();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        char* block = static_cast<char*>(std::malloc(size_t(size) + 1));
        benchmark::DoNotOptimize(std::fread(block, 1, size_t(size), f));
        std::fclose(f);
        std::free(block);
        state.SetBytesProcessed(state.bytes_processed() + size);
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_LoadGameData(benchmark::State& state)
{
    const DataFile file;
    const std::string& path = file.Path();
    GameData_SetLogSink(KeepFirstMessage);
    static const bool registered = std::atexit(ExitFailedIfALoadFailed) == 0;
    (void)registered;
    for (auto _ : state) {
        g_loaderMessage.clear();
        int size = 0;
        uint8_t* block = LoadSave_ReadWholeFile(path.c_str(), &size);
        g_GameData.data = block;
        g_GameData.size = uint32_t(size);
        g_GameData.ownsData = true;
        bool loaded = block != nullptr;
        if (loaded) {
            Code_Load(block, uint32_t(size));
            loaded = GameData_ProcessChunks(block, uint32_t(size));
            if (loaded && g_SpriteCount != kPages * (kPageSize / kSpriteSize) * (kPageSize / kSpriteSize)) {
                g_loaderMessage = "the sprites were not all read";
                loaded = false;
            }
        }
        GameData_Free();
        GameHeader_Reset();
        if (!loaded) {
            g_loadFailed = true;
            state.SkipWithError(("load failed: " + g_loaderMessage).c_str());
            break;
        }
        state.SetBytesProcessed(state.bytes_processed() + size);
    }
    GameData_SetLogSink(nullptr);
}
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

} // namespace
