// The engine lock and the clock against their plain library counterparts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>

#include "platform/clock.h"
#include "platform/threads.h"

static void BM_MutexLockUnlock(benchmark::State& state)
{
    Mutex mutex("BenchMutex");
    for (auto _ : state) {
        mutex.Lock();
        mutex.Unlock();
    }
}
BENCHMARK(BM_MutexLockUnlock);

static void BM_StdRecursiveMutexLockUnlock(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutexLockUnlock);

static void BM_TimingTime(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Timing_Time());
}
BENCHMARK(BM_TimingTime);

static void BM_SteadyClockNow(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockNow);
