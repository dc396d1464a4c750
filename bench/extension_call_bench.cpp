// An extension call (number, number) -> number through the binding and the
// argument conversion, against the same function called directly.
#include <benchmark/benchmark.h>

#include <string>

#include "net/extensions.h"
#include "platform/dynamic_library.h"
#include "script/value.h"

namespace {

__attribute__((noinline)) double BenchAdd(double a, double b)
{
    benchmark::ClobberMemory();
    return a + b;
}

const DynamicLibraryExport kBenchExports[] = {{"bench_add", reinterpret_cast<void*>(BenchAdd)}};

int32_t BenchFunctionId()
{
    static int32_t id = [] {
        DynamicLibrary_RegisterModule("kvbench.so", kBenchExports, 1);
        std::string path;
        void* module = Extension_LoadDLL("kvbench.so", &path);
        const int32_t flags[17] = {};
        const int32_t id = Extension_DefineDLLFunction(module, path.c_str(), "bench_add", 0, 2, flags, 0);
        return id;
    }();
    return id;
}

void BM_ExtensionCall(benchmark::State& state)
{
    const int32_t id = BenchFunctionId();
    RValue args[2];
    RValue_InitReal(&args[0], 1.5);
    RValue_InitReal(&args[1], 2.5);
    RValue result;
    RValue_InitReal(&result, 0);
    int64_t wrong = 0;
    for (auto _ : state) {
        Extension_CallDLL(nullptr, nullptr, id, 2, args, &result);
        wrong += result.real != 4.0;
    }
    if (wrong != 0) state.SkipWithError("wrong sum");
}
BENCHMARK(BM_ExtensionCall);

void BM_DirectCall(benchmark::State& state)
{
    double a = 1.5, b = 2.5, sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        sum = BenchAdd(a, b);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectCall);

} // namespace
