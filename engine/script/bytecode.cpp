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
        return;
    }
    cache.Insert(code, this);
    const int32_t len = length > 0 ? length : 0;
    const int32_t count = CountInstructions(code, len);
    const int32_t words = len / 4;
    handlers = static_cast<VMHandler*>(MM_ALLOC(sizeof(VMHandler) * size_t(count + 1)));
    offsetMap = static_cast<int32_t*>(MM_ALLOC_RAW(sizeof(int32_t) * size_t(words + 1)));
    for (int32_t i = 0; i < words; ++i) offsetMap[i] = -1;
    offsetMap[words] = -1;
    const uint8_t* end = code + len;
    int32_t n = 0;
    for (int32_t o = 0; o + 4 <= len; ++n) {
        uint32_t w;
        std::memcpy(&w, code + o, 4);
        offsetMap[o / 4] = n;
        handlers[n] = VM_SelectHandler(w, code + o + 4, end);
        o += Instr::Length(w);
    }
}

void VMBuffer::ReleaseHandlerTable()
{
    if (!handlers && !offsetMap) return;
    HandlerTableCache& cache = Cache();
    if (cache.Find(code) == this) {
        MM_FREE(handlers);
        MM_FREE(offsetMap);
        cache.Remove(code);
    }
    handlers = nullptr;
    offsetMap = nullptr;
}
