// The memory manager's pools against the C heap for small blocks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "script/memory.h"

namespace {

constexpr int kBatch = 256;

// Sizes of one batch: all the same (argument > 0) or mixed 16-512 bytes (0).
std::vector<size_t> BatchSizes(int64_t size)
{
    std::vector<size_t> sizes(kBatch, size_t(size));
    if (size == 0) {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> dist(16, 512);
        for (size_t& s : sizes) s = size_t(dist(rng));
    }
    return sizes;
}

void Label(benchmark::State& state)
{
    state.SetLabel(state.range(0) ? std::to_string(state.range(0)) + " B" : "mixed 16-512 B");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// A batch of blocks alive at once, then released: the shape of a frame's work.
void BM_PoolBatch(benchmark::State& state)
{
    MemoryManager::EnablePools();
    std::vector<size_t> sizes = BatchSizes(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = MemoryManager::Alloc(sizes[i], __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; ++i) MemoryManager::Free(blocks[i]);
    }
    Label(state);
}

void BM_MallocBatch(benchmark::State& state)
{
    std::vector<size_t> sizes = BatchSizes(state.range(0));
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBatch; ++i) std::free(blocks[i]);
    }
    Label(state);
}

// One block at a time: the C heap's per-thread cache at its best.
void BM_PoolPair(benchmark::State& state)
{
    MemoryManager::EnablePools();
    size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager::Free(p);
    }
    state.SetLabel(std::to_string(size) + " B");
}

void BM_MallocPair(benchmark::State& state)
{
    size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetLabel(std::to_string(size) + " B");
}

BENCHMARK(BM_PoolBatch)->Arg(16)->Arg(64)->Arg(256)->Arg(512)->Arg(0);
BENCHMARK(BM_MallocBatch)->Arg(16)->Arg(64)->Arg(256)->Arg(512)->Arg(0);
BENCHMARK(BM_PoolPair)->Arg(16)->Arg(512);
BENCHMARK(BM_MallocPair)->Arg(16)->Arg(512);

} // namespace
