// Runs the executor over programs assembled from the input: every program is
// well-shaped for the value stack (16-byte values only), while slot ids,
// instance codes, string indices, counts, the entry offset and the tail of the
// code are taken from the input as they come. Errors must be script errors.
// Argument 0 is one struct, held by a global variable (made again when a
// program overwrote it); a full collection ends every run.
// The input first defines up to three scripts, added to the script table for
// the run and removed after it (with their code). The main program calls any
// of them; a script calls only the scripts after it, and itself only under a
// guard on its argument 0 (0 < argument0 < 4, passed on less one), so every
// run ends and the calls a run makes stay few.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "bytecode_assembler.h"
#include "platform/threads.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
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

constexpr int kMaxScripts = 3;
constexpr int kScriptSteps = 16;
constexpr int kMainCalls = 8;   // call sites in the main program
constexpr int kScriptCalls = 2; // call sites in a script, its own guarded ones included
const char* const kScriptNames[kMaxScripts] = {"fuzz_script_0", "fuzz_script_1", "fuzz_script_2"};
constexpr int32_t kLess = 1 << 8, kGreater = 6 << 8;

int32_t Slot(Input& in)
{
    const uint8_t pick = in.Byte();
    return pick < 200 ? 100000 + pick % 8 : in.Int() & 0x07FFFFFF;
}

uint32_t ArgumentRef(int n) { return BytecodeAssembler::VarRef(g_BuiltinVariableGlobalBoundary + 2 + n); }

int32_t g_structSlot = -1; // the global that holds the shared struct

// What a program may call: `scripts` scripts from table index `first`; a
// script (index `self`, else -1 for the main program) only those after it.
struct Callees {
    int32_t first = 0;
    int scripts = 0;
    int self = -1;
    int callsLeft = 0;
};

// Assembles up to maxSteps picks into a.
void Assemble(Input& in, BytecodeAssembler& a, Callees& callees, int maxSteps)
{
    int depth = 0;
    for (int steps = 0; steps < maxSteps && in.size; ++steps) {
        const uint8_t op = in.Byte() % 20;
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
            steps = maxSteps;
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
        case 14: { // for (local = 0; local < n; local += step) {body}, the step read by push.l or push.v; the
            // body empty or total = local op local (total set to 0 first, never the counter; any local may be either
            // operand)
            const int32_t slot = Slot(in);
            const int16_t n = int16_t(in.Byte() % 32);
            const int16_t step = int16_t(1 + in.Byte() % 4);
            const uint8_t shape = in.Byte();
            const BytecodeAssembler::Label loop = a.NewLabel(), done = a.NewLabel();
            int32_t total = 0, x = 0, y = 0;
            uint32_t op = OP_ADD;
            if (shape & 2) {
                total = Slot(in);
                if (total == slot) total = slot ^ 1; // a body that wrote the counter could loop for ever
                x = Slot(in);
                y = Slot(in);
                op = kOperators[in.Byte() % 4];
                a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE);
                a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(total));
            }
            a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE);
            a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(slot));
            a.Bind(loop).PushLocal(slot).PushInt(n).Emit(OP_SET, BT_INT, BT_VARIABLE, kLess);
            a.Branch(OP_BRANCH_FALSE, done);
            if (shape & 2) {
                a.PushLocal(x).PushLocal(y).Emit(op, BT_VARIABLE, BT_VARIABLE);
                a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(total));
            }
            if (shape & 1)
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
        case 15: { // s = the struct; s.m = v; t.n = s.m op (constant or local), t being s or another local
            const int32_t s = Slot(in);
            const int32_t t = in.Byte() & 1 ? s : Slot(in);
            const uint32_t m = BytecodeAssembler::VarRef(Slot(in)), n = BytecodeAssembler::VarRef(Slot(in));
            if (callees.self < 0)
                a.PushVar(INSTANCE_ARGUMENT, ArgumentRef(0));
            else // a script's arguments are its caller's choice
                a.PushGlobal(g_structSlot);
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
        case 16: { // call a script with 0-3 of the values on the stack as its arguments
            const uint8_t pick = in.Byte();
            const int argc = in.Byte() % 4;
            const int after = callees.self + 1;
            if (callees.callsLeft == 0 || depth < argc || callees.scripts <= after) break;
            --callees.callsLeft;
            a.Call(FUNCTION_ID_SCRIPT_BASE + callees.first + after + pick % (callees.scripts - after), int16_t(argc));
            depth += 1 - argc;
            break;
        }
        case 17: { // with a depth as argument 0: the main program calls any script, a script itself
            const uint8_t pick = in.Byte();
            const int argc = 1 + in.Byte() % 3;
            const int16_t start = int16_t(in.Byte() % 5);
            if (callees.callsLeft == 0 || callees.scripts == 0) break;
            --callees.callsLeft;
            if (callees.self < 0) {
                if (depth < argc - 1) break;
                a.PushImmediate(start).Conv(BT_INT, BT_VARIABLE);
                a.Call(FUNCTION_ID_SCRIPT_BASE + callees.first + pick % callees.scripts, int16_t(argc));
                depth += 2 - argc;
                break;
            }
            // if (argument0 < 4 && argument0 > 0) local = self(argument0 - 1, locals or constants...)
            const BytecodeAssembler::Label skip = a.NewLabel();
            a.PushVar(INSTANCE_ARGUMENT, ArgumentRef(0)).PushImmediate(4).Emit(OP_SET, BT_INT, BT_VARIABLE, kLess);
            a.Branch(OP_BRANCH_FALSE, skip);
            a.PushVar(INSTANCE_ARGUMENT, ArgumentRef(0)).PushImmediate(0).Emit(OP_SET, BT_INT, BT_VARIABLE, kGreater);
            a.Branch(OP_BRANCH_FALSE, skip);
            for (int i = 1; i < argc; ++i) {
                if (in.Byte() & 1)
                    a.PushLocal(Slot(in));
                else
                    a.PushImmediate(in.Short()).Conv(BT_INT, BT_VARIABLE);
            }
            a.PushVar(INSTANCE_ARGUMENT, ArgumentRef(0)).PushImmediate(1).Emit(OP_SUB, BT_INT, BT_VARIABLE);
            a.Call(FUNCTION_ID_SCRIPT_BASE + callees.first + callees.self, int16_t(argc));
            a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(Slot(in)));
            a.Bind(skip);
            break;
        }
        case 18: a.Exit(); break; // returns no value, whatever the stack holds
        case 19:                  // argument n, there or not
            a.PushVar(INSTANCE_ARGUMENT, ArgumentRef(in.Byte() % 4));
            ++depth;
            break;
        }
    }
}

// The scripts of one run: in the table while it runs, gone with their code after.
struct RunScripts {
    std::vector<std::unique_ptr<AssembledCode>> codes;
    std::vector<std::unique_ptr<CScript>> scripts;
    ~RunScripts()
    {
        Script_FreeTable();
        scripts.clear();
        codes.clear();
    }
};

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
        g_structSlot = Variable_FindSlotByName(nullptr, "fuzz_struct");
        // As start-up makes it: old, remembered, the root of every collection.
        GC_SetLoadingGameData(true);
        DVObjectBase* global = GlobalObject_Create(8);
        GC_CreateRootContainer(global);
        GC_RememberGlobalObject(global);
        GC_SetLoadingGameData(false);
        return true;
    }();
    (void)ready;
    // The struct lives in a global variable, which a program may overwrite.
    RValue* held = g_GlobalObject->FindOwnSlot(g_structSlot);
    if (!held || held->kind != VALUE_OBJECT) {
        RValue fresh;
        RValue_InitNewStruct(&fresh);
        held = g_GlobalObject->AddValue(g_structSlot, &fresh);
    }
    Input in{data, size};

    RunScripts run;
    const int count = in.Byte() % (kMaxScripts + 1);
    const int32_t first = Script_Count();
    for (int i = 0; i < count; ++i) {
        const int arguments = in.Byte() % 4;
        BytecodeAssembler a;
        Callees callees{first, count, i, kScriptCalls};
        Assemble(in, a, callees, in.Byte() % (kScriptSteps + 1));
        run.codes.push_back(std::make_unique<AssembledCode>(a.Bytes(), kScriptNames[i], 4, arguments));
        run.scripts.push_back(std::make_unique<CScript>());
        run.scripts.back()->name = kScriptNames[i];
        run.scripts.back()->code = run.codes.back()->code;
        Script_Add(run.scripts.back().get());
    }

    BytecodeAssembler a;
    Callees callees{first, count, -1, kMainCalls};
    Assemble(in, a, callees, 64);
    AssembledCode code(a.Bytes(), "fuzz", 4, int32_t(in.Byte() % 3));
    if (in.Byte() == 0xFF) code.code->entryOffset = in.Int();
    RValue argument = *held;
    try {
        VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 1, &argument);
    } catch (DVKRSException&) {}
    // What the run left unreachable (thrown errors, structs, locals) goes now,
    // so memory stays flat however long the fuzzing runs.
    GC_CollectAll();
    return 0;
}
