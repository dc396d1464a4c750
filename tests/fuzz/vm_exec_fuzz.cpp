// Runs the executor over programs assembled from the input: every program is
// well-shaped for the value stack (16-byte values only), while slot ids,
// instance codes, string indices, counts, the entry offset and the tail of the
// code are taken from the input as they come. Errors must be script errors.
// Argument 0 is one struct, shared by every run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "bytecode_assembler.h"
#include "platform/threads.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() { return size ? (--size, *data++) : 0; }
    int16_t Short() { return int16_t(Byte() | (Byte() << 8)); }
    int32_t Int() { return int32_t(uint32_t(Short() & 0xFFFF) | (uint32_t(Short()) << 16)); }
};

const int16_t kInstances[] = {INSTANCE_SELF,   INSTANCE_OTHER,         INSTANCE_GLOBAL,         INSTANCE_BUILTIN,
                              INSTANCE_LOCAL,  INSTANCE_LOCAL_OR_SELF, INSTANCE_OUTER_ARGUMENT, INSTANCE_ARGUMENT,
                              INSTANCE_STATIC, INSTANCE_NOONE,         INSTANCE_RESERVED,       0};

const uint32_t kOperators[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV};

int32_t Slot(Input& in)
{
    const uint8_t pick = in.Byte();
    return pick < 200 ? 100000 + pick % 8 : in.Int() & 0x07FFFFFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        Thread_TagAsMain();
        Variable_ResetNames(0, 64);
        for (int i = 0; i < 8; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "fuzz_%d", i);
            Variable_FindSlotByName(nullptr, name);
        }
        GlobalObject_Create(8);
        return true;
    }();
    (void)ready;
    Input in{data, size};
    BytecodeAssembler a;
    int depth = 0;
    for (int steps = 0; steps < 64 && in.size; ++steps) {
        const uint8_t op = in.Byte() % 16;
        const int16_t instance = kInstances[in.Byte() % std::size(kInstances)];
        switch (op) {
        case 0:
            a.PushVar(instance, BytecodeAssembler::VarRef(Slot(in)));
            ++depth;
            break;
        case 1:
            a.PushLocal(Slot(in));
            ++depth;
            break;
        case 2:
            a.PushGlobal(Slot(in));
            ++depth;
            break;
        case 3:
            a.PushBuiltin(in.Short() & 0xFFFF);
            ++depth;
            break;
        case 4:
            a.PushImmediate(in.Short()).Conv(BT_INT, BT_VARIABLE);
            ++depth;
            break;
        case 5:
            if (depth > 0) {
                a.Pop(BT_VARIABLE, BT_VARIABLE, instance, BytecodeAssembler::VarRef(Slot(in)));
                --depth;
            }
            break;
        case 6:
            if (depth > 0) {
                const int n = in.Byte() % 3;
                a.Dup(BT_VARIABLE, n);
                depth += n + 1;
            }
            break;
        case 7:
            if (depth > 0) {
                a.PopZ(BT_VARIABLE);
                --depth;
            }
            break;
        case 8: a.PushString(in.Int()).PopZ(BT_STRING); break;
        case 9:
            a.PushImmediate(in.Short()).PushVar(instance, BytecodeAssembler::VarRef(Slot(in), true));
            ++depth;
            break;
        case 10:
            if (depth > 0)
                a.Ret();
            else
                a.Exit();
            break;
        case 11:
            a.Word(Instr::HAS_OPERAND | (uint32_t(in.Int()) & 0x00FFFFFFu));
            steps = 64;
            break; // a last push.<any>
        case 12:   // top = top op constant
            if (depth > 0) a.PushImmediate(in.Short()).Emit(kOperators[in.Byte() % 4], BT_INT, BT_VARIABLE);
            break;
        case 13: // if (top cmp constant) skips a push and popz
            if (depth > 0) {
                const BytecodeAssembler::Label skip = a.NewLabel();
                a.PushImmediate(in.Short()).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(1 + in.Byte() % 6) << 8);
                a.Branch(in.Byte() & 1 ? OP_BRANCH_TRUE : OP_BRANCH_FALSE, skip);
                a.PushImmediate(1).Conv(BT_INT, BT_VARIABLE).PopZ(BT_VARIABLE);
                a.Bind(skip);
                --depth;
            }
            break;
        case 14: { // for (local = 0; local < n; local += step) {}, the step read by push.l or push.v
            const int32_t slot = Slot(in);
            const int16_t n = int16_t(in.Byte() % 32);
            const int16_t step = int16_t(1 + in.Byte() % 4);
            const BytecodeAssembler::Label loop = a.NewLabel(), done = a.NewLabel();
            a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE);
            a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(slot));
            a.Bind(loop).PushLocal(slot).PushInt(n).Emit(OP_SET, BT_INT, BT_VARIABLE, 1 << 8);
            a.Branch(OP_BRANCH_FALSE, done);
            if (in.Byte() & 1)
                a.PushLocal(slot);
            else
                a.PushVar(INSTANCE_LOCAL, BytecodeAssembler::VarRef(slot));
            a.PushImmediate(step);
            a.Emit(OP_ADD, BT_INT, BT_VARIABLE);
            a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(slot));
            a.Branch(OP_BRANCH, loop);
            a.Bind(done);
            break;
        }
        case 15: { // s = argument0; s.m = v; t.n = s.m op (constant or local), t being s or another local
            const int32_t s = Slot(in);
            const int32_t t = in.Byte() & 1 ? s : Slot(in);
            const uint32_t m = BytecodeAssembler::VarRef(Slot(in)), n = BytecodeAssembler::VarRef(Slot(in));
            a.PushVar(INSTANCE_ARGUMENT, BytecodeAssembler::VarRef(g_BuiltinVariableGlobalBoundary + 2));
            a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(s));
            a.PushImmediate(in.Short()).Conv(BT_INT, BT_VARIABLE).PushLocal(s);
            a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, m);
            a.PushLocal(s).PushVar(INSTANCE_STACKTOP, m);
            if (in.Byte() & 1)
                a.PushImmediate(in.Short()).Emit(kOperators[in.Byte() % 4], BT_INT, BT_VARIABLE);
            else
                a.PushLocal(Slot(in)).Emit(kOperators[in.Byte() % 4], BT_VARIABLE, BT_VARIABLE);
            a.PushLocal(t).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, n);
            break;
        }
        }
    }
    AssembledCode code(a.Bytes(), "fuzz", 4, int32_t(in.Byte() % 3));
    if (in.Byte() == 0xFF) code.code->entryOffset = in.Int();
    // Held by a global variable, so the collector keeps it.
    static RValue shared = [] {
        RValue v;
        RValue_InitNewStruct(&v);
        g_GlobalObject->AddValue(Variable_FindSlotByName(nullptr, "fuzz_struct"), &v);
        return v;
    }();
    RValue argument = shared;
    try {
        VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 1, &argument);
    } catch (DVKRSException&) {}
    return 0;
}
