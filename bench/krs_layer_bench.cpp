// The game's code layer against the raw runtime calls it stands for: one
// game-style loop (member reads, arithmetic and a builtin call per iteration)
// written with game/krs/ and written by hand on RValue calls. The layer must
// cost nothing measurable.
#include <benchmark/benchmark.h>

#include "instances/instance.h"
#include "krs/krs.h"
#include "platform/threads.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/value_builtins.h"
#include "script/memory.h"
#include "script/object.h"
#include "script/variable_names.h"

namespace bench_krs {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(hp, speed)
KRS_BUILTINS(abs)
} // namespace KRS_FILE
// The hand-written loop below reads the same records.
using namespace KRS_FILE;

// total = 0; for (i = 0; i < count; i++) total += hp * 2 + abs(speed - i); return total;
KRS_FUNCTION(bench_loop, count)
{
    KRS_LINE(1);
    Value total = 0;
    for (Value i = 0; i < count; i += 1) {
        KRS_LINE(3);
        total += self[var::hp] * 2 + abs(self[var::speed] - i);
    }
    return total;
}

// The same loop as the raw runtime calls a compiled function makes.
RValue* raw_loop(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    StackTraceScope trace("raw_loop", 1);
    DVObjectBase* object = AsObject(self);
    const RValue* count = Arg_OrUndefined(argc, argv, 0);
    RValue total, i, one, two;
    RValue_InitReal(&total, 0);
    RValue_InitReal(&i, 0);
    RValue_InitReal(&one, 1);
    RValue_InitReal(&two, 2);
    while (RValue_Less(&i, count)) {
        trace.Line(3);
        RValue hp, speed, product, difference, absolute, sum;
        RValue_CopyConstruct(&hp, object->SlotForRead(var::hp.Id()));
        RValue_Mul(&product, &hp, &two);
        RValue_CopyConstruct(&speed, object->SlotForRead(var::speed.Id()));
        RValue_Sub(&difference, &speed, &i);
        RValue_InitUndefined(&absolute);
        RValue* args[] = {&difference};
        Builtin_Call(self, other, &absolute, 1, &abs.ref, args);
        RValue_Add(&sum, &product, &absolute);
        RValue_AddAssign(&total, &sum);
        for (RValue* v : {&hp, &speed, &product, &difference, &absolute, &sum}) RValue_FreeIfOwned(v);
        RValue_AddAssign(&i, &one);
    }
    *result = total;
    return result;
}

// A struct with hp and speed as self, the two names and abs resolved by hand.
struct World {
    World()
    {
        Thread_TagAsMain();
        MemoryManager::EnablePools();
        if (Function_FindBuiltin("abs") < 0) Math_RegisterBuiltins();
        var::hp.ref.id = SLOT_ID_FIRST_NAME;
        var::speed.ref.id = SLOT_ID_FIRST_NAME + 1;
        abs.ref.index = Function_FindBuiltin("abs");
        object = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
        object->AddReal(var::hp.Id(), 12.0);
        object->AddReal(var::speed.Id(), 3.5);
    }
    ~World() { delete object; }
    DVObjectBase* object;
};

template <ScriptFunction Loop> void BM_Loop(benchmark::State& state)
{
    static World world;
    CInstance* self = AsSelf(world.object);
    RValue count, result;
    RValue_InitReal(&count, double(state.range(0)));
    RValue* argv[] = {&count};
    for (auto _ : state) {
        Loop(self, self, &result, 1, argv);
        benchmark::DoNotOptimize(result.real);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_TEMPLATE(BM_Loop, krs_Script_bench_loop)->Name("BM_KrsLayerLoop")->Arg(1000);
BENCHMARK_TEMPLATE(BM_Loop, raw_loop)->Name("BM_RawRValueLoop")->Arg(1000);

} // namespace bench_krs
