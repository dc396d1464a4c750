#include "script/vm_exec.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/debugger_link.h"
#include "script/runner_state.h"
#include "platform/threads.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/object.h"
#include "script/script.h"
#include "script/vm_control.h"
#include "script/vm_handlers.h"
#include "script/vm_listing.h"
#include "script/vm_number_ops.h"
#include "script/vm_stack.h"

VMExec* g_VMCurrent = nullptr;
RValue* g_VMArguments = nullptr;
int32_t g_VMArgumentCount = 0;
const char* const* g_VMDebugStrings = nullptr;
int32_t g_VMDebugStringCount = 0;
bool g_VMBadRefsIgnore = false;

namespace {

constexpr int32_t kFrameSize = int32_t(sizeof(VMFrame));

// Takes the current buffer's handler list and offset map.
[[gnu::always_inline]] inline void TakeHandlers(VMExec* vm)
{
    if (!vm->buffer->handlers) vm->buffer->BuildHandlerTable();
    vm->handlers = vm->buffer->handlers;
    vm->offsetMap = vm->buffer->offsetMap;
    vm->decoded = vm->buffer->decoded;
}

// What the fast loop keeps in registers of the code it runs, handed back by
// the frame switches it makes so that it need not read the executor again.
struct LoopCode {
    const uint8_t* bytes;
    int32_t length;
    VMHandler* handlers;
    const VMDecoded* decoded;
    int32_t pc;
    int32_t index;
};

[[gnu::always_inline]] inline void EnterCode(VMExec* vm, CCode* code)
{
    vm->code = code;
    vm->buffer = code->bytecode;
    vm->codeBytes = code->bytecode->code;
    vm->codeLength = code->bytecode->length;
    vm->lineData = code->lineData;
    vm->source = code->source;
    vm->name = code->name;
    TakeHandlers(vm);
    VM_Jump(vm, code->entryOffset);
}

// A passed locals object is borrowed; otherwise one is made (owned) when the code has locals.
[[gnu::always_inline]] inline void TakeLocals(VMExec* vm, DVObjectBase* passed, const CCode* code)
{
    vm->localsBorrowed = passed ? 1 : 0;
    vm->locals = passed ? passed : code->locals > 0 ? Locals_Create(code->locals) : nullptr;
}

// A field read on its own. Frame switches read executor and frame fields
// that were written field by field a few instructions before: a read that
// the compiler widened over two such writes would wait for both to reach the
// cache instead of taking the value from the pending write.
template <typename T> [[gnu::always_inline]] inline T LoadApart(const T& field)
{
    T v = field;
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(v));
#endif
    return v;
}

// Writes the caller's state into a frame below the arguments at args (the
// try record starts null) and makes it the executor's frame.
[[gnu::always_inline]] inline VMFrame* WriteFrame(VMExec* vm, uint8_t* args)
{
    auto* frame = reinterpret_cast<VMFrame*>(args - kFrameSize);
    uint8_t* const top = vm->StackTop();
    frame->marker = VM_FRAME_MARKER;
    frame->programCounter = vm->programCounter;
    frame->argumentCount = g_VMArgumentCount;
    frame->previousFrame = vm->frame ? int32_t(top - reinterpret_cast<uint8_t*>(vm->frame)) : -1;
    frame->localsBorrowed = vm->localsBorrowed;
    frame->callerArguments = int32_t(top - reinterpret_cast<uint8_t*>(g_VMArguments));
    frame->self = LoadApart(vm->self);
    frame->other = LoadApart(vm->other);
    frame->code = LoadApart(vm->code);
    frame->buffer = LoadApart(vm->buffer);
    frame->tryRecord = nullptr;
    frame->locals = LoadApart(vm->locals);
    vm->frame = frame;
    return frame;
}

// The callee's n arguments at args and its locals become current; the call
// depth counts the new frame.
[[gnu::always_inline]] inline void TakeArguments(VMExec* vm, CCode* code, uint8_t* args, int32_t n,
                                                 DVObjectBase* locals)
{
    vm->arguments = reinterpret_cast<RValue*>(args);
    vm->argumentCount = n;
    g_VMArguments = vm->arguments;
    g_VMArgumentCount = n;
    Array_OwnerStamp = uint64_t(reinterpret_cast<uintptr_t>(vm->self));
    if (code->flags & CODE_FLAG_NO_LOCALS) {
        vm->locals = nullptr;
        vm->localsBorrowed = 1;
    } else {
        TakeLocals(vm, locals, code);
    }
    ++vm->callDepth;
}

// Writes the caller's state into a frame below the n arguments at args and
// switches the executor to code. Answers the frame: the callee pushes below it.
[[gnu::always_inline]] inline uint8_t* PushFrame(VMExec* vm, CCode* code, uint8_t* args, int32_t n,
                                                 DVObjectBase* locals)
{
    VMFrame* frame = WriteFrame(vm, args);
    TakeArguments(vm, code, args, n, locals);
    EnterCode(vm, code);
    return reinterpret_cast<uint8_t*>(frame);
}

// The last resolution of each script index (by its low bits): the script,
// its code object and its bytecode buffer. An entry only says where to look:
// it counts while the table, the script and the code object still hold those
// very pointers, so its reads need not wait for one another.
struct ResolvedCall {
    const CScript* script;
    CCode* code;
    VMBuffer* buffer;
};
constexpr int32_t kResolvedCalls = 256;
thread_local ResolvedCall t_resolvedCalls[kResolvedCalls];

// The code object and bytecode buffer of the script at index, or false
// when the script or its bytecode is missing.
[[gnu::always_inline]] inline bool ResolveCall(int32_t index, CCode*& code, VMBuffer*& buffer)
{
    ResolvedCall& r = t_resolvedCalls[index & (kResolvedCalls - 1)];
    const CScript* live = Script_Get(index);
    if (live && live == r.script && r.script->code == r.code && r.code->bytecode == r.buffer) [[likely]] {
        code = r.code;
        buffer = r.buffer;
        return true;
    }
    code = live ? live->code : nullptr;
    buffer = code ? code->bytecode : nullptr;
    if (!buffer) return false;
    r = ResolvedCall{live, code, buffer};
    return true;
}

// call.i of a bytecode script as the fast loop makes it: the call's tests
// (the script exists and has bytecode, no constructor, no padding, no
// tracing, the arguments on the stack) plus a built handler list and an
// entry on an instruction. Anything else is left to the handler, which also
// reports what is wrong. pc, index and current are the loop's. Answers the
// callee's frame, or null when nothing was done.
[[gnu::always_inline]] inline uint8_t* CallInLoop(uint32_t word, uint8_t* sp, const uint8_t* operand, int32_t pc,
                                                  int32_t index, int32_t current, VMExec* vm, LoopCode& into)
{
    const int32_t argc = int32_t(word & 0xFFFFu);
    const int32_t id = VM_ReadI32(operand);
    if (!FunctionId_IsScript(id) || sp + 16 * argc > reinterpret_cast<const uint8_t*>(vm->frame) ||
        sp - vm->stackBase < VM_STACK_MARGIN || g_RunnerOptions.trace)
        return nullptr;
    CCode* code;
    VMBuffer* buffer;
    if (!ResolveCall(id - FUNCTION_ID_SCRIPT_BASE, code, buffer) || !buffer->handlers || code->IsConstructor() ||
        argc < code->arguments)
        return nullptr;
    const int32_t entry = code->entryOffset;
    if (uint32_t(entry) >= uint32_t(buffer->length) || (entry & 3) != 0 || buffer->offsetMap[entry >> 2] < 0)
        return nullptr;

    vm->programCounter = pc;
    vm->handlerIndex = index;
    vm->currentInstruction = current;
    VMFrame* frame = WriteFrame(vm, sp);
    TakeArguments(vm, code, sp, argc, nullptr);
    vm->code = code;
    vm->buffer = buffer;
    vm->codeBytes = buffer->code;
    vm->codeLength = buffer->length;
    vm->lineData = code->lineData;
    vm->source = code->source;
    vm->name = code->name;
    VMHandler* const handlers = buffer->handlers;
    int32_t* const offsetMap = buffer->offsetMap;
    const VMDecoded* const decoded = buffer->decoded;
    const uint8_t* const bytes = buffer->code;
    const int32_t length = buffer->length;
    const int32_t entryIndex = offsetMap[entry >> 2];
    vm->handlers = handlers;
    vm->offsetMap = offsetMap;
    vm->decoded = decoded;
    // The program counter and handler index stay in the loop's registers
    // until it stores them before anything reads them.
    into = LoopCode{bytes, length, handlers, decoded, entry, entryIndex};
    return reinterpret_cast<uint8_t*>(frame);
}

[[noreturn]] void StackCorrupt(const VMExec* vm)
{
    std::fprintf(stderr, "Interpreter stack corrupt in %s\n", vm->name ? vm->name : "<unknown>");
    std::abort();
}

// Frees a frame's try records, innermost first.
void FreeTryRecords(VMFrame* frame)
{
    for (VMTryRecord* r = frame->tryRecord; r;) {
        VMTryRecord* previous = r->previous;
        MM_FREE(r);
        r = previous;
    }
    frame->tryRecord = nullptr;
}

// Leaves the innermost frame: the caller's state back, the callee's locals,
// try records and arguments released. Answers the caller's stack above the
// callee's arguments.
[[gnu::always_inline]] inline uint8_t* PopFrame(VMExec* vm, LoopCode* into = nullptr)
{
    VMFrame* frame = vm->frame;
    if (!frame || frame->marker != VM_FRAME_MARKER) StackCorrupt(vm);
    --vm->callDepth;
    const int32_t calleeCount = vm->argumentCount;
    RValue* calleeArgs = vm->arguments;
    if (!vm->localsBorrowed) VM_ReleaseLocals(vm->locals);
    vm->locals = LoadApart(frame->locals);
    vm->localsBorrowed = frame->localsBorrowed;
    vm->self = LoadApart(frame->self);
    vm->other = LoadApart(frame->other);
    CCode* const code = LoadApart(frame->code);
    vm->code = code;
    VMBuffer* const buffer = LoadApart(frame->buffer);
    vm->buffer = buffer;
    vm->lineData = code->lineData;
    vm->source = code->source;
    vm->name = code->name;
    const uint8_t* const bytes = buffer->code;
    const int32_t length = buffer->length;
    vm->codeBytes = bytes;
    vm->codeLength = length;
    vm->frame = frame->previousFrame < 0 ? nullptr : reinterpret_cast<VMFrame*>(vm->StackTop() - frame->previousFrame);
    if (!buffer->handlers) buffer->BuildHandlerTable();
    VMHandler* const handlers = buffer->handlers;
    int32_t* const offsetMap = buffer->offsetMap;
    const VMDecoded* const decoded = buffer->decoded;
    vm->handlers = handlers;
    vm->offsetMap = offsetMap;
    vm->decoded = decoded;
    const int32_t pc = frame->programCounter;
    const int32_t index = offsetMap[uint32_t(pc) >> 2];
    if (into) {
        // The loop keeps them in registers and stores them before anything reads them.
        *into = LoopCode{bytes, length, handlers, decoded, pc, index};
    } else {
        vm->programCounter = pc;
        vm->handlerIndex = index;
    }
    FreeTryRecords(frame);
    for (int32_t i = 0; i < calleeCount; ++i) {
        RValue_FreeIfOwned(&calleeArgs[i]);
        RValue_InitUndefined(&calleeArgs[i]);
    }
    g_VMArguments = reinterpret_cast<RValue*>(vm->StackTop() - frame->callerArguments);
    g_VMArgumentCount = frame->argumentCount;
    vm->arguments = g_VMArguments;
    vm->argumentCount = frame->argumentCount;
    Array_OwnerStamp = uint64_t(reinterpret_cast<uintptr_t>(vm->self));
    return reinterpret_cast<uint8_t*>(frame) + kFrameSize + 16 * calleeCount;
}

// ret below the top level: the size bytes on top go to the slot of the
// callee's deepest argument, which becomes the caller's top.
[[gnu::always_inline]] inline uint8_t* ReturnValue(uint8_t* sp, VMExec* vm, int32_t size, LoopCode* into = nullptr)
{
    uint8_t saved[16];
    std::memcpy(saved, sp, size_t(size));
    const int32_t count = vm->argumentCount;
    uint8_t* frame = reinterpret_cast<uint8_t*>(vm->frame);
    PopFrame(vm, into);
    uint8_t* slot = frame + kFrameSize + 16 * count - 16;
    std::memcpy(slot, saved, size_t(size));
    return slot;
}

void ReleaseStackBlock(uint8_t* block) { MemoryManager::FreeStackPage(block); }

// Runs nested through native calls (scripts run by builtins, callbacks) use
// the native stack: too little of it left for another run and its error.
bool NativeStackExhausted()
{
    const int64_t left = Thread_NativeStackLeft();
    if (left < 0) return false;
    const int64_t reserve = std::min(VM_NATIVE_STACK_RESERVE, Thread_NativeStackSize() / 4);
    return left < reserve;
}

uint8_t* ResumeAfterUnwind(VMExec* vm, bool restoreWriteContext)
{
    uint8_t* sp = vm->StackTop() - g_VMUnwind.resumePosition - 16;
    std::memcpy(sp, &g_VMPendingException, 16);
    RValue_AddRefPayload(reinterpret_cast<RValue*>(sp), &g_VMPendingException);
    g_VMUnwind.unwinding = false;
    g_VMUnwind.target = nullptr;
    g_VMArgumentCount = g_VMUnwind.argumentCount;
    g_VMArguments = g_VMUnwind.arguments;
    if (restoreWriteContext) GC_RestoreWriteContextDepth(g_VMUnwind.writeContextDepth);
    return sp;
}

// A function that runs off the end of its code returns a real 0.
uint8_t* ReturnOffTheEnd(uint8_t* sp, VMExec* vm)
{
    sp = VM_ReturnFromCall(sp, vm) - 16;
    RValue_InitReal(reinterpret_cast<RValue*>(sp), 0.0);
    return sp;
}

// A script exception that reached a run loop goes into the interpreter's try
// records when one is active, else on out of VM_Exec. Answers whether this
// executor resumes.
bool CatchIntoRun(const DVKRSException& e, VMExec* vm)
{
    if (!VM_HasActiveTryBlock()) throw;
    Exception_ThrowIntoInterpreter(e.GetThrownValue());
    return g_VMUnwind.target == vm;
}

// b, bt and bf (with the condition wanted, or always) taken here unless the
// branch is due to drain the message queue, the stack lacks the condition or
// the target is not an instruction: then the handler does it all. Answers
// whether the branch ran.
[[gnu::always_inline]] inline bool RunBranch(int wanted, uint32_t word, int32_t current, uint8_t*& sp, int32_t& pc,
                                             int32_t& index, const VMExec* vm)
{
    constexpr int kAlways = -1;
    if (((g_VMBranchCount + 1) & (VM_BRANCHES_PER_DRAIN - 1)) == 0) return false;
    bool take = true;
    if (wanted != kAlways) {
        if (sp + 4 > reinterpret_cast<const uint8_t*>(vm->frame)) return false;
        take = int(VM_ReadI32(sp) != 0) == wanted;
    }
    if (take) {
        const int32_t target = current + Instr::BranchWords(word) * 4;
        if (uint32_t(target) >= uint32_t(vm->codeLength) || (target & 3) != 0 || vm->offsetMap[target / 4] < 0)
            return false;
        pc = target;
        index = vm->offsetMap[target / 4];
    }
    ++g_VMBranchCount;
    if (wanted != kAlways) sp += 4;
    return true;
}

// The forms the fast loop runs without a handler call, when the list holds
// the usual handler for them: numbers in locals, globals, arguments and
// members of self or other, number constants, conv.i.v, the number forms of
// add, sub, mul, div and set, and branches. Answers false when the handler
// must run (it then does all of the instruction).
[[gnu::always_inline]] inline bool RunInline(VMHandler handler, uint32_t word, const uint8_t* operand, int32_t current,
                                             uint8_t*& sp, int32_t& pc, int32_t& index, VMExec* vm)
{
    uint8_t* done = nullptr;
    switch (Instr::Opcode(word)) {
    case OP_PUSH:
        if (handler == DoPush)
            done = Instr::Type1(word) == BT_VARIABLE ? VM_TryPushVariable(word, sp, operand, vm)
                                                     : VM_TryPushConstant(word, sp, operand);
        break;
    case OP_PUSH_LOCAL:
        if (handler == DoPushLocal) done = VM_TryPushLocal(sp, operand, vm);
        break;
    case OP_PUSH_GLOBAL:
        if (handler == DoPushGlobal) done = VM_TryPushGlobal(sp, operand);
        break;
    case OP_PUSH_IMMEDIATE:
        if (handler == DoPushImmediate) done = VM_PushI32(sp, Instr::Value16(word));
        break;
    case OP_POP:
        if (handler == DoPopLocal)
            done = VM_TryPopLocal(sp, operand, vm);
        else if (handler == DoPop)
            done = VM_TryPopMember(word, sp, operand, vm);
        break;
    case OP_ADD:
        if (handler == DoAdd) done = VM_TryAdd(word, sp, vm);
        break;
    case OP_SUB:
        if (handler == DoSub) done = VM_TrySub(word, sp, vm);
        break;
    case OP_MUL:
        if (handler == DoMul) done = VM_TryMul(word, sp, vm);
        break;
    case OP_DIV:
        if (handler == DoDiv) done = VM_TryDiv(word, sp, vm);
        break;
    case OP_CONV:
        if (handler == DoConvIntToValue) done = VM_TryConvIntToValue(sp, vm);
        break;
    case OP_SET:
        if (handler == DoSet) done = VM_TrySet(word, sp, vm);
        break;
    case OP_BRANCH: return handler == DoBranch && RunBranch(-1, word, current, sp, pc, index, vm);
    case OP_BRANCH_TRUE: return handler == DoBranchTrue && RunBranch(1, word, current, sp, pc, index, vm);
    case OP_BRANCH_FALSE: return handler == DoBranchFalse && RunBranch(0, word, current, sp, pc, index, vm);
    default: break;
    }
    if (!done) return false;
    sp = done;
    return true;
}

// The frame switches the fast loop makes without a handler call: call.i of a
// bytecode script by id with at least its declared arguments, and ret.v below
// the top level. Anything the handler would treat otherwise (a missing script,
// no bytecode, a constructor, padding, tracing, a stack to grow, a short
// stack) is left to it. The executor's fields must be current. Answers the
// new stack pointer, or null when the handler must run.
[[gnu::always_inline]] inline uint8_t* RunSwitch(VMHandler handler, uint32_t word, uint8_t* sp, const uint8_t* operand,
                                                 VMExec* vm)
{
    const auto* frame = reinterpret_cast<const uint8_t*>(vm->frame);
    if (handler == DoCallScriptDirect) {
        const int32_t argc = int32_t(word & 0xFFFFu);
        const int32_t id = VM_ReadI32(operand);
        if (sp + 16 * argc > frame || !FunctionId_IsScript(id) || g_RunnerOptions.trace ||
            sp - vm->stackBase < VM_STACK_MARGIN)
            return nullptr;
        const CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT_BASE);
        CCode* code = script ? script->code : nullptr;
        if (!code || !code->bytecode || code->IsConstructor() || argc < code->arguments) return nullptr;
        return PushFrame(vm, code, sp, argc, nullptr);
    }
    if (handler == DoRet) {
        if (vm->callDepth <= 0 || Instr::Types(word) != BT_VARIABLE || sp + 16 > frame) return nullptr;
        return ReturnValue(sp, vm, 16);
    }
    return nullptr;
}

// ---- Fused sequences ----------------------------------------------------------------------
// A fused form runs a whole decoded sequence at once when the single forms
// would each have run inline: it makes every test they make first and
// changes nothing unless all pass; otherwise the first instruction runs by
// its own form and the rest follow one by one. The stack stays far enough
// from the stack base that none of the single forms would have grown it.
//
// The tests that depend only on the code and on what stays put while no
// handler runs (the words and operands, which slots the variables live in)
// are made once per epoch through the form's plan; the kinds, the stack, the
// branch drain and the rollback state are tested on every run.

constexpr int32_t kFusedStackDip = 48;

// Epochs of the fast loop, both counted from one counter (never 0, so a
// fresh plan is stale). A slot epoch ends whenever a handler runs, a frame
// switches or the stack moves; a code epoch only when a handler runs, since
// the fast loop's own frame switches write no code.
uint64_t s_planEpoch = 0;
struct PlanEpochs {
    uint64_t code;
    uint64_t slots;
};

// Finds the slot a plan's source k reads, as the single push.l or push.v
// would find it; an argument's number goes to the plan instead (its slot is
// taken afresh on every run). False when the source cannot be read.
bool PlanResolveSource(VMFusedPlan& p, int k, VMExec* vm)
{
    const int32_t slot = p.slot[k];
    RValue* found = nullptr;
    p.argument[k] = -1;
    switch (p.instance[k]) {
    case 0: found = vm->locals ? VM_OwnSlot(vm->locals, slot) : nullptr; break;
    case INSTANCE_SELF: found = VM_OwnMemberSlot(vm->self, slot); break;
    case INSTANCE_OTHER: found = VM_OwnMemberSlot(vm->other, slot); break;
    case INSTANCE_LOCAL: found = VM_UsableLocals(vm) ? VM_OwnSlot(vm->locals, slot) : nullptr; break;
    case INSTANCE_ARGUMENT: {
        const int32_t n = slot - VM_ArgumentSlot() - 1;
        p.argument[k] = n;
        return n >= 0;
    }
    default: break;
    }
    p.source[k] = found;
    return found != nullptr;
}

// The plan's sources as this run reads them (an argument past the argument
// count: the single form declines); false when one cannot be read.
[[gnu::always_inline]] inline bool PlanSourcesNow(const VMFusedPlan& p, int count, const RValue** x, const RValue** y)
{
    *x = p.source[0];
    *y = p.source[1];
    if (!p.readsArguments) [[likely]]
        return true;
    for (int k = 0; k < count; ++k) {
        const int32_t n = p.argument[k];
        if (n < 0) continue;
        if (n >= g_VMArgumentCount) return false;
        (k == 0 ? *x : *y) = &g_VMArguments[n];
    }
    return true;
}

// The local a plan's pop.v.v overwrites, as the fast pop to a local would find it.
RValue* PlanTargetSlot(const VMFusedPlan& p, VMExec* vm)
{
    return VM_UsableLocals(vm) ? VM_OwnSlot(vm->locals, p.slot[2]) : nullptr;
}

// The object a member form's push.l leaves for its stacktop access.
RValue* PlanObjectSlot(int32_t slot, VMExec* vm, DVObjectBase** object)
{
    RValue* v = vm->locals ? VM_OwnSlot(vm->locals, slot) : nullptr;
    if (!v || v->kind != VALUE_OBJECT || !v->obj) return nullptr;
    *object = v->obj;
    return v;
}

// Makes the plan good for this epoch: the code still holds the sequence as
// decoded, and every variable it names resolves. False leaves it stale.
[[gnu::noinline]] bool RenewPlan(VMFusedPlan& p, const uint8_t* code, int32_t first, VMExec* vm, PlanEpochs epoch)
{
    if (p.codeEpoch != epoch.code) {
        if (std::memcmp(code + first, p.bytes, size_t(p.size)) != 0) return false;
        p.codeEpoch = epoch.code;
    }
    switch (p.form) {
    case VM_FORM_FUSED_COMPARE_BRANCH:
    case VM_FORM_FUSED_CONSTANT_PUSH:
        if (!PlanResolveSource(p, 0, vm)) return false;
        break;
    case VM_FORM_FUSED_CONSTANT_TO_LOCAL:
    case VM_FORM_FUSED_STEP_LOOP:
        if (!PlanResolveSource(p, 0, vm) || !(p.target = PlanTargetSlot(p, vm))) return false;
        break;
    case VM_FORM_FUSED_VARIABLE_TO_LOCAL:
        if (!PlanResolveSource(p, 0, vm) || !PlanResolveSource(p, 1, vm) || !(p.target = PlanTargetSlot(p, vm)))
            return false;
        break;
    case VM_FORM_FUSED_MEMBER_VARIABLE:
        if (!PlanResolveSource(p, 0, vm)) return false;
        [[fallthrough]];
    case VM_FORM_FUSED_MEMBER_CONSTANT:
        if (!(p.object[0] = PlanObjectSlot(p.objectSlot[0], vm, &p.from)) ||
            !(p.object[1] = PlanObjectSlot(p.objectSlot[1], vm, &p.to)) ||
            !(p.member = VM_OwnMemberSlot(p.from, p.slot[1])) || !(p.target = VM_OwnMemberSlot(p.to, p.slot[2])))
            return false;
        p.mainThread = Thread_IsMain() || !Thread_HasMain();
        break;
    case VM_FORM_FUSED_MEMBER_MEMBER:
        if (!(p.object[0] = PlanObjectSlot(p.objectSlot[0], vm, &p.from)) ||
            !(p.otherObject = PlanObjectSlot(p.otherObjectSlot, vm, &p.other)) ||
            !(p.object[1] = PlanObjectSlot(p.objectSlot[1], vm, &p.to)) ||
            !(p.member = VM_OwnMemberSlot(p.from, p.slot[1])) ||
            !(p.source[0] = VM_OwnMemberSlot(p.other, p.slot[0])) || !(p.target = VM_OwnMemberSlot(p.to, p.slot[2])))
            return false;
        p.mainThread = vm->mainThread;
        break;
    case VM_FORM_FUSED_MEMBER_COMPARE_BRANCH:
        if (!(p.object[0] = PlanObjectSlot(p.objectSlot[0], vm, &p.from)) ||
            !(p.member = VM_OwnMemberSlot(p.from, p.slot[1])))
            return false;
        p.mainThread = vm->mainThread;
        break;
    default: return false;
    }
    p.epoch = p.epochKind == 0 ? epoch.code : epoch.slots;
    return true;
}

[[gnu::always_inline]] inline bool PlanHolds(VMFusedPlan& p, const uint8_t* code, int32_t first, VMExec* vm,
                                             PlanEpochs epoch)
{
    return p.epoch == (p.epochKind == 0 ? epoch.code : epoch.slots) || RenewPlan(p, code, first, vm, epoch);
}

// The branch drain falls due on the next branch.
[[gnu::always_inline]] inline bool DrainDue(uint32_t branches)
{
    return ((branches + 1) & (VM_BRANCHES_PER_DRAIN - 1)) == 0;
}

// The collector barrier of a push.l copying an object value, or nothing when
// the barrier would do nothing: the collector off, or no write context on
// the main thread (mainThread as the plan found it).
[[gnu::always_inline]] inline void PushObjectBarrier(uint8_t* at, const RValue* v, bool mainThread)
{
    if (!g_GCOn || (!GC_GetWriteContext() && mainThread)) return;
    RValue_CopyConstruct(VM_Top(at), v);
}

// Where the fast loop stands: the stack pointer, the program counter and
// handler index of the next instruction, the current instruction, and the
// branch counter while plans run (nothing they call reads it).
struct PlanState {
    uint8_t* sp;
    int32_t pc;
    int32_t index;
    int32_t current;
    uint32_t branches; // the branch counter, written back when the plans stop
};

template <uint8_t Op> [[gnu::always_inline]] inline double PlanOperate(double x, double y)
{
    if constexpr (Op == VM_FORM_ADD)
        return x + y;
    else if constexpr (Op == VM_FORM_SUB)
        return x - y;
    else if constexpr (Op == VM_FORM_MUL)
        return x * y;
    else
        return x / y;
}

// The stack lies within the frame, far enough above the growth mark that no
// single form of a sequence would grow it.
[[gnu::always_inline]] inline bool PlanStackRoom(const uint8_t* sp, const VMExec* vm, const uint8_t* low)
{
    return sp <= reinterpret_cast<const uint8_t*>(vm->frame) && sp - kFusedStackDip >= low;
}

// Runs one fused form through its plan (already found good for this epoch)
// when every test of the single forms holds: moves s past it and answers the
// plan that may follow (-1: none), or -2 when it declines (s unchanged).
// The stack must have room (PlanStackRoom).
[[gnu::always_inline]] inline int32_t RunPlan(VMFusedPlan& p, PlanState& s, const uint8_t* low)
{
    constexpr int32_t declined = -2;
    const RValue* x;
    const RValue* y;
    switch (p.run) {
    case VM_PLAN_COMPARE_BRANCH: {
        if (DrainDue(s.branches) || !PlanSourcesNow(p, 1, &x, &y) || x->kind != VALUE_REAL) return declined;
        const bool take = VM_DifferenceHolds(p.comparison, x->real - p.constant) == p.branchTrue;
        if (take && p.branch < 0) return declined;
        if (p.pushVariable) {
            g_VariableNotFound = false;
            g_ArrayIndexError.raised = false;
        }
        ++s.branches;
        s.current = p.last;
        if (take) {
            // Taken, the test leaves the loop (or a recursion its base case): nothing chains.
            s.pc = p.branch;
            s.index = p.branchIndex;
            return -1;
        }
        s.pc = p.after;
        s.index += 4;
        return p.nextPlan;
    }
#define KELVRIN_PLAN_OPS(base, body)                                                                                   \
    case base: body(VM_FORM_ADD);                                                                                      \
    case base + 1: body(VM_FORM_SUB);                                                                                  \
    case base + 2: body(VM_FORM_MUL);                                                                                  \
    case base + 3: body(VM_FORM_DIV);
    // i = i op k (and for the step loop, a b back to the loop's head).
#define KELVRIN_PLAN_TO_LOCAL(op, loops)                                                                               \
    {                                                                                                                  \
        RValue* target = p.target;                                                                                     \
        if (!PlanSourcesNow(p, 1, &x, &y) || x->kind != VALUE_REAL ||                                                  \
            (target != x && !VM_IsPlainKind(target->kind)) || (loops && DrainDue(s.branches)))                         \
            return declined;                                                                                           \
        const double r = PlanOperate<op>(x->real, p.constant);                                                         \
        if (p.pushVariable) g_VariableNotFound = false;                                                                \
        g_ArrayIndexError.raised = false;                                                                              \
        RValue_InitReal(target, r);                                                                                    \
        s.current = p.last;                                                                                            \
        if (loops) {                                                                                                   \
            ++s.branches;                                                                                              \
            s.pc = p.branch;                                                                                           \
            s.index = p.branchIndex;                                                                                   \
            return p.branchPlan;                                                                                       \
        }                                                                                                              \
        s.pc = p.after;                                                                                                \
        s.index += 4;                                                                                                  \
        return p.nextPlan;                                                                                             \
    }
#define KELVRIN_PLAN_CONSTANT_TO_LOCAL(op) KELVRIN_PLAN_TO_LOCAL(op, false)
#define KELVRIN_PLAN_STEP_LOOP(op) KELVRIN_PLAN_TO_LOCAL(op, true)
        KELVRIN_PLAN_OPS(VM_PLAN_CONSTANT_TO_LOCAL, KELVRIN_PLAN_CONSTANT_TO_LOCAL)
        KELVRIN_PLAN_OPS(VM_PLAN_STEP_LOOP, KELVRIN_PLAN_STEP_LOOP)
        // local = number op number
#define KELVRIN_PLAN_VARIABLE_TO_LOCAL(op)                                                                             \
    {                                                                                                                  \
        RValue* target = p.target;                                                                                     \
        if (!PlanSourcesNow(p, 2, &x, &y) || x->kind != VALUE_REAL || y->kind != VALUE_REAL ||                         \
            (target != x && !VM_IsPlainKind(target->kind)))                                                            \
            return declined;                                                                                           \
        const double r = PlanOperate<op>(x->real, y->real);                                                            \
        if (p.pushVariable) g_VariableNotFound = false;                                                                \
        g_ArrayIndexError.raised = false;                                                                              \
        RValue_InitReal(target, r);                                                                                    \
        s.current = p.last;                                                                                            \
        s.pc = p.after;                                                                                                \
        s.index += 4;                                                                                                  \
        return p.nextPlan;                                                                                             \
    }
        KELVRIN_PLAN_OPS(VM_PLAN_VARIABLE_TO_LOCAL, KELVRIN_PLAN_VARIABLE_TO_LOCAL)
        // push number op k
#define KELVRIN_PLAN_CONSTANT_PUSH(op)                                                                                 \
    {                                                                                                                  \
        if (!PlanSourcesNow(p, 1, &x, &y) || x->kind != VALUE_REAL) return declined;                                   \
        const double r = PlanOperate<op>(x->real, p.constant);                                                         \
        if (p.pushVariable) {                                                                                          \
            g_VariableNotFound = false;                                                                                \
            g_ArrayIndexError.raised = false;                                                                          \
        }                                                                                                              \
        s.sp -= 16;                                                                                                    \
        RValue_InitReal(VM_Top(s.sp), r);                                                                              \
        s.current = p.last;                                                                                            \
        s.pc = p.after;                                                                                                \
        s.index += 3;                                                                                                  \
        /* The next form must find room again. */                                                                      \
        return s.sp - kFusedStackDip >= low ? p.nextPlan : -1;                                                         \
    }
        KELVRIN_PLAN_OPS(VM_PLAN_CONSTANT_PUSH, KELVRIN_PLAN_CONSTANT_PUSH)
        // s.m = s.m op k (or op a number) with s a local holding a struct or instance:
        // push.l s, push.v stacktop m, push int or number, op, push.l t, pop.v.v stacktop n.
#define KELVRIN_PLAN_MEMBER(op, isConstant)                                                                            \
    {                                                                                                                  \
        const RValue* from = p.object[0];                                                                              \
        const RValue* to = p.object[1];                                                                                \
        const RValue* member = p.member;                                                                               \
        RValue* slot = p.target;                                                                                       \
        if (from->kind != VALUE_OBJECT || from->obj != p.from || to->kind != VALUE_OBJECT || to->obj != p.to ||        \
            member->kind != VALUE_REAL || !VM_IsPlainKind(slot->kind) ||                                               \
            (p.to->kind == OBJECT_KIND_INSTANCE && g_RollbackState.running))                                           \
            return declined;                                                                                           \
        double operand = p.constant;                                                                                   \
        if (!isConstant) {                                                                                             \
            if (!PlanSourcesNow(p, 1, &x, &y) || x->kind != VALUE_REAL) return declined;                               \
            operand = x->real;                                                                                         \
        }                                                                                                              \
        const double r = PlanOperate<op>(member->real, operand);                                                       \
        PushObjectBarrier(s.sp - 16, from, p.mainThread);                                                              \
        PushObjectBarrier(s.sp - 32, to, p.mainThread);                                                                \
        g_VariableNotFound = false;                                                                                    \
        g_ArrayIndexError.raised = false;                                                                              \
        RValue_InitReal(slot, r);                                                                                      \
        s.current = p.last;                                                                                            \
        s.pc = p.after;                                                                                                \
        s.index += 6;                                                                                                  \
        return p.nextPlan;                                                                                             \
    }
#define KELVRIN_PLAN_MEMBER_CONSTANT(op) KELVRIN_PLAN_MEMBER(op, true)
#define KELVRIN_PLAN_MEMBER_VARIABLE(op) KELVRIN_PLAN_MEMBER(op, false)
        KELVRIN_PLAN_OPS(VM_PLAN_MEMBER_CONSTANT, KELVRIN_PLAN_MEMBER_CONSTANT)
        KELVRIN_PLAN_OPS(VM_PLAN_MEMBER_VARIABLE, KELVRIN_PLAN_MEMBER_VARIABLE)
        // u.k = s.m op t.n with s, t and u locals holding structs or instances.
#define KELVRIN_PLAN_MEMBER_MEMBER(op)                                                                                 \
    {                                                                                                                  \
        const RValue* from = p.object[0];                                                                              \
        const RValue* second = p.otherObject;                                                                          \
        const RValue* to = p.object[1];                                                                                \
        const RValue* member = p.member;                                                                               \
        const RValue* operand = p.source[0];                                                                           \
        RValue* slot = p.target;                                                                                       \
        if (from->kind != VALUE_OBJECT || from->obj != p.from || second->kind != VALUE_OBJECT ||                       \
            second->obj != p.other || to->kind != VALUE_OBJECT || to->obj != p.to || member->kind != VALUE_REAL ||     \
            operand->kind != VALUE_REAL || !VM_IsPlainKind(slot->kind) ||                                              \
            (p.to->kind == OBJECT_KIND_INSTANCE && g_RollbackState.running))                                           \
            return declined;                                                                                           \
        const double r = PlanOperate<op>(member->real, operand->real);                                                 \
        PushObjectBarrier(s.sp - 16, from, p.mainThread);                                                              \
        PushObjectBarrier(s.sp - 32, second, p.mainThread);                                                            \
        PushObjectBarrier(s.sp - 32, to, p.mainThread);                                                                \
        g_VariableNotFound = false;                                                                                    \
        g_ArrayIndexError.raised = false;                                                                              \
        RValue_InitReal(slot, r);                                                                                      \
        s.current = p.last;                                                                                            \
        s.pc = p.after;                                                                                                \
        s.index += 7;                                                                                                  \
        return p.nextPlan;                                                                                             \
    }
        KELVRIN_PLAN_OPS(VM_PLAN_MEMBER_MEMBER, KELVRIN_PLAN_MEMBER_MEMBER)
#undef KELVRIN_PLAN_MEMBER_MEMBER
    // if (s.m cmp k) with s a local holding a struct or instance. Taken, the
    // branch skips an if's body: the plan there may follow.
    case VM_PLAN_MEMBER_COMPARE_BRANCH: {
        const RValue* from = p.object[0];
        const RValue* member = p.member;
        if (DrainDue(s.branches) || from->kind != VALUE_OBJECT || from->obj != p.from || member->kind != VALUE_REAL)
            return declined;
        const bool take = VM_DifferenceHolds(p.comparison, member->real - p.constant) == p.branchTrue;
        if (take && p.branch < 0) return declined;
        PushObjectBarrier(s.sp - 16, from, p.mainThread);
        g_VariableNotFound = false;
        g_ArrayIndexError.raised = false;
        ++s.branches;
        s.current = p.last;
        if (take) {
            s.pc = p.branch;
            s.index = p.branchIndex;
            return p.branchPlan;
        }
        s.pc = p.after;
        s.index += 5;
        return p.nextPlan;
    }
#undef KELVRIN_PLAN_OPS
#undef KELVRIN_PLAN_TO_LOCAL
#undef KELVRIN_PLAN_CONSTANT_TO_LOCAL
#undef KELVRIN_PLAN_STEP_LOOP
#undef KELVRIN_PLAN_VARIABLE_TO_LOCAL
#undef KELVRIN_PLAN_CONSTANT_PUSH
#undef KELVRIN_PLAN_MEMBER
#undef KELVRIN_PLAN_MEMBER_CONSTANT
#undef KELVRIN_PLAN_MEMBER_VARIABLE
    default: return declined;
    }
}

// RunPlan for a plan whose step lies in [first, first + width).
template <int First, int Width>
[[gnu::always_inline]] inline int32_t RunPlanIn(VMFusedPlan& p, PlanState& s, const uint8_t* low)
{
    if (p.run < First || p.run >= First + Width) __builtin_unreachable();
    return RunPlan(p, s, low);
}

// ---- Counted loops ----
// A loop test whose fall-through is one to-local form and a step loop back to
// the test runs whole iterations here with the loop variable and the body's
// local kept in registers. Nothing can look at them in between: no handler
// runs, no frame switches and no branch drain falls due (the run stops
// before the branch that would take it), so the values and kinds, the lookup
// flags, the branch counter and the position written back afterwards are
// those the single steps leave after the same iterations. The run also
// stops before the iteration whose test leaves the loop; the plans take it.

// Where a body operand comes from: the loop variable, the body's local, or
// a value no step of the loop writes.
enum LoopOperand : uint8_t { kLoopVariable, kLoopLocal, kLoopFixed };

[[gnu::always_inline]] inline double LoopOperandValue(LoopOperand from, double i, double t, double fixed)
{
    return from == kLoopVariable ? i : from == kLoopLocal ? t : fixed;
}

// Runs at most limit iterations from (i, t); answers how many ran.
template <uint8_t BodyOp, uint8_t StepOp>
int64_t RunLoopIterations(double& iRef, double& tRef, int64_t limit, uint32_t comparison, bool exitWhen, double bound,
                          LoopOperand xFrom, LoopOperand yFrom, double x, double y, double step)
{
    double i = iRef, t = tRef;
    int64_t ran = 0;
    for (; ran < limit; ++ran) {
        if (VM_DifferenceHolds(comparison, i - bound) == exitWhen) break;
        t = PlanOperate<BodyOp>(LoopOperandValue(xFrom, i, t, x), LoopOperandValue(yFrom, i, t, y));
        i = PlanOperate<StepOp>(i, step);
    }
    iRef = i;
    tRef = t;
    return ran;
}

using LoopIterationsRun = int64_t (*)(double&, double&, int64_t, uint32_t, bool, double, LoopOperand, LoopOperand,
                                      double, double, double);

#define KELVRIN_LOOP_STEPS(body)                                                                                       \
    {                                                                                                                  \
        RunLoopIterations<body, VM_FORM_ADD>, RunLoopIterations<body, VM_FORM_SUB>,                                    \
            RunLoopIterations<body, VM_FORM_MUL>, RunLoopIterations<body, VM_FORM_DIV>                                 \
    }
constexpr LoopIterationsRun kLoopIterations[4][4] = {KELVRIN_LOOP_STEPS(VM_FORM_ADD), KELVRIN_LOOP_STEPS(VM_FORM_SUB),
                                                     KELVRIN_LOOP_STEPS(VM_FORM_MUL), KELVRIN_LOOP_STEPS(VM_FORM_DIV)};
#undef KELVRIN_LOOP_STEPS

// Where a body source reads from, or false when it is not a real.
[[gnu::always_inline]] inline bool LoopOperandOf(const RValue* v, const RValue* variable, const RValue* local,
                                                 LoopOperand* from, double* fixed)
{
    if (v->kind != VALUE_REAL) return false;
    *from = v == variable ? kLoopVariable : v == local ? kLoopLocal : kLoopFixed;
    *fixed = v->real;
    return true;
}

// Runs whole iterations of the counted loop headed by plan q (the test, at
// s.pc) when every test the plans would make holds for all of them. Answers
// whether any ran; out then stands at the test again. Nothing changes otherwise.
[[gnu::noinline]] bool RunLoop(PlanState s, PlanState* out, int32_t q, VMExec* vm, const uint8_t* code,
                               VMFusedPlan* plans, PlanEpochs epoch)
{
    VMFusedPlan& test = plans[q];
    VMFusedPlan* body = test.loopStep != test.nextPlan ? &plans[test.nextPlan] : nullptr;
    VMFusedPlan& step = plans[test.loopStep];
    if (!PlanHolds(test, code, s.pc, vm, epoch) || (body && !PlanHolds(*body, code, test.after, vm, epoch)) ||
        !PlanHolds(step, code, body ? body->after : test.after, vm, epoch) || test.readsArguments ||
        (body && body->readsArguments) || step.readsArguments)
        return false;
    RValue* variable = step.target;
    if (test.source[0] != variable || step.source[0] != variable || variable->kind != VALUE_REAL ||
        step.op < VM_FORM_ADD || step.op > VM_FORM_DIV)
        return false;
    // Without a body the iterations carry a dummy total that is never stored.
    RValue* local = nullptr;
    uint8_t bodyOp = VM_FORM_ADD;
    LoopOperand xFrom = kLoopLocal, yFrom = kLoopFixed;
    double x = 0, y = 0;
    if (body) {
        local = body->target;
        bodyOp = body->op;
        y = body->constant;
        if (local == variable || local->kind != VALUE_REAL || bodyOp < VM_FORM_ADD || bodyOp > VM_FORM_DIV ||
            !LoopOperandOf(body->source[0], variable, local, &xFrom, &x))
            return false;
        if (body->form == VM_FORM_FUSED_VARIABLE_TO_LOCAL &&
            !LoopOperandOf(body->source[1], variable, local, &yFrom, &y))
            return false;
    }
    // Each iteration takes two branches (the test's and the step's); run only
    // as many as end before the branch on which the drain falls due.
    const uint32_t untilDrain = VM_BRANCHES_PER_DRAIN - (s.branches & (VM_BRANCHES_PER_DRAIN - 1));
    const int64_t limit = int64_t((untilDrain - 1) / 2);
    if (limit <= 0) return false;
    double i = variable->real, t = local ? local->real : 0;
    const int64_t ran = kLoopIterations[bodyOp - VM_FORM_ADD][step.op - VM_FORM_ADD](
        i, t, limit, test.comparison, test.branchTrue, test.constant, xFrom, yFrom, x, y, step.constant);
    if (ran == 0) return false;
    if (test.pushVariable || (body && body->pushVariable) || step.pushVariable) g_VariableNotFound = false;
    g_ArrayIndexError.raised = false;
    if (local) RValue_InitReal(local, t);
    RValue_InitReal(variable, i);
    s.branches += uint32_t(2 * ran);
    s.current = step.last;
    s.pc = step.branch;
    s.index = step.branchIndex;
    *out = s;
    return true;
}

// Runs the fused forms that follow one another from plan first (the form at
// s.pc, index s.index) for as long as each one's plan and tests hold.
// Answers how many ran; 0 means the first declined and nothing changed.
// Stops before anything that is not a fused form, with s at it.
[[gnu::noinline]] int32_t RunPlans(PlanState& s, int32_t first, VMExec* vm, const uint8_t* code, VMFusedPlan* plans,
                                   const uint8_t* low, PlanEpochs epoch)
{
    PlanState at = s;
    if (!PlanStackRoom(at.sp, vm, low)) return 0;
    int32_t ran = 0;
    for (int32_t q = first; q >= 0; ++ran) {
        VMFusedPlan& p = plans[q];
        // (The loop's state goes through a copy so that at stays in registers.)
        if (p.loopStep >= 0) [[unlikely]] {
            PlanState looped;
            if (RunLoop(at, &looped, q, vm, code, plans, epoch)) at = looped;
        }
        if (!PlanHolds(p, code, at.pc, vm, epoch)) break;
        const int32_t next = RunPlan(p, at, low);
        if (next == -2) break;
        q = next;
    }
    s = at;
    return ran;
}

// The debug loop: every word through the opcode table, the executor's fields
// kept current around each instruction. Answers the stack pointer when the
// run ends or another executor is the unwinding's target.
uint8_t* RunDebug(VMExec* vm, uint8_t* sp)
{
    for (;;) {
        try {
            for (;;) {
                while (vm->programCounter < vm->codeLength) {
                    if (sp - vm->stackBase < VM_STACK_MARGIN) sp = VM_GrowStack(sp, vm, VM_STACK_STEP);
                    const int32_t pc = vm->programCounter;
                    vm->currentInstruction = pc;
                    uint32_t word;
                    std::memcpy(&word, vm->codeBytes + pc, 4);
                    const int32_t length = Instr::Length(word);
                    if (length > vm->codeLength - pc) {
                        VM_Error(vm, "Instruction at %d runs past the end of the code (%d)", pc, vm->codeLength);
                        break;
                    }
                    vm->programCounter = pc + length;
                    ++vm->handlerIndex;
                    sp = g_VMOpcodeTable[Instr::Opcode(word)](word, sp, vm->codeBytes + pc + 4, vm);
                    if (g_VMUnwind.unwinding) {
                        if (g_VMUnwind.target != vm) return sp;
                        sp = ResumeAfterUnwind(vm, false);
                    }
                }
                if (vm->callDepth <= 0) return sp;
                sp = ReturnOffTheEnd(sp, vm);
            }
        } catch (DVKRSException& e) {
            if (!CatchIntoRun(e, vm)) return sp;
            sp = ResumeAfterUnwind(vm, false);
        }
    }
}

// The fast loop: the same steps through the handler list. Between handler
// calls the program counter, handler index and current instruction live in
// registers while the inline forms run; they are written back to the
// executor before anything else can look at them (a handler, a frame switch,
// a stack growth, an error, a frame return) and read again after it.
// Each instruction whose word is still the decoded one jumps straight to its
// form (threaded through computed gotos where the compiler has them); any
// other word takes the general checks and RunInline, as a word always did.
#ifndef KELVRIN_VM_THREADED
#if defined(__GNUC__) || defined(__clang__)
#define KELVRIN_VM_THREADED 1
#else
#define KELVRIN_VM_THREADED 0
#endif
#endif
uint8_t* RunFast(VMExec* vm, uint8_t* sp)
{
    PlanEpochs epoch{0, 0};
    bool codeKept = false; // only a frame switch of the fast loop's own ran
    for (;;) {
        try {
            for (;;) {
                const uint8_t* code = vm->codeBytes;
                int32_t codeLength = vm->codeLength;
                VMHandler* handlers = vm->handlers;
                const VMDecoded* decoded = vm->decoded;
                VMFusedPlan* plans = vm->buffer->plans;
                const int32_t* planOf = vm->buffer->planOf;
                if (!codeKept) epoch.code = ++s_planEpoch; // a handler may have run
                codeKept = false;
                epoch.slots = ++s_planEpoch;
                int32_t pc = vm->programCounter;
                int32_t index = vm->handlerIndex;
                int32_t current = vm->currentInstruction;
                auto store = [&] {
                    vm->programCounter = pc;
                    vm->handlerIndex = index;
                    vm->currentInstruction = current;
                };
                const uint8_t* low = vm->stackBase + VM_STACK_MARGIN; // grow below this
                // After an unwinding resumed here: the executor's state, as a restart reads it.
                auto reload = [&] {
                    code = vm->codeBytes;
                    codeLength = vm->codeLength;
                    handlers = vm->handlers;
                    decoded = vm->decoded;
                    pc = vm->programCounter;
                    index = vm->handlerIndex;
                    current = vm->currentInstruction;
                    low = vm->stackBase + VM_STACK_MARGIN;
                    plans = vm->buffer->plans;
                    planOf = vm->buffer->planOf;
                    epoch.code = ++s_planEpoch; // handlers ran before the throw
                    epoch.slots = ++s_planEpoch;
                };
                // The same after a switch that handed the new code's state back
                // (the stack did not move; current is set by the next step).
                LoopCode switched;
                auto takeSwitched = [&] {
                    code = switched.bytes;
                    codeLength = switched.length;
                    handlers = switched.handlers;
                    decoded = switched.decoded;
                    pc = switched.pc;
                    index = switched.index;
                    plans = vm->buffer->plans; // no handler ran: the code epoch holds
                    planOf = vm->buffer->planOf;
                    epoch.slots = ++s_planEpoch; // other locals, self and other
                };
                bool truncated = false;
                uint32_t word = 0;
                const uint8_t* operand = nullptr;
                VMHandler handler = nullptr;
                uint8_t* done = nullptr;
                const VMDecoded* entry = nullptr;
                int32_t length = 0;
                bool skipInline = false;
                PlanState state{};
                int32_t following = -1;
#if KELVRIN_VM_THREADED
                static const void* const kForms[VM_FORM_COUNT] = {&&general,
                                                                  &&pushVariable,
                                                                  &&pushConstant,
                                                                  &&pushLocal,
                                                                  &&pushGlobal,
                                                                  &&pushImmediate,
                                                                  &&popLocal,
                                                                  &&popMember,
                                                                  &&add,
                                                                  &&sub,
                                                                  &&mul,
                                                                  &&div,
                                                                  &&convIntToValue,
                                                                  &&set,
                                                                  &&branch,
                                                                  &&branchTrue,
                                                                  &&branchFalse,
                                                                  &&fusedCompareBranch,
                                                                  &&fusedConstantToLocal,
                                                                  &&fusedVariableToLocal,
                                                                  &&fusedConstantPush,
                                                                  &&fusedMemberConstant,
                                                                  &&fusedMemberVariable,
                                                                  &&fusedStepLoop,
                                                                  &&fusedMemberMember,
                                                                  &&fusedMemberCompareBranch,
                                                                  &&callScript,
                                                                  &&returnValue};
#define KELVRIN_VM_GO(f) goto* kForms[f]
#else
#define KELVRIN_VM_GO(f)                                                                                               \
    switch (f) {                                                                                                       \
    case VM_FORM_PUSH_VARIABLE: goto pushVariable;                                                                     \
    case VM_FORM_PUSH_CONSTANT: goto pushConstant;                                                                     \
    case VM_FORM_PUSH_LOCAL: goto pushLocal;                                                                           \
    case VM_FORM_PUSH_GLOBAL: goto pushGlobal;                                                                         \
    case VM_FORM_PUSH_IMMEDIATE: goto pushImmediate;                                                                   \
    case VM_FORM_POP_LOCAL: goto popLocal;                                                                             \
    case VM_FORM_POP_MEMBER: goto popMember;                                                                           \
    case VM_FORM_ADD: goto add;                                                                                        \
    case VM_FORM_SUB: goto sub;                                                                                        \
    case VM_FORM_MUL: goto mul;                                                                                        \
    case VM_FORM_DIV: goto div;                                                                                        \
    case VM_FORM_CONV_INT_TO_VALUE: goto convIntToValue;                                                               \
    case VM_FORM_SET: goto set;                                                                                        \
    case VM_FORM_BRANCH: goto branch;                                                                                  \
    case VM_FORM_BRANCH_TRUE: goto branchTrue;                                                                         \
    case VM_FORM_BRANCH_FALSE: goto branchFalse;                                                                       \
    case VM_FORM_FUSED_COMPARE_BRANCH: goto fusedCompareBranch;                                                        \
    case VM_FORM_FUSED_CONSTANT_TO_LOCAL: goto fusedConstantToLocal;                                                   \
    case VM_FORM_FUSED_VARIABLE_TO_LOCAL: goto fusedVariableToLocal;                                                   \
    case VM_FORM_FUSED_CONSTANT_PUSH: goto fusedConstantPush;                                                          \
    case VM_FORM_FUSED_MEMBER_CONSTANT: goto fusedMemberConstant;                                                      \
    case VM_FORM_FUSED_MEMBER_VARIABLE: goto fusedMemberVariable;                                                      \
    case VM_FORM_FUSED_STEP_LOOP: goto fusedStepLoop;                                                                  \
    case VM_FORM_FUSED_MEMBER_MEMBER: goto fusedMemberMember;                                                          \
    case VM_FORM_FUSED_MEMBER_COMPARE_BRANCH: goto fusedMemberCompareBranch;                                           \
    case VM_FORM_CALL_SCRIPT: goto callScript;                                                                         \
    case VM_FORM_RETURN_VALUE: goto returnValue;                                                                       \
    default: goto general;                                                                                             \
    }
#endif
            next:
                if (pc >= codeLength) goto ended;
                if (sp < low) {
                    store();
                    sp = VM_GrowStack(sp, vm, VM_STACK_STEP);
                    low = vm->stackBase + VM_STACK_MARGIN;
                    epoch.slots = ++s_planEpoch; // the arguments moved
                }
                current = pc;
                std::memcpy(&word, code + pc, 4);
                entry = decoded + index;
                if (entry->word != word) goto general;
                if (entry->form == VM_FORM_HANDLER) goto handlerOnly;
                operand = code + pc + 4;
                pc += entry->length;
                ++index;
                KELVRIN_VM_GO(entry->form);

            // The decoded word has no inline form: RunInline would decline it too.
            handlerOnly:
                skipInline = true;
            general:
                length = Instr::Length(word);
                if (length > codeLength - pc) {
                    store();
                    VM_Error(vm, "Instruction at %d runs past the end of the code (%d)", pc, codeLength);
                    truncated = true;
                    goto ended;
                }
                operand = code + pc + 4;
                pc += length;
                handler = handlers[index++];
                if (skipInline) {
                    skipInline = false;
                    goto call;
                }
                if (RunInline(handler, word, operand, current, sp, pc, index, vm)) goto next;
                goto call;

            pushVariable:
                done = VM_TryPushVariable(word, sp, operand, vm);
                goto formDone;
            pushConstant:
                done = VM_TryPushConstant(word, sp, operand);
                goto formDone;
            pushLocal:
                done = VM_TryPushLocal(sp, operand, vm);
                goto formDone;
            pushGlobal:
                done = VM_TryPushGlobal(sp, operand);
                goto formDone;
            pushImmediate:
                sp = VM_PushI32(sp, Instr::Value16(word));
                goto next;
            popLocal:
                done = VM_TryPopLocal(sp, operand, vm);
                goto formDone;
            popMember:
                done = VM_TryPopMember(word, sp, operand, vm);
                goto formDone;
            add:
                done = VM_TryAdd(word, sp, vm);
                goto formDone;
            sub:
                done = VM_TrySub(word, sp, vm);
                goto formDone;
            mul:
                done = VM_TryMul(word, sp, vm);
                goto formDone;
            div:
                done = VM_TryDiv(word, sp, vm);
                goto formDone;
            convIntToValue:
                done = VM_TryConvIntToValue(sp, vm);
                goto formDone;
            set:
                done = VM_TrySet(word, sp, vm);
                goto formDone;
            branch:
                if (RunBranch(-1, word, current, sp, pc, index, vm)) goto next;
                goto listed;
            branchTrue:
                if (RunBranch(1, word, current, sp, pc, index, vm)) goto next;
                goto listed;
            branchFalse:
                if (RunBranch(0, word, current, sp, pc, index, vm)) goto next;
                goto listed;

                // A fused form: it and the fused forms that follow it run through
                // their plans. On entry pc and index have passed the first
                // instruction; single falls back to its own form.
                // A fused form: it and the fused forms that follow it run
                // through their plans. On entry pc and index have passed the
                // first instruction; single falls back to its own form.
                // A fused form: it runs here through its plan, and the fused
                // forms that follow it in RunPlans. Each form has its own entry,
                // so that each picks its operator at a branch of its own. On
                // entry pc and index have passed the first instruction; single
                // falls back to its own form.
#define KELVRIN_VM_FUSED(label, first, width)                                                                          \
    label : {                                                                                                          \
        state = PlanState{sp, current, index - 1, current, g_VMBranchCount};                                           \
        VMFusedPlan& plan = plans[planOf[index - 1]];                                                                  \
        if (!PlanStackRoom(sp, vm, low) || !PlanHolds(plan, code, current, vm, epoch)) goto single;                    \
        following = RunPlanIn<first, width>(plan, state, low);                                                         \
        goto fusedRan;                                                                                                 \
    }
                KELVRIN_VM_FUSED(fusedCompareBranch, VM_PLAN_COMPARE_BRANCH, 1)
                KELVRIN_VM_FUSED(fusedConstantToLocal, VM_PLAN_CONSTANT_TO_LOCAL, 4)
                KELVRIN_VM_FUSED(fusedStepLoop, VM_PLAN_STEP_LOOP, 4)
                KELVRIN_VM_FUSED(fusedVariableToLocal, VM_PLAN_VARIABLE_TO_LOCAL, 4)
                KELVRIN_VM_FUSED(fusedConstantPush, VM_PLAN_CONSTANT_PUSH, 4)
                KELVRIN_VM_FUSED(fusedMemberConstant, VM_PLAN_MEMBER_CONSTANT, 4)
                KELVRIN_VM_FUSED(fusedMemberVariable, VM_PLAN_MEMBER_VARIABLE, 4)
                KELVRIN_VM_FUSED(fusedMemberMember, VM_PLAN_MEMBER_MEMBER, 4)
                KELVRIN_VM_FUSED(fusedMemberCompareBranch, VM_PLAN_MEMBER_COMPARE_BRANCH, 1)
#undef KELVRIN_VM_FUSED
            fusedRan:
                if (following == -2) goto single;
                if (following >= 0) RunPlans(state, following, vm, code, plans, low, epoch);
                g_VMBranchCount = state.branches;
                sp = state.sp;
                pc = state.pc;
                index = state.index;
                current = state.current;
                goto next;
            single:
                KELVRIN_VM_GO(entry->single);

                // Frame switches: the same tests and work as through the handler
                // list, then the loop goes on in the new code without a restart.
                // Each ends with its own copy of the usual step to the next
                // instruction, so that each has its own indirect jump to predict.
#define KELVRIN_VM_NEXT_USUAL()                                                                                        \
    if (pc >= codeLength || sp < low) goto next;                                                                       \
    current = pc;                                                                                                      \
    std::memcpy(&word, code + pc, 4);                                                                                  \
    entry = decoded + index;                                                                                           \
    if (entry->word != word || entry->form == VM_FORM_HANDLER) goto next;                                              \
    operand = code + pc + 4;                                                                                           \
    pc += entry->length;                                                                                               \
    ++index;                                                                                                           \
    KELVRIN_VM_GO(entry->form)
            callScript:
                done = CallInLoop(word, sp, operand, pc, index, current, vm, switched);
                if (!done) goto listed;
                sp = done;
                if (g_VMUnwind.unwinding) [[unlikely]]
                    goto unwound;
                takeSwitched();
                KELVRIN_VM_NEXT_USUAL();
            returnValue:
                if (vm->callDepth <= 0 || sp + 16 > reinterpret_cast<const uint8_t*>(vm->frame)) goto listed;
                store();
                sp = ReturnValue(sp, vm, 16, &switched);
                if (g_VMUnwind.unwinding) [[unlikely]]
                    goto unwound;
                takeSwitched();
                KELVRIN_VM_NEXT_USUAL();
#undef KELVRIN_VM_NEXT_USUAL
            unwound:
                if (g_VMUnwind.target != vm) return sp;
                sp = ResumeAfterUnwind(vm, false);
                reload();
                goto next;

            formDone:
                if (done) {
                    sp = done;
                    goto next;
                }
            listed:
                handler = handlers[index - 1];
            call:
                store();
                if (uint8_t* switched = RunSwitch(handler, word, sp, operand, vm)) {
                    sp = switched;
                    codeKept = true;
                } else
                    sp = handler(word, sp, operand, vm);
                if (g_VMUnwind.unwinding) [[unlikely]] {
                    if (g_VMUnwind.target != vm) return sp;
                    sp = ResumeAfterUnwind(vm, false);
                }
                continue;

            ended:
                if (!truncated) store();
                if (vm->callDepth <= 0) return sp;
                sp = ReturnOffTheEnd(sp, vm);
            }
#undef KELVRIN_VM_GO
        } catch (DVKRSException& e) {
            if (!CatchIntoRun(e, vm)) return sp;
            sp = ResumeAfterUnwind(vm, true);
        }
    }
}
#undef KELVRIN_VM_THREADED

// Pops every frame of an executor that a native exception leaves.
void DropFrames(VMExec* vm, uint8_t* sp)
{
    while (vm->callDepth > 0 && vm->frame && vm->frame->marker == VM_FRAME_MARKER) sp = VM_ReturnFromCall(sp, vm);
}

} // namespace

// ---- Errors ----------------------------------------------------------------------------

void VM_Error(VMExec* vm, const char* format, ...)
{
    // The probe and its flag belong to the main thread.
    const bool onMain = Thread_IsMain() || !Thread_HasMain();
    if (onMain) g_ErrorRecorded = true;
    if (onMain && g_ErrorProbe) {
        if (vm) {
            VM_Stop(vm);
            vm->callDepth = 0;
        }
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Error_Report(text, true, false);
    // Reported (off the main thread or before the variable tables exist): the game is
    // asked to end and this run stops after the current instruction.
    if (vm) {
        VM_Stop(vm);
        vm->callDepth = 0;
    }
}

// The rarer ends of VM_Jump: the code's end, or a bad target.
void VM_JumpOutside(VMExec* vm, int32_t target)
{
    if (target == vm->codeLength) {
        vm->programCounter = target;
        return;
    }
    VM_Error(vm, "Branch target %d outside the code (length %d)", target, vm->codeLength);
}

int32_t VM_TotalCallDepth()
{
    int32_t total = 0;
    for (VMExec* e = g_VMCurrent; e; e = e->outer) total += e->callDepth + 1;
    return total;
}

bool VM_StackUnderflow(VMExec* vm)
{
    VM_Error(vm, "Stack underflow at %d in %s", vm->currentInstruction, vm->name ? vm->name : "<unknown>");
    return false;
}

// ---- The stack -------------------------------------------------------------------------

void* VMStackPool_AllocPage(bool zeroFill)
{
    void* block = MemoryManager::AllocStackPage();
    if (zeroFill) std::memset(block, 0, VM_STACK_BLOCK);
    return block;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMExec* vm, int32_t bytes)
{
    if (sp - vm->stackBase >= VM_STACK_MARGIN) return sp;
    if (bytes <= 0 || vm->stackSize >= VM_STACK_LIMIT) {
        Code_RaiseError("Stack overflow in script %s: the value stack would pass %d bytes",
                        vm->name ? vm->name : "<unknown>", VM_STACK_LIMIT);
        return sp;
    }
    // Doubling keeps deep recursion linear: fixed 16 KB steps copy the whole stack each time.
    if (bytes < vm->stackSize) bytes = vm->stackSize;
    if (int64_t(vm->stackSize) + bytes > VM_STACK_LIMIT) bytes = VM_STACK_LIMIT - vm->stackSize;
    const int32_t newSize = vm->stackSize + bytes;
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(newSize), "VO_Ziriro/Files/Code/VM_Exec", __LINE__));
    uint8_t* oldBase = vm->stackBase;
    uint8_t* oldTop = vm->StackTop();
    std::memcpy(block + bytes, oldBase, size_t(vm->stackSize));
    const ptrdiff_t delta = (block + newSize) - oldTop;
    auto moved = [&](auto* p) {
        auto* b = reinterpret_cast<uint8_t*>(p);
        return b >= oldBase && b <= oldTop ? reinterpret_cast<decltype(p)>(b + delta) : p;
    };
    vm->frame = moved(vm->frame);
    vm->arguments = moved(vm->arguments);
    g_VMArguments = moved(g_VMArguments);
    sp = moved(sp);
    vm->stackBase = block;
    vm->stackSize = newSize;
    ReleaseStackBlock(oldBase);
    return sp;
}

// ---- Entry -------------------------------------------------------------------------------

void VM_Exec(CCode* code, DVObjectBase* self, DVObjectBase* other, RValue* result, DVObjectBase* locals, int32_t argc,
             RValue* args)
{
    if (!code || !code->bytecode) return;
    if (NativeStackExhausted()) {
        Code_RaiseError("Stack overflow detected - %s", code->name ? code->name : "<unknown>");
        return;
    }
    if (g_RunnerOptions.trace) g_OutputConsole->Output("script = %s\n", code->name ? code->name : "");
    if (g_VMCodeDump) VMListing_PrintCode(code->name, code->bytecode, g_OutputConsole);

    VMExec vm{};
    vm.stackBase = static_cast<uint8_t*>(VMStackPool_AllocPage(false));
    vm.stackSize = VM_STACK_BLOCK;
    if (argc < 0) argc = 0;
    const int32_t n = argc > code->arguments ? argc : code->arguments;
    const int64_t need = 16 + 16 * int64_t(n) + kFrameSize + VM_STACK_MARGIN;
    if (need > VM_STACK_BLOCK) {
        if (need > VM_STACK_LIMIT) {
            ReleaseStackBlock(vm.stackBase);
            Code_RaiseError("Stack overflow: %d arguments for %s", n, code->name ? code->name : "<unknown>");
            return;
        }
        uint8_t* base = vm.stackBase;
        vm.stackBase =
            static_cast<uint8_t*>(MemoryManager::Alloc(size_t(need), "VO_Ziriro/Files/Code/VM_Exec", __LINE__));
        vm.stackSize = int32_t(need);
        ReleaseStackBlock(base);
    }
    auto* list = reinterpret_cast<RValue*>(vm.StackTop() - 16 - 16 * n);
    if (argc > 0) std::memcpy(static_cast<void*>(list), args, 16 * size_t(argc));
    for (int32_t i = argc; i < n; ++i) RValue_InitUndefined(&list[i]);

    RValue* savedArgs = g_VMArguments;
    const int32_t savedCount = g_VMArgumentCount;
    const uint64_t savedOwner = Array_OwnerStamp;
    g_VMArguments = list;
    g_VMArgumentCount = n;
    Array_OwnerStamp = uint64_t(reinterpret_cast<uintptr_t>(self));

    auto* entry = reinterpret_cast<VMFrame*>(reinterpret_cast<uint8_t*>(list) - kFrameSize);
    std::memset(static_cast<void*>(entry), 0, sizeof(VMFrame));
    entry->marker = VM_FRAME_MARKER;
    entry->previousFrame = -1;
    entry->argumentCount = n;
    vm.frame = entry;
    vm.self = self;
    vm.other = other;
    vm.arguments = list;
    vm.argumentCount = n;

    vm.mainThread = Thread_IsMain() || !Thread_HasMain();
    vm.outer = g_VMCurrent;
    if (g_VMCurrent) g_VMCurrent->inner = &vm;
    g_VMCurrent = &vm;

    TakeLocals(&vm, locals, code);

    uint8_t* sp = reinterpret_cast<uint8_t*>(vm.frame);
    auto finish = [&] {
        if (vm.outer) vm.outer->inner = nullptr;
        if (g_VMCurrent == &vm) g_VMCurrent = vm.outer;
        g_VMArguments = savedArgs;
        g_VMArgumentCount = savedCount;
        Array_OwnerStamp = savedOwner;
        // A try at the top level that was never unhooked ends with the run.
        if (vm.frame) FreeTryRecords(vm.frame);
        ReleaseStackBlock(vm.stackBase);
        if (!vm.localsBorrowed) VM_ReleaseLocals(vm.locals);
        vm.locals = nullptr;
    };
    try {
        EnterCode(&vm, code);
        const int32_t startCount = g_VMArgumentCount;
        sp = Debug_IsConnected() ? RunDebug(&vm, sp) : RunFast(&vm, sp);
        if (!g_VMUnwind.unwinding) {
            g_VMArgumentCount = startCount;
            if (result && sp < reinterpret_cast<uint8_t*>(vm.frame)) {
                RValue_FreeIfOwned(result);
                std::memcpy(static_cast<void*>(result), sp, 16);
            }
        }
    } catch (...) {
        DropFrames(&vm, sp);
        finish();
        throw;
    }
    finish();
}

// ---- Calls and returns ---------------------------------------------------------------------

uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMExec* vm, DVObjectBase* locals)
{
    if (!script) {
        VM_Error(vm, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->code;
    auto* args = reinterpret_cast<RValue*>(sp);
    if (!code || !code->bytecode) {
        for (int32_t i = 0; i < argc; ++i) RValue_FreeIfOwned(&args[i]);
        sp += 16 * argc;
        sp -= 16;
        RValue_InitUndefined(reinterpret_cast<RValue*>(sp));
        return sp;
    }
    if (g_RunnerOptions.trace) g_OutputConsole->Output("script call = %s\n", script->name ? script->name : "");
    if (code->IsConstructor() && g_NewDepth == 0)
        Code_RaiseError("calling a constructor directly - constructors should only be called using new");
    if (sp - vm->stackBase < VM_STACK_MARGIN) {
        sp = VM_GrowStack(sp, vm, VM_STACK_STEP);
        args = reinterpret_cast<RValue*>(sp);
    }
    int32_t n = argc;
    if (argc < code->arguments) {
        const int32_t missing = code->arguments - argc;
        if (sp - vm->stackBase < VM_STACK_MARGIN + 16 * missing + kFrameSize) {
            sp = VM_GrowStack(sp, vm, VM_STACK_STEP + 16 * missing);
            if (sp - vm->stackBase < 16 * missing + kFrameSize) return sp;
        }
        uint8_t* moved = sp - 16 * missing;
        std::memmove(moved, sp, 16 * size_t(argc));
        sp = moved;
        args = reinterpret_cast<RValue*>(sp);
        for (int32_t i = argc; i < code->arguments; ++i) RValue_InitUndefined(&args[i]);
        n = code->arguments;
    }

    return PushFrame(vm, code, sp, n, locals);
}

uint8_t* VM_ReturnFromCall(uint8_t*, VMExec* vm) { return PopFrame(vm); }

VM_HANDLER(DoRet)
{
    (void)operand;
    uint32_t type = Instr::Types(word);
    int32_t size;
    if (type == BT_IMMEDIATE) {
        sp -= 16;
        RValue_InitUndefined(reinterpret_cast<RValue*>(sp));
        size = 16;
    } else {
        size = type < 16 ? Instr::StackSize(type) : 0;
        if (type == BT_DEBUG_STRING) size = 0;
    }
    if (vm->callDepth <= 0) {
        VM_Stop(vm);
        return sp;
    }
    if (!VM_StackHas(vm, sp, size)) return sp;
    return ReturnValue(sp, vm, size);
}

VM_HANDLER(DoExit)
{
    (void)word;
    (void)operand;
    if (vm->callDepth <= 0) {
        VM_Stop(vm);
        return sp;
    }
    sp = VM_ReturnFromCall(sp, vm) - 16;
    RValue_InitUndefined(reinterpret_cast<RValue*>(sp));
    return sp;
}
