// Typed u32 writes and reads through a buffer against a plain memcpy loop over
// the same number of values.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "data/buffer.h"
#include "script/value.h"

namespace {

constexpr int kValues = 4096;

void BM_BufferWriteReadU32(benchmark::State& state)
{
    Buffer_Standard buffer(kValues * 4, BUFFER_FIXED, 4);
    RValue value, out;
    RValue_InitReal(&out, 0);
    for (auto _ : state) {
        buffer.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) {
            RValue_InitReal(&value, i);
            buffer.Write(BUFFER_U32, &value);
        }
        buffer.Seek(0, 0);
        int64_t sum = 0;
        for (int i = 0; i < kValues; ++i) {
            buffer.Read(BUFFER_U32, &out);
            sum += out.i64;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BufferWriteReadU32);

void BM_MemcpyWriteReadU32(benchmark::State& state)
{
    std::vector<uint8_t> block(kValues * 4);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            auto v = uint32_t(double(i));
            std::memcpy(block.data() + i * 4, &v, 4);
        }
        benchmark::ClobberMemory();
        int64_t sum = 0;
        for (int i = 0; i < kValues; ++i) {
            uint32_t v;
            std::memcpy(&v, block.data() + i * 4, 4);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_MemcpyWriteReadU32);

} // namespace
