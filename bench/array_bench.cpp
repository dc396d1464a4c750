// Script array element access against a plain std::vector of the same values.
#include <benchmark/benchmark.h>

#include <vector>

#include "script/array.h"
#include "script/value.h"

namespace {

constexpr int kLength = 1024;

void BM_ArrayWriteRead(benchmark::State& state)
{
    RValue v;
    RValue_InitUndefined(&v);
    Array_SlotForWrite(&v, kLength - 1);
    for (auto _ : state) {
        for (int i = 0; i < kLength; ++i) RValue_InitReal(Array_SlotForWrite(&v, i), double(i));
        double sum = 0;
        for (int i = 0; i < kLength; ++i) sum += Array_ElementForRead(&v, i)->real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLength * 2);
}
BENCHMARK(BM_ArrayWriteRead);

void BM_VectorWriteRead(benchmark::State& state)
{
    std::vector<double> v(kLength);
    for (auto _ : state) {
        for (int i = 0; i < kLength; ++i) v.at(size_t(i)) = double(i);
        benchmark::ClobberMemory();
        double sum = 0;
        for (int i = 0; i < kLength; ++i) sum += v.at(size_t(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLength * 2);
}
BENCHMARK(BM_VectorWriteRead);

void BM_ArrayAppend(benchmark::State& state)
{
    RValue x;
    RValue_InitReal(&x, 1.0);
    for (auto _ : state) {
        RValue v;
        Array_FromReals(&v, 0);
        for (int i = 0; i < kLength; ++i) Array_AppendValue(&v, &x);
        benchmark::DoNotOptimize(v.arr->length);
        Array_Resize(v.arr, 0);
    }
    state.SetItemsProcessed(state.iterations() * kLength);
}
BENCHMARK(BM_ArrayAppend);

void BM_VectorPushBack(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> v;
        for (int i = 0; i < kLength; ++i) v.push_back(1.0);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kLength);
}
BENCHMARK(BM_VectorPushBack);

} // namespace
