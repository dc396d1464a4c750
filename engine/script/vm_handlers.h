// The instruction handlers of the opcode table, one file per family:
// vm_stack_ops.cpp (push, pop, dup, popz and their specialised forms),
// vm_exec.cpp (ret, exit), vm_arith_ops.cpp (operators and conversion),
// vm_compare_ops.cpp (set), vm_call_ops.cpp (branches, calls, with) and
// vm_extended_ops.cpp (the words from 0xFF000000 up, which popz hands on).
#pragma once

#include "script/bytecode.h"
#include "script/gc.h"

// Releases a call's locals struct (null when the code has none).
inline void VM_ReleaseLocals(DVObjectBase* locals)
{
    if (!locals) return;
    if (GC_Enabled) GC_ForgetObject(locals);
    GC_ReleaseObject(locals, false);
}

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoDup);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoPopLocal);
VM_HANDLER(DoConvIntToValue);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);
VM_HANDLER(DoConv);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);
VM_HANDLER(DoCall);
VM_HANDLER(DoCallScriptDirect);
VM_HANDLER(DoCallBuiltinDirect);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
VM_HANDLER(DoExtended);
