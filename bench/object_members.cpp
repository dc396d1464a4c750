// Member get/set on a script struct by slot id (the inline lookups compiled
// code and the runtime use) against std::unordered_map<int,double>
// doing the same work, and string concatenation.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "script/memory.h"
#include "script/object.h"
#include "script/string.h"
#include "script/value.h"

namespace {

constexpr int32_t kFirstId = 100000;

void BM_StructMemberGetSet(benchmark::State& state)
{
    MemoryManager::EnablePools();
    const int32_t members = static_cast<int32_t>(state.range(0));
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    for (int32_t i = 0; i < members; ++i) obj->AddReal(kFirstId + i, 0.0);
    for (auto _ : state) {
        for (int32_t i = 0; i < members; ++i) {
            const double v = obj->SlotForRead(kFirstId + i)->real;
            RValue* slot = obj->SlotForWrite(kFirstId + i);
            slot->real = v + 1.0;
        }
    }
    benchmark::DoNotOptimize(obj->FindOwnSlot(kFirstId)->real);
    state.SetItemsProcessed(state.iterations() * members);
    delete obj;
}
BENCHMARK(BM_StructMemberGetSet)->Arg(4)->Arg(16)->Arg(64);

void BM_UnorderedMapGetSet(benchmark::State& state)
{
    const int32_t members = static_cast<int32_t>(state.range(0));
    std::unordered_map<int, double> map;
    for (int32_t i = 0; i < members; ++i) map[kFirstId + i] = 0.0;
    for (auto _ : state) {
        for (int32_t i = 0; i < members; ++i) {
            const double v = map.find(kFirstId + i)->second;
            map[kFirstId + i] = v + 1.0;
        }
    }
    benchmark::DoNotOptimize(map[kFirstId]);
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_UnorderedMapGetSet)->Arg(4)->Arg(16)->Arg(64);

void BM_StringConcat(benchmark::State& state)
{
    MemoryManager::EnablePools();
    RValue left, right;
    RValue_InitStringCopy(&left, "hello, ");
    RValue_InitStringCopy(&right, "world");
    for (auto _ : state) {
        RValue v;
        RValue_CopyConstruct(&v, &left);
        RValue_ConcatAssign(&v, &right);
        benchmark::DoNotOptimize(v.str);
        RValue_Free(&v);
    }
    RValue_Free(&left);
    RValue_Free(&right);
}
BENCHMARK(BM_StringConcat);

} // namespace
