// Loading a generated 100 MB game-data file (read whole, both passes, name linking) against a
// plain whole-file read of the same file. The asset chunks hold what real ones do: texture and
// audio payloads that do not compress (pseudo-random bytes) rather than zeros. The file is removed
// when the benchmark ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/sandbox.h"
#include "gamedata_writer.h"
#include "host/game_header.h"
#include "host/gamedata.h"

namespace {

void Quiet(LoaderConsole, const char*) {}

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
        for (int i = 0; i < 96; ++i) {
            const std::vector<uint8_t> payload = PayloadBytes(1u << 20, uint64_t(i));
            w.Chunk(i % 2 ? "AUDO" : "SPRT").Bytes(payload.data(), payload.size());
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
    GameData_SetLogSink(Quiet);
    for (auto _ : state) {
        int size = 0;
        uint8_t* block = LoadSave_ReadWholeFile(path.c_str(), &size);
        g_GameData.data = block;
        g_GameData.size = uint32_t(size);
        g_GameData.ownsData = true;
        Code_Load(block, uint32_t(size));
        if (!GameData_ProcessChunks(block, uint32_t(size))) state.SkipWithError("load failed");
        GameData_Free();
        GameHeader_Reset();
        state.SetBytesProcessed(state.bytes_processed() + size);
    }
    GameData_SetLogSink(nullptr);
}
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);

} // namespace
