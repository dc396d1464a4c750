// The interpreter's fast loop over straight-line stack and variable
// instructions, and the cost of entering and leaving VM_Exec.
#include <benchmark/benchmark.h>

#include "bytecode_assembler.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

namespace {

constexpr int kPairs = 256;

// local = const; global = local; push global; popz: 7 instructions a round.
void BM_StackAndVariableInstructions(benchmark::State& state)
{
    if (!g_GlobalObject) GlobalObject_Create(8);
    if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
    const int32_t slot = Variable_FindSlotByName(nullptr, "bench_vm_a");
    BytecodeAssembler a;
    for (int i = 0; i < kPairs; ++i) {
        a.PushImmediate(int16_t(i)).Conv(BT_INT, BT_VARIABLE);
        a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(slot));
        a.PushLocal(slot).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, BytecodeAssembler::VarRef(slot));
        a.PushVar(INSTANCE_GLOBAL, BytecodeAssembler::VarRef(slot)).PopZ(BT_VARIABLE);
    }
    AssembledCode code(a, "bench", 2);
    for (auto _ : state) VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    state.SetItemsProcessed(state.iterations() * kPairs * 7);
}
BENCHMARK(BM_StackAndVariableInstructions);

void BM_EmptyRun(benchmark::State& state)
{
    BytecodeAssembler a;
    a.Exit();
    AssembledCode code(a, "empty");
    for (auto _ : state) VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}
BENCHMARK(BM_EmptyRun);

} // namespace
