#include "script/bytecode.h"

#include <cstring>
#include <vector>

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

void VMHandlerTableCache_ForgetRange(const uint8_t* begin, const uint8_t* end)
{
    HandlerTableCache& cache = Cache();
    std::vector<const uint8_t*> inside;
    cache.ForEach([&](const uint8_t* code, VMBuffer*) {
        if (code >= begin && code < end) inside.push_back(code);
    });
    for (const uint8_t* code : inside) cache.Remove(code);
}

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

// The member forms, which start with push.l and a push.v of a member of the
// object it pushed; available entries (at least five) follow d, the spare
// one included.
uint8_t MemberFormAt(const VMDecoded* d, int32_t available)
{
    if (d[0].single == VM_FORM_PUSH_LOCAL && IsStackTop(d[1], VM_FORM_PUSH_VARIABLE)) {
        if (d[4].single == VM_FORM_PUSH_LOCAL && IsStackTop(d[5], VM_FORM_POP_MEMBER)) {
            if (IsIntConstant(d[2]) && IsOperator(d[3], 0x52)) return VM_FORM_FUSED_MEMBER_CONSTANT;
            if (IsNumberSource(d[2]) && IsOperator(d[3], 0x55)) return VM_FORM_FUSED_MEMBER_VARIABLE;
        }
        if (available >= 7 && d[2].single == VM_FORM_PUSH_LOCAL && IsStackTop(d[3], VM_FORM_PUSH_VARIABLE) &&
            IsOperator(d[4], 0x55) && d[5].single == VM_FORM_PUSH_LOCAL && IsStackTop(d[6], VM_FORM_POP_MEMBER))
            return VM_FORM_FUSED_MEMBER_MEMBER;
        if (IsIntConstant(d[2]) && d[3].single == VM_FORM_SET && Instr::Types(d[3].word) == 0x52 &&
            (d[4].single == VM_FORM_BRANCH_TRUE || d[4].single == VM_FORM_BRANCH_FALSE))
            return VM_FORM_FUSED_MEMBER_COMPARE_BRANCH;
    }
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

// ---- Plans: each fused sequence's operands taken apart once ----

int32_t OperandI32(const uint8_t* code, int32_t at)
{
    int32_t v;
    std::memcpy(&v, code + at + 4, 4);
    return v;
}

// A push number source k of the plan: push.l (instance 0) or push.v of a
// whole local, argument or member of self or other (instance and slot).
bool PlanSource(const VMDecoded& d, const uint8_t* code, int32_t at, VMFusedPlan& p, int k)
{
    p.slot[k] = OperandSlot(code, at);
    if (d.single == VM_FORM_PUSH_LOCAL) return true;
    const uint32_t ref = uint32_t(OperandI32(code, at));
    constexpr uint32_t need = VarRef::NO_INDEX | VarRef::INSTANCE_IN_WORD;
    if (!Instr::HasOperand(d.word) || (ref & (need | VarRef::OPTION | VarRef::INSTANCE_PLUS_ID)) != need) return false;
    p.instance[k] = int16_t(Instr::Value16(d.word));
    p.pushVariable = true;
    return true;
}

double PlanConstant(const VMDecoded& d, const uint8_t* code, int32_t at)
{
    return d.single == VM_FORM_PUSH_IMMEDIATE ? double(Instr::Value16(d.word)) : double(OperandI32(code, at));
}

// The pop.v.v of a whole local that ends a sequence.
bool PlanLocalTarget(const uint8_t* code, int32_t at, VMFusedPlan& p)
{
    const uint32_t ref = uint32_t(OperandI32(code, at));
    constexpr uint32_t need = VarRef::NO_INDEX | VarRef::INSTANCE_IN_WORD;
    if ((ref & need) != need) return false;
    p.slot[2] = VarRef::SlotId(ref);
    return true;
}

// A member of the object on top, named by a whole reference.
bool PlanMember(const VMDecoded& d, const uint8_t* code, int32_t at, int32_t* slot)
{
    if (!Instr::HasOperand(d.word)) return false;
    const uint32_t ref = uint32_t(OperandI32(code, at));
    constexpr uint32_t need = VarRef::NO_INDEX | VarRef::INSTANCE_IN_WORD;
    if ((ref & (need | VarRef::OPTION | VarRef::INSTANCE_PLUS_ID)) != need) return false;
    *slot = VarRef::SlotId(ref);
    return true;
}

// A branch target, or -1 when the branch's own form must take it.
int32_t PlanBranchTarget(uint32_t word, int32_t at, int32_t length, const int32_t* offsetMap)
{
    const int32_t target = at + Instr::BranchWords(word) * 4;
    if (uint32_t(target) >= uint32_t(length) || (target & 3) != 0 || offsetMap[target / 4] < 0) return -1;
    return target;
}

// The step of the fast loop's plan runner for a form and its operator.
uint8_t PlanRunOf(uint8_t form, uint8_t op)
{
    if (form == VM_FORM_FUSED_COMPARE_BRANCH) return VM_PLAN_COMPARE_BRANCH;
    if (form == VM_FORM_FUSED_MEMBER_COMPARE_BRANCH) return VM_PLAN_MEMBER_COMPARE_BRANCH;
    const int32_t o = op - VM_FORM_ADD;
    switch (form) {
    case VM_FORM_FUSED_CONSTANT_TO_LOCAL: return uint8_t(VM_PLAN_CONSTANT_TO_LOCAL + o);
    case VM_FORM_FUSED_STEP_LOOP: return uint8_t(VM_PLAN_STEP_LOOP + o);
    case VM_FORM_FUSED_VARIABLE_TO_LOCAL: return uint8_t(VM_PLAN_VARIABLE_TO_LOCAL + o);
    case VM_FORM_FUSED_CONSTANT_PUSH: return uint8_t(VM_PLAN_CONSTANT_PUSH + o);
    case VM_FORM_FUSED_MEMBER_CONSTANT: return uint8_t(VM_PLAN_MEMBER_CONSTANT + o);
    case VM_FORM_FUSED_MEMBER_MEMBER: return uint8_t(VM_PLAN_MEMBER_MEMBER + o);
    default: return uint8_t(VM_PLAN_MEMBER_VARIABLE + o);
    }
}

// Fills the plan of the fused form of d at offset at; false when the form
// cannot run fused (its instructions then run by their single forms).
bool MakePlan(const VMDecoded* d, int32_t at, const uint8_t* code, int32_t length, const int32_t* offsetMap,
              VMFusedPlan& p)
{
    const uint8_t form = d[0].form;
    int32_t count = 0;
    switch (form) {
    case VM_FORM_FUSED_COMPARE_BRANCH:
    case VM_FORM_FUSED_CONSTANT_TO_LOCAL:
    case VM_FORM_FUSED_VARIABLE_TO_LOCAL: count = 4; break;
    case VM_FORM_FUSED_CONSTANT_PUSH: count = 3; break;
    case VM_FORM_FUSED_MEMBER_CONSTANT:
    case VM_FORM_FUSED_MEMBER_VARIABLE: count = 6; break;
    case VM_FORM_FUSED_STEP_LOOP:
    case VM_FORM_FUSED_MEMBER_COMPARE_BRANCH: count = 5; break;
    case VM_FORM_FUSED_MEMBER_MEMBER: count = 7; break;
    default: return false;
    }
    int32_t offsets[8];
    offsets[0] = at;
    for (int32_t k = 0; k < count; ++k) offsets[k + 1] = offsets[k] + d[k].length;
    p.count = count;
    p.last = offsets[count - 1];
    p.after = offsets[count];
    p.size = p.after - at;
    if (p.size > int32_t(sizeof p.bytes) || p.after > length) return false;
    std::memcpy(p.bytes, code + at, size_t(p.size));
    switch (form) {
    case VM_FORM_FUSED_COMPARE_BRANCH:
        if (!PlanSource(d[0], code, offsets[0], p, 0)) return false;
        p.constant = PlanConstant(d[1], code, offsets[1]);
        p.comparison = uint8_t(Instr::Comparison(d[2].word));
        p.branchTrue = d[3].single == VM_FORM_BRANCH_TRUE;
        p.branch = PlanBranchTarget(d[3].word, offsets[3], length, offsetMap);
        break;
    case VM_FORM_FUSED_CONSTANT_TO_LOCAL:
    case VM_FORM_FUSED_STEP_LOOP:
        if (!PlanSource(d[0], code, offsets[0], p, 0) || !PlanLocalTarget(code, offsets[3], p)) return false;
        p.constant = PlanConstant(d[1], code, offsets[1]);
        p.op = d[2].single;
        if (form == VM_FORM_FUSED_STEP_LOOP) {
            p.branch = PlanBranchTarget(d[4].word, offsets[4], length, offsetMap);
            if (p.branch < 0) return false;
        }
        break;
    case VM_FORM_FUSED_VARIABLE_TO_LOCAL:
        if (!PlanSource(d[0], code, offsets[0], p, 0) || !PlanSource(d[1], code, offsets[1], p, 1) ||
            !PlanLocalTarget(code, offsets[3], p))
            return false;
        p.op = d[2].single;
        break;
    case VM_FORM_FUSED_CONSTANT_PUSH:
        if (!PlanSource(d[0], code, offsets[0], p, 0)) return false;
        p.constant = PlanConstant(d[1], code, offsets[1]);
        p.op = d[2].single;
        break;
    case VM_FORM_FUSED_MEMBER_CONSTANT:
    case VM_FORM_FUSED_MEMBER_VARIABLE:
        p.objectSlot[0] = OperandSlot(code, offsets[0]);
        p.objectSlot[1] = OperandSlot(code, offsets[4]);
        if (!PlanMember(d[1], code, offsets[1], &p.slot[1]) || !PlanMember(d[5], code, offsets[5], &p.slot[2]))
            return false;
        if (form == VM_FORM_FUSED_MEMBER_CONSTANT)
            p.constant = PlanConstant(d[2], code, offsets[2]);
        else if (!PlanSource(d[2], code, offsets[2], p, 0))
            return false;
        p.op = d[3].single;
        // The stacktop push and pop run through their handlers in the single
        // forms, which clear the lookup flags either way.
        p.pushVariable = true;
        break;
    case VM_FORM_FUSED_MEMBER_MEMBER:
        p.objectSlot[0] = OperandSlot(code, offsets[0]);
        p.otherObjectSlot = OperandSlot(code, offsets[2]);
        p.objectSlot[1] = OperandSlot(code, offsets[5]);
        if (!PlanMember(d[1], code, offsets[1], &p.slot[1]) || !PlanMember(d[3], code, offsets[3], &p.slot[0]) ||
            !PlanMember(d[6], code, offsets[6], &p.slot[2]))
            return false;
        p.op = d[4].single;
        p.pushVariable = true;
        break;
    case VM_FORM_FUSED_MEMBER_COMPARE_BRANCH:
        p.objectSlot[0] = OperandSlot(code, offsets[0]);
        if (!PlanMember(d[1], code, offsets[1], &p.slot[1])) return false;
        p.constant = PlanConstant(d[2], code, offsets[2]);
        p.comparison = uint8_t(Instr::Comparison(d[3].word));
        p.branchTrue = d[4].single == VM_FORM_BRANCH_TRUE;
        p.branch = PlanBranchTarget(d[4].word, offsets[4], length, offsetMap);
        p.pushVariable = true;
        break;
    default: return false;
    }
    if (p.branch >= 0) p.branchIndex = offsetMap[p.branch / 4];
    // Arguments are read afresh on every run: a plan reading nothing else holds across frames.
    const bool member = form == VM_FORM_FUSED_MEMBER_CONSTANT || form == VM_FORM_FUSED_MEMBER_VARIABLE ||
                        form == VM_FORM_FUSED_MEMBER_MEMBER || form == VM_FORM_FUSED_MEMBER_COMPARE_BRANCH;
    const int32_t sources = form == VM_FORM_FUSED_VARIABLE_TO_LOCAL           ? 2
                            : member && form != VM_FORM_FUSED_MEMBER_VARIABLE ? 0
                                                                              : 1;
    p.readsArguments = false;
    for (int32_t k = 0; k < sources; ++k) p.readsArguments |= p.instance[k] == INSTANCE_ARGUMENT;
    const bool readsOnlyArguments = (form == VM_FORM_FUSED_COMPARE_BRANCH || form == VM_FORM_FUSED_CONSTANT_PUSH) &&
                                    p.instance[0] == INSTANCE_ARGUMENT;
    p.epochKind = readsOnlyArguments ? 0 : 1;
    p.form = form;
    p.run = PlanRunOf(form, p.op);
    return true;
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
        plans = owner->plans;
        planOf = owner->planOf;
        planCount = owner->planCount;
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
    // A match reads up to three (five for members, six when that many follow) entries past its first;
    // the spare entry has no form, so no sequence runs past the last instruction.
    int32_t fused = 0;
    for (int32_t i = 0, at = 0; i + 3 <= count; at += decoded[i].length, ++i) {
        decoded[i].form = i + 5 <= count ? MemberFormAt(decoded + i, count - i) : FusedFormAt(decoded + i);
        if (decoded[i].form == VM_FORM_FUSED_CONSTANT_TO_LOCAL && i + 5 <= count &&
            StepsToLoopTest(decoded + i, at, code, offsetMap, decoded))
            decoded[i].form = VM_FORM_FUSED_STEP_LOOP;
        if (decoded[i].form >= VM_FORM_FUSED_COMPARE_BRANCH) ++fused;
    }
    // Each fused form gets its plan, or runs by its single form when it has none.
    plans = new VMFusedPlan[size_t(fused) + 1];
    planOf = static_cast<int32_t*>(MM_ALLOC_RAW(sizeof(int32_t) * size_t(count + 1)));
    for (int32_t i = 0; i <= count; ++i) planOf[i] = -1;
    planCount = 0;
    for (int32_t i = 0, at = 0; i < count; at += decoded[i].length, ++i) {
        if (decoded[i].form < VM_FORM_FUSED_COMPARE_BRANCH) continue;
        VMFusedPlan& p = plans[planCount];
        if (MakePlan(decoded + i, at, code, len, offsetMap, p)) {
            planOf[i] = planCount++;
        } else {
            p = VMFusedPlan{};
            decoded[i].form = decoded[i].single;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (planOf[i] < 0) continue;
        VMFusedPlan& p = plans[planOf[i]];
        p.nextPlan = planOf[i + p.count];
        p.branchPlan = p.branch >= 0 ? planOf[p.branchIndex] : -1;
    }
    for (int32_t q = 0; q < planCount; ++q) {
        VMFusedPlan& test = plans[q];
        if (test.form != VM_FORM_FUSED_COMPARE_BRANCH || test.nextPlan < 0) continue;
        const VMFusedPlan& body = plans[test.nextPlan];
        if (body.form == VM_FORM_FUSED_STEP_LOOP && body.branchPlan == q) { // no body
            test.loopStep = test.nextPlan;
            continue;
        }
        if ((body.form != VM_FORM_FUSED_VARIABLE_TO_LOCAL && body.form != VM_FORM_FUSED_CONSTANT_TO_LOCAL) ||
            body.nextPlan < 0)
            continue;
        const VMFusedPlan& step = plans[body.nextPlan];
        if (step.form != VM_FORM_FUSED_STEP_LOOP || step.branchPlan != q) continue;
        test.loopStep = body.nextPlan;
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
        delete[] plans;
        MM_FREE(planOf);
        cache.Remove(code);
    }
    handlers = nullptr;
    offsetMap = nullptr;
    decoded = nullptr;
    plans = nullptr;
    planOf = nullptr;
    planCount = 0;
}
