// Loading a generated 100 MB game-data file (read whole, both passes, name linking) against a
// plain whole-file read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "data/sandbox.h"
#include "gamedata_writer.h"
#include "host/game_header.h"
#include "host/gamedata.h"

namespace {

void Quiet(LoaderConsole, const char*) {}

// Header, options, 100k strings, code with a function chain, and asset chunks up to ~100 MB.
const std::string& DataFile()
{
    static const std::string path = [] {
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
        for (int i = 0; i < 96; ++i) w.Chunk(i % 2 ? "AUDO" : "SPRT").Zeros(1u << 20);
        w.Save(p);
        std::atexit([] { std::remove(DataFile().c_str()); });
        return p;
    }();
    return path;
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = DataFile();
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
    const std::string& path = DataFile();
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
