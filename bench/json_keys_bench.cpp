// Object keys read from JSON: parsing documents whose keys were seen before
// against documents whose keys are all new (their names are made, then freed
// once the collector has freed the documents), a collector step after each
// document as a frame would run one; and the run-time name lookup by text
// that builtins such as variable_struct_set use. The "names" counter is the
// size of the name table at the end.
#include <benchmark/benchmark.h>

#include <string>

#include "data/json.h"
#include "platform/threads.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"

namespace {

constexpr int kKeysPerDocument = 100;

void JsonKeysRuntime()
{
    static const bool ready = [] {
        Thread_TagAsMain();
        Variable_ResetNames(0, 64);
        GC_SetLoadingGameData(true);
        DVObjectBase* global = GlobalObject_Create(16);
        GC_RememberGlobalObject(global);
        GC_SetLoadingGameData(false);
        GC_SetThreadMode(false);
        return true;
    }();
    benchmark::DoNotOptimize(ready);
}

std::string JsonKeysDocument(const std::string& prefix)
{
    std::string text = "{";
    for (int i = 0; i < kKeysPerDocument; ++i)
        text += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

void ParseDocuments(benchmark::State& state, bool newKeys)
{
    JsonKeysRuntime();
    const std::string same = JsonKeysDocument("same_key_");
    int64_t serial = 0;
    RValue parsed;
    RValue_InitUndefined(&parsed);
    for (auto _ : state) {
        std::string fresh;
        if (newKeys) {
            state.PauseTiming();
            fresh = JsonKeysDocument("k" + std::to_string(serial++) + "_");
            state.ResumeTiming();
        }
        JSON_Parse(&parsed, newKeys ? fresh.c_str() : same.c_str());
        RValue_FreeIfOwned(&parsed);
        RValue_InitUndefined(&parsed);
        GC_Step(-1);
    }
    state.SetItemsProcessed(state.iterations() * kKeysPerDocument);
    state.counters["names"] = double(g_VariableNames.nameMap.count);
}

void BM_JsonParseKnownKeys(benchmark::State& state) { ParseDocuments(state, false); }
BENCHMARK(BM_JsonParseKnownKeys);

void BM_JsonParseNewKeys(benchmark::State& state) { ParseDocuments(state, true); }
BENCHMARK(BM_JsonParseNewKeys);

void BM_FindSlotByNameKnown(benchmark::State& state)
{
    JsonKeysRuntime();
    std::string names[64];
    for (int i = 0; i < 64; ++i) {
        names[i] = "lookup_name_" + std::to_string(i);
        Variable_FindSlotByName(nullptr, names[i].c_str());
    }
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Variable_FindSlotByName(nullptr, names[i].c_str()));
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_FindSlotByNameKnown);

} // namespace
