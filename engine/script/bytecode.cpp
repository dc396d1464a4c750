#include "script/bytecode.h"

#include <cstring>

#include "script/breakpoints.h"
#include "script/hashmap.h"
#include "script/memory.h"
#include "script/vm_exec.h"
#include "script/vm_handlers.h"

// ---- The opcode table ------------------------------------------------------------

VMHandler g_VMOpcodeTable[VM_OPCODE_COUNT] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoPopNull,
};

VMHandler g_VMExtendedHandler = DoExtended;
VMSpecialisedHandlers g_VMSpecialised = {DoPopLocal, DoConvIntToValue, DoCallScriptDirect, DoCallBuiltinDirect};

uint8_t* VM_DoUnsupported(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* vm)
{
    VM_Error(vm, "Unsupported instruction 0x%08x", word);
    return sp;
}

VMHandler VM_SelectHandler(uint32_t word, const uint8_t* operand, const uint8_t* codeEnd)
{
    const uint32_t op = Instr::Opcode(word);
    const bool operandInCode = Instr::HasOperand(word) && operand + 4 <= codeEnd;
    switch (op) {
    case OP_POP:
        if (Instr::Types(word) == 0x55 && Instr::Value16(word) == INSTANCE_LOCAL && operandInCode &&
            g_VMSpecialised.popLocal)
            return g_VMSpecialised.popLocal;
        break;
    case OP_CONV:
        if (Instr::Comparison(word) == 0 && Instr::Types(word) == 0x52 && g_VMSpecialised.convIntToValue)
            return g_VMSpecialised.convIntToValue;
        break;
    case OP_CALL:
        if (Instr::Type1(word) == BT_INT && operandInCode) {
            int32_t id;
            std::memcpy(&id, operand, 4);
            if (id >= 100000 && id < 500000 && id != 499999 && g_VMSpecialised.callScript)
                return g_VMSpecialised.callScript;
            if (id < 100000 && g_VMSpecialised.callBuiltin) return g_VMSpecialised.callBuiltin;
        }
        break;
    default: break;
    }
    return g_VMOpcodeTable[op];
}

// ---- The handler-list cache --------------------------------------------------------

namespace {

struct CodeAddressKey {
    static uint32_t Hash(const uint8_t* p) { return (uint32_t(reinterpret_cast<uintptr_t>(p)) + 1u) & 0x7fffffffu; }
    static bool Equal(const uint8_t* a, const uint8_t* b) { return a == b; }
};
using HandlerTableCache = CHashMap<const uint8_t*, VMBuffer*, CodeAddressKey>;

HandlerTableCache& Cache()
{
    static HandlerTableCache cache(64);
    return cache;
}

int32_t CountInstructions(const uint8_t* code, int32_t length)
{
    int32_t n = 0;
    for (int32_t o = 0; o + 4 <= length; ++n) {
        uint32_t w;
        std::memcpy(&w, code + o, 4);
        o += Instr::Length(w);
    }
    return n;
}

} // namespace

int32_t VMHandlerTableCache_Count() { return Cache().count; }

// ---- Code buffers -----------------------------------------------------------------

namespace {

// The fast form of a word whose listed handler is handler: only the usual
// handler of an opcode lets the fast loop run that opcode's form.
uint8_t FastFormOf(uint32_t w, VMHandler handler)
{
    switch (Instr::Opcode(w)) {
    case OP_PUSH:
        if (handler != DoPush) break;
        return Instr::Type1(w) == BT_VARIABLE ? VM_FORM_PUSH_VARIABLE : VM_FORM_PUSH_CONSTANT;
    case OP_PUSH_LOCAL: return handler == DoPushLocal ? VM_FORM_PUSH_LOCAL : VM_FORM_HANDLER;
    case OP_PUSH_GLOBAL: return handler == DoPushGlobal ? VM_FORM_PUSH_GLOBAL : VM_FORM_HANDLER;
    case OP_PUSH_IMMEDIATE: return handler == DoPushImmediate ? VM_FORM_PUSH_IMMEDIATE : VM_FORM_HANDLER;
    case OP_POP:
        if (handler == DoPopLocal) return VM_FORM_POP_LOCAL;
        if (handler == DoPop) return VM_FORM_POP_MEMBER;
        break;
    case OP_ADD: return handler == DoAdd ? VM_FORM_ADD : VM_FORM_HANDLER;
    case OP_SUB: return handler == DoSub ? VM_FORM_SUB : VM_FORM_HANDLER;
    case OP_MUL: return handler == DoMul ? VM_FORM_MUL : VM_FORM_HANDLER;
    case OP_DIV: return handler == DoDiv ? VM_FORM_DIV : VM_FORM_HANDLER;
    case OP_CONV: return handler == DoConvIntToValue ? VM_FORM_CONV_INT_TO_VALUE : VM_FORM_HANDLER;
    case OP_SET: return handler == DoSet ? VM_FORM_SET : VM_FORM_HANDLER;
    case OP_BRANCH: return handler == DoBranch ? VM_FORM_BRANCH : VM_FORM_HANDLER;
    case OP_BRANCH_TRUE: return handler == DoBranchTrue ? VM_FORM_BRANCH_TRUE : VM_FORM_HANDLER;
    case OP_BRANCH_FALSE: return handler == DoBranchFalse ? VM_FORM_BRANCH_FALSE : VM_FORM_HANDLER;
    case OP_CALL: return handler == DoCallScriptDirect ? VM_FORM_CALL_SCRIPT : VM_FORM_HANDLER;
    case OP_RET: return handler == DoRet && Instr::Types(w) == BT_VARIABLE ? VM_FORM_RETURN_VALUE : VM_FORM_HANDLER;
    default: break;
    }
    return VM_FORM_HANDLER;
}

// ---- Fused sequences: chosen from the single forms of their instructions ----

bool IsNumberSource(const VMDecoded& d)
{
    if (d.single == VM_FORM_PUSH_LOCAL) return true;
    if (d.single != VM_FORM_PUSH_VARIABLE) return false;
    const int32_t instance = Instr::Value16(d.word);
    return instance == INSTANCE_LOCAL || instance == INSTANCE_ARGUMENT || instance == INSTANCE_SELF ||
           instance == INSTANCE_OTHER;
}
bool IsIntConstant(const VMDecoded& d)
{
    return d.single == VM_FORM_PUSH_IMMEDIATE ||
           (d.single == VM_FORM_PUSH_CONSTANT && Instr::Type1(d.word) == BT_INT && Instr::HasOperand(d.word));
}
bool IsOperator(const VMDecoded& d, uint32_t types)
{
    return d.single >= VM_FORM_ADD && d.single <= VM_FORM_DIV && Instr::Types(d.word) == types;
}
bool IsStackTop(const VMDecoded& d, uint8_t form)
{
    return d.single == form && Instr::Value16(d.word) == INSTANCE_STACKTOP &&
           (form != VM_FORM_POP_MEMBER || Instr::Types(d.word) == 0x55);
}

// The fused form that starts at d (the spare entry ends every sequence), or
// the instruction's own form.
uint8_t FusedFormAt(const VMDecoded* d)
{
    if (!IsNumberSource(d[0])) return d[0].single;
    if (IsIntConstant(d[1])) {
        if (d[2].single == VM_FORM_SET && Instr::Types(d[2].word) == 0x52 &&
            (d[3].single == VM_FORM_BRANCH_TRUE || d[3].single == VM_FORM_BRANCH_FALSE))
            return VM_FORM_FUSED_COMPARE_BRANCH;
        if (IsOperator(d[2], 0x52))
            return d[3].single == VM_FORM_POP_LOCAL ? VM_FORM_FUSED_CONSTANT_TO_LOCAL : VM_FORM_FUSED_CONSTANT_PUSH;
    }
    if (IsNumberSource(d[1]) && IsOperator(d[2], 0x55) && d[3].single == VM_FORM_POP_LOCAL)
        return VM_FORM_FUSED_VARIABLE_TO_LOCAL;
    return d[0].single;
}

uint8_t MemberFormAt(const VMDecoded* d)
{
    if (d[0].single == VM_FORM_PUSH_LOCAL && IsStackTop(d[1], VM_FORM_PUSH_VARIABLE) && IsIntConstant(d[2]) &&
        IsOperator(d[3], 0x52) && d[4].single == VM_FORM_PUSH_LOCAL && IsStackTop(d[5], VM_FORM_POP_MEMBER))
        return VM_FORM_FUSED_MEMBER_CONSTANT;
    return FusedFormAt(d);
}

int32_t OperandSlot(const uint8_t* code, int32_t at)
{
    uint32_t ref;
    std::memcpy(&ref, code + at + 4, 4);
    return VarRef::SlotId(ref);
}

// Whether the constant-to-local sequence d (at offset at) is followed by a b
// back to a loop test that reads the stored local with push.l.
bool StepsToLoopTest(const VMDecoded* d, int32_t at, const uint8_t* code, const int32_t* offsetMap,
                     const VMDecoded* decoded)
{
    if (d[4].single != VM_FORM_BRANCH) return false;
    const int32_t pop = at + d[0].length + d[1].length + d[2].length;
    const int32_t branch = pop + d[3].length;
    const int32_t head = branch + Instr::BranchWords(d[4].word) * 4;
    if (head < 0 || head >= at || (head & 3) != 0 || offsetMap[head / 4] < 0) return false;
    const VMDecoded& test = decoded[offsetMap[head / 4]];
    return test.form == VM_FORM_FUSED_COMPARE_BRANCH && test.single == VM_FORM_PUSH_LOCAL &&
           OperandSlot(code, head) == OperandSlot(code, pop);
}

} // namespace

VMBuffer::~VMBuffer()
{
    // Breakpoints go with the code: with the bytes this buffer owns, or with the
    // buffer the handler-list cache holds for them (sharers leave them alone).
    if (ownsCode || (handlers && Cache().Find(code) == this)) VM_ForgetBreakpointsIn(code, length);
    ReleaseHandlerTable();
    if (ownsCode) MM_FREE(code);
}

int32_t VMBuffer::InstructionCount() const { return CountInstructions(code, length); }

void VMBuffer::BuildHandlerTable()
{
    if (handlers) return;
    HandlerTableCache& cache = Cache();
    if (VMBuffer* owner = cache.Find(code)) {
        handlers = owner->handlers;
        offsetMap = owner->offsetMap;
        decoded = owner->decoded;
        return;
    }
    cache.Insert(code, this);
    const int32_t len = length > 0 ? length : 0;
    const int32_t count = CountInstructions(code, len);
    const int32_t words = len / 4;
    handlers = static_cast<VMHandler*>(MM_ALLOC(sizeof(VMHandler) * size_t(count + 1)));
    offsetMap = static_cast<int32_t*>(MM_ALLOC_RAW(sizeof(int32_t) * size_t(words + 1)));
    decoded = static_cast<VMDecoded*>(MM_ALLOC_RAW(sizeof(VMDecoded) * size_t(count + 1)));
    decoded[count] = VMDecoded{0, VM_FORM_HANDLER, 0, VM_FORM_HANDLER};
    for (int32_t i = 0; i < words; ++i) offsetMap[i] = -1;
    offsetMap[words] = -1;
    const uint8_t* end = code + len;
    int32_t n = 0;
    for (int32_t o = 0; o + 4 <= len; ++n) {
        uint32_t w;
        std::memcpy(&w, code + o, 4);
        offsetMap[o / 4] = n;
        handlers[n] = VM_SelectHandler(w, code + o + 4, end);
        const int32_t size = Instr::Length(w);
        const bool fits = size <= len - o;
        const uint8_t form = fits ? FastFormOf(w, handlers[n]) : uint8_t(VM_FORM_HANDLER);
        decoded[n] = VMDecoded{w, form, uint8_t(size), form};
        o += size;
    }
    // A match reads up to three (five for members) entries past its first;
    // the spare entry has no form, so no sequence runs past the last instruction.
    for (int32_t i = 0, at = 0; i + 3 <= count; at += decoded[i].length, ++i) {
        decoded[i].form = i + 5 <= count ? MemberFormAt(decoded + i) : FusedFormAt(decoded + i);
        if (decoded[i].form == VM_FORM_FUSED_CONSTANT_TO_LOCAL && i + 5 <= count &&
            StepsToLoopTest(decoded + i, at, code, offsetMap, decoded))
            decoded[i].form = VM_FORM_FUSED_STEP_LOOP;
    }
}

void VMBuffer::ReleaseHandlerTable()
{
    if (!handlers && !offsetMap && !decoded) return;
    HandlerTableCache& cache = Cache();
    if (cache.Find(code) == this) {
        MM_FREE(handlers);
        MM_FREE(offsetMap);
        MM_FREE(decoded);
        cache.Remove(code);
    }
    handlers = nullptr;
    offsetMap = nullptr;
    decoded = nullptr;
}
