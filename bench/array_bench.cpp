// Script array element access and one-by-one appends (Array_AppendValue and
// the write path a[len] = v) at 1k, 10k and 100k elements, against a plain
// std::vector doing the same work. Every run frees what it made.
#include <benchmark/benchmark.h>

#include <vector>

#include "script/array.h"
#include "script/method.h"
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

// The array's wrapper is a collected object: the run deletes it itself, as
// the collector would, so nothing piles up between runs.
void FreeArray(RValue* v)
{
    delete v->arr->wrapper;
    RValue_InitUndefined(v);
}

void BM_ArrayAppend(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    RValue x;
    RValue_InitReal(&x, 1.0);
    for (auto _ : state) {
        RValue v;
        Array_FromReals(&v, 0);
        for (int32_t i = 0; i < n; ++i) Array_AppendValue(&v, &x);
        benchmark::DoNotOptimize(v.arr->length);
        FreeArray(&v);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayAppend)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ArrayWriteAtLength(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        RValue v;
        Array_FromReals(&v, 0);
        for (int32_t i = 0; i < n; ++i) RValue_InitReal(Array_SlotForWrite(&v, v.arr->length), 1.0);
        benchmark::DoNotOptimize(v.arr->length);
        FreeArray(&v);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayWriteAtLength)->Arg(1000)->Arg(10000)->Arg(100000);

// The baseline pushes whole 16-byte values, as the array stores them.
void BM_VectorPushBack(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    RValue x;
    RValue_InitReal(&x, 1.0);
    for (auto _ : state) {
        std::vector<RValue> v;
        for (int32_t i = 0; i < n; ++i) v.push_back(x);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorPushBack)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
