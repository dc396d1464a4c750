#include "script/breakpoints.h"

#include <cstring>
#include <vector>

#include "script/game_data.h"
#include "script/extensions.h"
#include "script/bytecode.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/script.h"
#include "script/value.h"
#include "script/vm_control.h"
#include "script/vm_exec.h"

BreakpointTable g_BreakpointTable = [] {
    BreakpointTable t{};
    for (BreakpointSlot& s : t.slots) s.address = VM_BREAKPOINT_FREE;
    return t;
}();
bool g_VMBreakpointsSuspended = false;
void (*g_VMBreakpointPause)(VMExec*) = nullptr;

namespace {

// Set, found and cleared by address in these; slot 255 stays free.
constexpr int32_t kAddressableSlots = VM_BREAKPOINT_SLOTS - 1;

bool Used(const BreakpointSlot& s) { return s.address != VM_BREAKPOINT_FREE; }
uint32_t* At(const BreakpointSlot& s) { return reinterpret_cast<uint32_t*>(uintptr_t(s.address)); }
uint64_t AddressOf(const uint8_t* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

BreakpointSlot* FindSlot(uint64_t address)
{
    for (int32_t i = 0; i < kAddressableSlots; ++i)
        if (g_BreakpointTable.slots[i].address == address) return &g_BreakpointTable.slots[i];
    return nullptr;
}

// Puts the instruction back when the break word covers it, then frees the slot.
void FreeSlot(BreakpointSlot& s)
{
    if (Used(s) && *At(s) == VM_BREAK_WORD) *At(s) = s.savedWord;
    MM_FREE(s.conditionCode);
    s = BreakpointSlot{0, VM_BREAKPOINT_FREE, 0, nullptr};
}

bool FunctionIdNamesSomething(int32_t id)
{
    if (FunctionId_IsBuiltin(id)) return id < g_BuiltinCount;
    if (FunctionId_IsScript(id))
        return id == FUNCTION_ID_SCRIPT_BY_ARGUMENT || Script_Get(id - FUNCTION_ID_SCRIPT_BASE);
    if (FunctionId_IsExtension(id)) return id - FUNCTION_ID_EXTENSION_BASE < Extension_FunctionCount();
    return false;
}

bool IsBranch(uint32_t word)
{
    switch (Instr::Opcode(word)) {
    case OP_BRANCH:
    case OP_BRANCH_TRUE:
    case OP_BRANCH_FALSE:
    case OP_PUSHENV: return true;
    case OP_POPENV: return Instr::Types(word) != VM_POPENV_DROP_FORM;
    default: return false;
    }
}

bool Fail(const char** reason, const char* why)
{
    if (reason) *reason = why;
    return false;
}

// Runs a condition as a debugger code buffer; answers whether to pause.
bool ConditionPauses(const BreakpointSlot& s, VMExec* vm)
{
    if (!VM_ValidateCode(s.conditionCode, s.conditionLength)) return true;
    VMBuffer buffer;
    buffer.code = s.conditionCode;
    buffer.length = s.conditionLength;
    CCode code;
    code.bytecode = &buffer;
    code.name = "<breakpoint condition>";
    RValue result;
    RValue_InitUndefined(&result);
    bool failed;
    {
        ErrorProbeScope probe;
        try {
            VM_Exec(&code, vm->self, vm->other, &result, nullptr, 0, nullptr);
        } catch (DVKRSException&) {
            g_ErrorRecorded = true;
        }
        failed = probe.Failed();
    }
    code.bytecode = nullptr; // the buffer is ours (and does not own the slot's bytes)
    double value = 0;
    switch (result.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: value = result.real; break;
    case VALUE_INT32: value = result.i32; break;
    case VALUE_INT64: value = double(result.i64); break;
    default: break;
    }
    RValue_FreeIfOwned(&result);
    return failed || value > 0.5;
}

} // namespace

// ---- The table ---------------------------------------------------------------------

bool VM_SetBreakpoint(VMBuffer* buffer, int32_t offset, int32_t conditionLength, uint8_t* conditionCode)
{
    auto refuse = [&] {
        MM_FREE(conditionCode);
        return false;
    };
    if (!buffer || !buffer->code || offset < 0 || offset + 4 > buffer->length || (offset & 3) != 0) return refuse();
    buffer->BuildHandlerTable();
    if (!buffer->offsetMap || buffer->offsetMap[offset / 4] < 0) return refuse();
    if (conditionLength < 0 || (conditionLength > 0 && !conditionCode)) return refuse();
    if (conditionCode && !VM_ValidateCode(conditionCode, conditionLength)) return refuse();
    const uint64_t address = AddressOf(buffer->code + offset);
    if (FindSlot(address)) return refuse();
    BreakpointSlot* free = FindSlot(VM_BREAKPOINT_FREE);
    if (!free) return refuse();
    std::memcpy(&free->savedWord, buffer->code + offset, 4);
    free->address = address;
    free->conditionLength = conditionCode ? conditionLength : 0;
    free->conditionCode = conditionCode;
    return true;
}

void VM_ClearBreakpointSlot(const VMBuffer* buffer, int32_t offset)
{
    if (!buffer || !buffer->code || offset < 0 || offset >= buffer->length) return;
    if (BreakpointSlot* s = FindSlot(AddressOf(buffer->code + offset))) FreeSlot(*s);
}

void VM_ClearAllBreakpoints()
{
    for (BreakpointSlot& s : g_BreakpointTable.slots) FreeSlot(s);
}

void VM_InitBreakpoints() { VM_ClearAllBreakpoints(); }

void VM_ForgetBreakpointsIn(const uint8_t* code, int32_t length)
{
    const uint64_t first = AddressOf(code), end = first + uint64_t(length > 0 ? length : 0);
    for (BreakpointSlot& s : g_BreakpointTable.slots)
        if (Used(s) && s.address >= first && s.address < end) {
            MM_FREE(s.conditionCode);
            s = BreakpointSlot{0, VM_BREAKPOINT_FREE, 0, nullptr};
        }
}

void VM_ApplyBreakpoints()
{
    if (g_VMBreakpointsSuspended) return;
    for (const BreakpointSlot& s : g_BreakpointTable.slots)
        if (Used(s)) *At(s) = VM_BREAK_WORD;
}

void VM_DisarmBreakpoints()
{
    for (const BreakpointSlot& s : g_BreakpointTable.slots)
        if (Used(s)) *At(s) = s.savedWord;
}

int32_t VM_BreakpointCount()
{
    int32_t n = 0;
    for (const BreakpointSlot& s : g_BreakpointTable.slots) n += Used(s);
    return n;
}

// ---- Checking code from outside ------------------------------------------------------

bool VM_ValidateCode(const uint8_t* code, int32_t length, const char** reason)
{
    if (!code || length <= 0 || (length & 3) != 0) return Fail(reason, "code length");
    std::vector<bool> starts(size_t(length / 4) + 1, false);
    std::vector<int32_t> targets;
    for (int32_t o = 0; o < length;) {
        uint32_t word;
        std::memcpy(&word, code + o, 4);
        const int32_t size = Instr::Length(word);
        if (size > length - o) return Fail(reason, "operand past the end");
        starts[size_t(o / 4)] = true;
        if (word >= Instr::EXTENDED_FIRST) {
            const uint32_t breakCode = word & 0xFFFFu;
            if (breakCode < 0xFFF5u) return Fail(reason, "breakpoint or unknown extended instruction");
            if (breakCode == 0xFFF5u && size < 8) return Fail(reason, "pushref without its operand");
        } else if (Instr::HasOperand(word)) {
            int32_t operand;
            std::memcpy(&operand, code + o + 4, 4);
            const uint32_t type = Instr::Type1(word);
            if (type == BT_STRING && (operand < 0 || size_t(operand) >= g_GameData.strings.size()))
                return Fail(reason, "string index");
            if (type == BT_DEBUG_STRING && (operand < 0 || operand >= g_VMDebugStringCount))
                return Fail(reason, "debugger string index");
            if (Instr::Opcode(word) == OP_CALL && type == BT_INT && !FunctionIdNamesSomething(operand))
                return Fail(reason, "call of an unknown function");
        }
        if (IsBranch(word)) targets.push_back(o + Instr::BranchWords(word) * 4);
        o += size;
    }
    starts[size_t(length / 4)] = true; // the end of the code ends the run
    for (int32_t t : targets)
        if (t < 0 || t > length || (t & 3) != 0 || !starts[size_t(t / 4)]) return Fail(reason, "branch target");
    return true;
}

// ---- The breakpoint form -----------------------------------------------------------------

uint8_t* VM_RunBreakpoint(uint8_t* sp, VMExec* vm, bool stepBack)
{
    const int32_t at = vm->programCounter - 4;
    const BreakpointSlot* slot = FindSlot(AddressOf(vm->codeBytes + at));
    const bool pause = !slot || !slot->conditionCode || ConditionPauses(*slot, vm);
    g_VMCurrent = vm;
    if (stepBack) vm->programCounter = at;
    VM_DisarmBreakpoints();
    if (pause && g_VMBreakpointPause) g_VMBreakpointPause(vm);

    const int32_t pc = vm->programCounter;
    uint32_t word;
    std::memcpy(&word, vm->codeBytes + pc, 4);
    const int32_t length = Instr::Length(word);
    if (word == VM_BREAK_WORD || length > vm->codeLength - pc) {
        VM_Error(vm, "Breakpoint at %d covers no instruction", pc);
        return sp;
    }
    vm->currentInstruction = pc;
    vm->programCounter = pc + length;
    if (vm->offsetMap && vm->offsetMap[pc / 4] >= 0) vm->handlerIndex = vm->offsetMap[pc / 4] + 1;
    g_VMCurrent = vm;
    sp = g_VMOpcodeTable[Instr::Opcode(word)](word, sp, vm->codeBytes + pc + 4, vm);
    g_VMCurrent = vm;
    VM_ApplyBreakpoints();
    return sp;
}
