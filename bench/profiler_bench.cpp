// A profiled Push/Pop pair against an empty call and against an unprofiled pair.
#include <benchmark/benchmark.h>

#include "platform/profiler.h"

namespace {

[[gnu::noinline]] void EmptyCall(int32_t kind, int32_t id) { benchmark::DoNotOptimize(kind + id); }

void BM_EmptyCallPair(benchmark::State& state)
{
    for (auto _ : state) {
        EmptyCall(6, 4);
        EmptyCall(0, 0);
    }
}
BENCHMARK(BM_EmptyCallPair);

void BM_ProfilerPushPopIdle(benchmark::State& state)
{
    Profiler::Init(nullptr, 0);
    for (auto _ : state) {
        Profiler::Push(0, 7);
        Profiler::Pop();
    }
    Profiler::Shutdown();
}
BENCHMARK(BM_ProfilerPushPopIdle);

// Under a parent with a few siblings, as a builtin inside an engine stage; the
// frame is restarted now and then so the tree stays as a frame leaves it.
void BM_ProfilerPushPopProfiling(benchmark::State& state)
{
    Profiler::Init(nullptr, 0);
    Profiler::SetActive(true);
    Profiler::StartFrame();
    Profiler::BeginFrame();
    Profiler::Push(6, 4);
    for (int32_t id = 0; id < 8; ++id) {
        Profiler::Push(0, id);
        Profiler::Pop();
    }
    for (auto _ : state) {
        Profiler::Push(0, 7);
        Profiler::Pop();
    }
    Profiler::Pop();
    Profiler::PopFrame();
    Profiler::EndFrame();
    Profiler::Shutdown();
}
BENCHMARK(BM_ProfilerPushPopProfiling);

} // namespace
