// Variable reads and writes through the entry points compiled code uses,
// against a plain C++ field.
#include <benchmark/benchmark.h>

#include <string>

#include "instances/instance.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace {

struct World {
    int32_t ids[12];
    CObjectDef def{"obj_bench", 0};
    CInstance* instance;
    RValue instanceValue;

    World()
    {
        for (int i = 0; i < 12; ++i)
            ids[i] = Variable_FindSlotByName(nullptr, ("bench_var_" + std::to_string(i)).c_str());
        g_VariableNames.memberSlotHint = 12;
        if (!g_GlobalObject) GlobalObject_Create(12);
        instance = new CInstance(100001, &def);
        RValue zero;
        RValue_InitReal(&zero, 0);
        for (int32_t id : ids) {
            Variable_SetGlobal(id, ARRAY_INDEX_NONE, &zero);
            instance->SetVariable(id, ARRAY_INDEX_NONE, &zero);
        }
        RValue_InitObject(&instanceValue, instance);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

struct Plain {
    double other[11];
    double hp;
};

void BM_PlainField(benchmark::State& state)
{
    Plain* p = new Plain{};
    benchmark::DoNotOptimize(p);
    for (auto _ : state) {
        p->hp = p->hp + 1;
        benchmark::ClobberMemory();
    }
    delete p;
}
BENCHMARK(BM_PlainField);

// global.v = global.v + 1, through the global object's own slots.
void BM_GlobalSlot(benchmark::State& state)
{
    World& w = TheWorld();
    const int32_t id = w.ids[7];
    for (auto _ : state) {
        const double v = Variable_SlotForRead(g_GlobalObject, id)->real;
        RValue_AssignReal(Variable_SlotForWrite(g_GlobalObject, id), v + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalSlot);

// The same through the global read and write entries.
void BM_GlobalGetSet(benchmark::State& state)
{
    World& w = TheWorld();
    const int32_t id = w.ids[7];
    RValue v;
    RValue_InitUndefined(&v);
    for (auto _ : state) {
        Variable_GetGlobal(id, ARRAY_INDEX_NONE, &v, false, false);
        v.real += 1;
        Variable_SetGlobal(id, ARRAY_INDEX_NONE, &v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalGetSet);

// self.v = self.v + 1 on an instance.
void BM_InstanceSlot(benchmark::State& state)
{
    World& w = TheWorld();
    const int32_t id = w.ids[3];
    DVObjectBase* self = w.instance;
    for (auto _ : state) {
        const double v = Variable_SlotForRead(self, id)->real;
        RValue_AssignReal(Variable_SlotForWrite(self, id), v + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstanceSlot);

// inst.v = inst.v + 1 through a value holding the instance.
void BM_InstanceThroughValue(benchmark::State& state)
{
    World& w = TheWorld();
    const int32_t id = w.ids[3];
    RValue v;
    RValue_InitUndefined(&v);
    for (auto _ : state) {
        Variable_GetFromValue(&w.instanceValue, id, ARRAY_INDEX_NONE, &v, false, false);
        v.real += 1;
        Variable_SetOnValue(&w.instanceValue, id, ARRAY_INDEX_NONE, &v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstanceThroughValue);

// (100001).v = ... : through an instance id.
void BM_InstanceThroughId(benchmark::State& state)
{
    World& w = TheWorld();
    const int32_t id = w.ids[3];
    Instance_Register(w.instance);
    RValue target, v;
    RValue_InitReal(&target, 100001);
    RValue_InitUndefined(&v);
    for (auto _ : state) {
        Variable_GetFromValue(&target, id, ARRAY_INDEX_NONE, &v, false, false);
        v.real += 1;
        Variable_SetOnValue(&target, id, ARRAY_INDEX_NONE, &v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstanceThroughId);

} // namespace
