// The operator helpers of compiled code against the same work in plain C++.
#include <benchmark/benchmark.h>

#include <string>

#include "script/operators.h"
#include "script/string.h"
#include "script/value.h"

namespace {

void BM_RValueAddNumbers(benchmark::State& state)
{
    RValue a, b, sum;
    RValue_InitReal(&a, 1.5);
    RValue_InitReal(&b, 2.25);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        RValue_Add(&sum, &a, &b);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RValueAddNumbers);

void BM_DoubleAdd(benchmark::State& state)
{
    double a = 1.5, b = 2.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        double sum = a + b;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DoubleAdd);

void BM_RValueAddStrings(benchmark::State& state)
{
    RValue a, b, sum;
    RValue_InitStringCopy(&a, "the long hall of marrow keep");
    RValue_InitStringCopy(&b, ", under the bone stair");
    for (auto _ : state) {
        RValue_Add(&sum, &a, &b);
        benchmark::DoNotOptimize(sum.str);
        RValue_Free(&sum);
    }
    RValue_Free(&a);
    RValue_Free(&b);
}
BENCHMARK(BM_RValueAddStrings);

void BM_StdStringConcat(benchmark::State& state)
{
    // Long enough that std::string allocates, as the script string does.
    std::string a = "the long hall of marrow keep", b = ", under the bone stair";
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data());
        std::string sum = a + b;
        benchmark::DoNotOptimize(sum.data());
    }
}
BENCHMARK(BM_StdStringConcat);

void BM_RValueCompareNumbers(benchmark::State& state)
{
    RValue a, b;
    RValue_InitReal(&a, 1.5);
    RValue_InitInt32(&b, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(RValue_Less(&a, &b));
    }
}
BENCHMARK(BM_RValueCompareNumbers);

} // namespace
