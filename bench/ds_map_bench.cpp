// ds_map set and get (CDS_Map::Set then CDS_Map::Find) against std::unordered_map doing the
// same work, for number keys and string keys, with the default 256 buckets and with a
// bucket count fitted to the key count.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "data/ds_map.h"
#include "script/string.h"
#include "script/value.h"

namespace {

std::vector<RValue> NumberKeys(int32_t n)
{
    std::vector<RValue> keys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) RValue_InitReal(&keys[size_t(i)], double(i) * 3.0);
    return keys;
}

std::vector<RValue> StringKeys(int32_t n)
{
    std::vector<RValue> keys(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) RValue_InitStringCopy(&keys[size_t(i)], ("key_" + std::to_string(i)).c_str());
    return keys;
}

void ReleaseKeys(std::vector<RValue>& keys)
{
    for (RValue& k : keys) RValue_FreeIfOwned(&k);
}

// One pass: every key's value is read and set to the value plus one.
void RunDsMap(benchmark::State& state, std::vector<RValue> keys, int32_t buckets)
{
    CDS_Map map(buckets);
    RValue zero;
    RValue_InitReal(&zero, 0.0);
    for (const RValue& k : keys) map.Set(&k, &zero);
    for (auto _ : state) {
        for (const RValue& k : keys) {
            RValue next;
            RValue_InitReal(&next, map.Find(&k)->value.real + 1.0);
            map.Set(&k, &next);
        }
    }
    benchmark::DoNotOptimize(map.FindFirst()->value.real);
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
    map.Clear();
    ReleaseKeys(keys);
}

void BM_DsMapNumberKeys(benchmark::State& state) { RunDsMap(state, NumberKeys(int32_t(state.range(0))), 256); }
BENCHMARK(BM_DsMapNumberKeys)->Arg(64)->Arg(256)->Arg(4096);

void BM_DsMapNumberKeysFittedBuckets(benchmark::State& state)
{
    RunDsMap(state, NumberKeys(int32_t(state.range(0))), int32_t(state.range(0)));
}
BENCHMARK(BM_DsMapNumberKeysFittedBuckets)->Arg(64)->Arg(256)->Arg(4096);

void BM_DsMapStringKeys(benchmark::State& state) { RunDsMap(state, StringKeys(int32_t(state.range(0))), 256); }
BENCHMARK(BM_DsMapStringKeys)->Arg(64)->Arg(256)->Arg(4096);

void BM_UnorderedMapNumberKeys(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    std::unordered_map<double, double> map;
    for (int32_t i = 0; i < n; ++i) map[double(i) * 3.0] = 0.0;
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) {
            const double key = double(i) * 3.0;
            const double v = map.find(key)->second;
            map[key] = v + 1.0;
        }
    }
    benchmark::DoNotOptimize(map.begin()->second);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UnorderedMapNumberKeys)->Arg(64)->Arg(256)->Arg(4096);

void BM_UnorderedMapStringKeys(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    std::vector<std::string> keys;
    for (int32_t i = 0; i < n; ++i) keys.push_back("key_" + std::to_string(i));
    std::unordered_map<std::string, double> map;
    for (const std::string& k : keys) map[k] = 0.0;
    for (auto _ : state) {
        for (const std::string& k : keys) {
            const double v = map.find(k)->second;
            map[k] = v + 1.0;
        }
    }
    benchmark::DoNotOptimize(map.begin()->second);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UnorderedMapStringKeys)->Arg(64)->Arg(256)->Arg(4096);

} // namespace
