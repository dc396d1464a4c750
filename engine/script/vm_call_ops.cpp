// Control instructions: the branches, calls by function id and of callable
// values, and the with-statement pair pushenv / popenv.
#include <cstring>

#include "script/extensions.h"
#include "platform/profiler.h"
#include "script/args.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/instance_services.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/runtime_objects.h"
#include "script/script.h"
#include "script/variable_names.h"
#include "script/vm_control.h"
#include "script/vm_handlers.h"
#include "script/vm_stack.h"

uint32_t g_VMBranchCount = 0;
namespace {
void NoMessageDrain() {}
} // namespace
void (*g_VMMessageDrain)() = NoMessageDrain;

namespace {

// ---- Branches -------------------------------------------------------------------

inline void CountBranch()
{
    if ((++g_VMBranchCount & (VM_BRANCHES_PER_DRAIN - 1)) == 0) g_VMMessageDrain();
}

// A target on an instruction inside the code is taken here; anything else
// goes through VM_Jump, which ends the run or reports the bad target.
inline uint8_t* Branch(uint32_t word, uint8_t* sp, VMExec* vm)
{
    const int32_t target = vm->currentInstruction + Instr::BranchWords(word) * 4;
    if (uint32_t(target) < uint32_t(vm->codeLength) && (target & 3) == 0) {
        const int32_t index = vm->offsetMap[target / 4];
        if (index >= 0) {
            vm->programCounter = target;
            vm->handlerIndex = index;
            return sp;
        }
    }
    VM_Jump(vm, target);
    return sp;
}

inline uint8_t* BranchIf(bool wanted, uint32_t word, uint8_t* sp, VMExec* vm)
{
    CountBranch();
    if (!VM_StackHas(vm, sp, 4)) return sp;
    const bool set = VM_ReadI32(sp) != 0;
    sp += 4;
    return set == wanted ? Branch(word, sp, vm) : sp;
}

// ---- Native calls ---------------------------------------------------------------

inline CInstance* Self(const VMExec* vm) { return AsSelf(vm->self); }
inline CInstance* Other(const VMExec* vm) { return AsSelf(vm->other); }

// Around a builtin: it is the running builtin and the innermost stack-trace
// frame; afterwards this executor is current again.
class BuiltinCallScope {
public:
    BuiltinCallScope(VMExec* vm, const BuiltinEntry* entry) : m_vm(vm), m_saved(g_RunningBuiltin)
    {
        g_RunningBuiltin = entry;
        StackTrace_Push(&m_frame, entry->name, -1);
    }
    ~BuiltinCallScope()
    {
        g_VMCurrent = m_vm;
        g_RunningBuiltin = m_saved;
        StackTrace_Pop(&m_frame);
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;

private:
    VMExec* m_vm;
    const BuiltinEntry* m_saved;
    StackTraceFrame m_frame;
};

// Releases argc values from `args` and leaves the result in the slot of the
// deepest one (pushed when there are none); answers that slot. While an
// exception unwinds, the result is dropped and `keep` is answered.
uint8_t* StoreResult(uint8_t* args, int32_t argc, RValue* result, uint8_t* keep)
{
    if (g_VMUnwind.unwinding) {
        RValue_FreeIfOwned(result);
        return keep;
    }
    auto* values = reinterpret_cast<RValue*>(args);
    for (int32_t i = 0; i < argc; ++i) RValue_FreeIfOwned(&values[i]);
    uint8_t* slot = args + 16 * argc - 16;
    std::memcpy(slot, result, 16);
    return slot;
}

uint8_t* CallBuiltin(int32_t index, int32_t argc, uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 16 * argc)) return sp;
    if (index < 0 || index >= g_BuiltinCount) {
        VM_Error(vm, "DoCall :: no builtin function with index %d", index);
        return sp;
    }
    const BuiltinEntry* entry = &g_BuiltinTable[index];
    RValue result;
    RValue_InitUndefined(&result);
    {
        BuiltinCallScope scope(vm, entry);
        Profiler::Scope profile(Profiler::kKindBuiltin, int32_t(entry - g_BuiltinTable));
        entry->function(result, Self(vm), Other(vm), argc, reinterpret_cast<RValue*>(sp));
    }
    return StoreResult(sp, argc, &result, sp);
}

uint8_t* CallExtension(int32_t index, int32_t argc, uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 16 * argc)) return sp;
    RValue result;
    RValue_InitUndefined(&result);
    Extension_CallFunction(Self(vm), Other(vm), index, argc, reinterpret_cast<RValue*>(sp), &result);
    g_VMCurrent = vm;
    return StoreResult(sp, argc, &result, sp);
}

uint8_t* CallScript(int32_t id, int32_t argc, uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 16 * argc)) return sp;
    CScript* script = FunctionId_IsScript(id) ? Script_Get(id - FUNCTION_ID_SCRIPT_BASE) : nullptr;
    return VM_CallScript(script, argc, sp, vm, nullptr);
}

// The first argument names the script; the others are its arguments.
uint8_t* CallScriptByArgument(int32_t argc, uint8_t* sp, VMExec* vm)
{
    if (argc < 1) {
        VM_Error(vm, "call to non-existent script\n");
        return sp;
    }
    if (!VM_StackHas(vm, sp, 16 * argc)) return sp;
    RValue* first = VM_Top(sp);
    const int32_t id = Arg_GetInt32(first, 0);
    RValue_FreeIfOwned(first);
    return CallScript(id, argc - 1, sp + 16, vm);
}

// ---- callv ------------------------------------------------------------------------

bool FunctionIdExists(int32_t id)
{
    if (FunctionId_IsBuiltin(id)) return id < g_BuiltinCount;
    if (FunctionId_IsScript(id)) return Script_Get(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
    if (FunctionId_IsExtension(id)) return id - FUNCTION_ID_EXTENSION_BASE < Extension_FunctionCount();
    return false;
}

DVObjectBase* FindFirst(const VMExec* vm, int32_t id)
{
    RValue target;
    RValue_InitRealFromInt(&target, id);
    return AsObject(Instance_FindFirst(Self(vm), Other(vm), &target));
}

// An object named by the self value of a callv: numbers give `number`, an
// object or pointer itself, a reference the first instance it names (else
// `missing`), anything else `otherwise`.
DVObjectBase* ObjectOf(const RValue& value, const VMExec* vm, DVObjectBase* number, DVObjectBase* missing,
                       DVObjectBase* otherwise)
{
    switch (value.Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: return number;
    case VALUE_PTR: return static_cast<DVObjectBase*>(value.ptr);
    case VALUE_OBJECT: return value.obj;
    case VALUE_REF: {
        DVObjectBase* found = FindFirst(vm, RValue_ToInt32(&value));
        return found ? found : missing;
    }
    default: return otherwise;
    }
}

// The declared argument count a method carries in its member "length".
int32_t DeclaredLength(DVObjectBase* method)
{
    const int32_t slot = Variable_MapFind("length");
    if (slot < 0) return 0;
    const RValue* length = method->FindOwnSlot(slot);
    return length && length->Kind() == VALUE_REAL ? Real_TruncateToInt32(length->real) : 0;
}

// args: the arguments, below them (already taken off) the callee and the self value.
uint8_t* CallScriptMethod(CScriptRef* method, bool direct, const RValue& selfValue, int32_t argc, uint8_t* args,
                          VMExec* vm)
{
    CScript* script = method->scriptRecord;
    CCode* code = script->code;
    DVObjectBase* locals = code && !(code->flags & CODE_FLAG_NO_LOCALS) ? Locals_Create(code->locals) : nullptr;

    DVObjectBase* const currentSelf = vm->self;
    DVObjectBase* const currentOther = vm->other;
    const bool otherFromCaller = direct && g_MethodOther;
    DVObjectBase* self;
    DVObjectBase* other;
    if (DVObjectBase* bound = method->BoundSelf()) {
        self = bound;
        other = otherFromCaller ? ObjectOf(selfValue, vm, currentSelf, currentSelf, currentOther) : currentOther;
    } else {
        other = otherFromCaller ? currentSelf : currentOther;
        self = ObjectOf(selfValue, vm, currentSelf, currentSelf, nullptr);
    }

    uint8_t* sp = args;
    const int32_t declared = DeclaredLength(method);
    if (declared > argc) {
        const int32_t missing = declared - argc;
        sp = VM_StackReserve(sp, vm, 16 * missing);
        std::memmove(sp - 16 * missing, sp, 16 * size_t(argc));
        sp -= 16 * missing;
        for (int32_t i = argc; i < declared; ++i) RValue_InitUndefined(reinterpret_cast<RValue*>(sp) + i);
        argc = declared;
    }
    const int32_t depth = vm->callDepth;
    sp = VM_CallScript(script, argc, sp, vm, locals);
    if (vm->callDepth > depth) {
        if (locals) vm->localsBorrowed = (code->flags & CODE_FLAG_KEEP_LOCALS) ? 1 : 0;
        vm->self = self;
        vm->other = other;
    } else {
        VM_ReleaseLocals(locals);
    }
    return sp;
}

// base: the self value's slot; the arguments follow it.
uint8_t* CallNativeMethod(CScriptRef* method, int32_t argc, uint8_t* base, VMExec* vm)
{
    auto* selfValue = reinterpret_cast<RValue*>(base);
    DVObjectBase* self = vm->self;
    DVObjectBase* other = vm->other;
    if (DVObjectBase* bound = method->BoundSelf()) {
        self = bound;
        other = vm->self;
    } else {
        switch (selfValue->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: other = vm->self; break;
        case VALUE_PTR:
        case VALUE_OBJECT:
            self = ObjectOf(*selfValue, vm, nullptr, nullptr, nullptr);
            other = vm->self;
            break;
        case VALUE_REF: {
            const int32_t id = RValue_ToInt32(selfValue);
            if (DVObjectBase* found = FindFirst(vm, id))
                self = found;
            else
                Code_RaiseError("Unable to get object for index %d\n", id);
            other = vm->self;
            break;
        }
        default: break;
        }
    }
    RValue result;
    RValue_InitUndefined(&result);
    auto* args = reinterpret_cast<RValue*>(base + 16);
    {
        GCWriteContextScope context(nullptr);
        if (method->builtinNative)
            method->builtinNative(result, AsSelf(self), AsSelf(other), argc, args);
        else
            Extension_CallFunction(AsSelf(self), AsSelf(other), method->extensionIndex, argc, args, &result);
    }
    g_VMCurrent = vm;
    if (!g_VMUnwind.unwinding) RValue_FreeIfOwned(selfValue);
    return StoreResult(base + 16, argc, &result, base + 16);
}

// Stack: the callee on top, the self value below it, then the arguments.
uint8_t* CallValue(int32_t argc, uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 32 + 16 * argc)) return sp;
    RValue callee;
    std::memcpy(static_cast<void*>(&callee), sp, 16);
    sp += 16;
    RValue made; // a method made from a function id, released after the call
    RValue_InitUndefined(&made);
    CScriptRef* method = nullptr;
    bool direct = false;
    switch (callee.Kind()) {
    case VALUE_REF:
        if (RefPayload_Type(callee.bits) != REFTYPE_SCRIPT) break;
        [[fallthrough]];
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: {
        const int32_t id = RValue_ToInt32(&callee);
        if (FunctionIdExists(id)) {
            Method_InitForFunction(&made, id);
            method = static_cast<CScriptRef*>(made.obj);
        } else {
            Code_RaiseError("attempting to call invalid function with script index %d", id);
        }
        break;
    }
    case VALUE_OBJECT:
        if (callee.obj && callee.obj->kind == OBJECT_KIND_METHOD) {
            method = static_cast<CScriptRef*>(callee.obj);
            direct = true;
        }
        break;
    default: break;
    }
    if (!method) {
        const bool unset = callee.Kind() == VALUE_UNSET;
        RValue_FreeIfOwned(&callee);
        if (unset)
            Code_ThrowReferenceError("Invalid callv target");
        else if (!g_VMBadRefsIgnore)
            Code_RaiseError("Invalid callv target #2");
        return sp;
    }
    if (method->scriptRecord) {
        RValue selfValue;
        std::memcpy(static_cast<void*>(&selfValue), sp, 16);
        sp = CallScriptMethod(method, direct, selfValue, argc, sp + 16, vm);
        RValue_FreeIfOwned(&selfValue);
    } else if (method->builtinNative || method->extensionIndex >= 0) {
        sp = CallNativeMethod(method, argc, sp, vm);
    } else {
        RValue_FreeIfOwned(&made);
        RValue_FreeIfOwned(&callee);
        Code_RaiseError("Invalid callv target #1");
        return sp;
    }
    RValue_FreeIfOwned(&made);
    RValue_FreeIfOwned(&callee);
    return sp;
}

// ---- with ---------------------------------------------------------------------------

inline void Write64(uint8_t* p, const void* v) { std::memcpy(p, &v, 8); }
template <typename T> inline T Read64(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, 8);
    return v;
}

uint8_t* PushWord(uint8_t* sp, int64_t value)
{
    sp -= 8;
    std::memcpy(sp, &value, 8);
    return sp;
}

uint8_t* PushSavedPair(uint8_t* sp, const VMExec* vm)
{
    sp -= 16;
    Write64(sp, vm->other);
    Write64(sp + 8, vm->self);
    return sp;
}

// An iteration word 0 and a branch to the popenv, which restores the pair.
uint8_t* SkipBody(uint32_t word, uint8_t* sp, VMExec* vm)
{
    sp = PushWord(sp, 0);
    return Branch(word, sp, vm);
}

// pair: the saved other; the saved self follows. Answers the stack above the frame.
uint8_t* RestorePair(uint8_t* pair, VMExec* vm)
{
    vm->other = Read64<DVObjectBase*>(pair);
    vm->self = Read64<DVObjectBase*>(pair + 8);
    return pair + 16;
}

// What was collected into the with-list: its count and the first two found.
struct Collection {
    int32_t count = 0;
    CInstance* firstTwo[2] = {nullptr, nullptr};
};

// Sets up the loop over what was collected; the saved pair is pushed.
uint8_t* EnterCollection(uint32_t word, uint8_t* sp, VMExec* vm, const Collection& c)
{
    if (c.count == 0) {
        g_InstanceServices.withClear();
        return SkipBody(word, sp, vm);
    }
    vm->other = vm->self;
    if (c.count <= 2) {
        g_InstanceServices.withClear();
        vm->self = AsObject(c.firstTwo[0]);
        DVObjectBase* second = c.count == 2 ? AsObject(c.firstTwo[1]) : nullptr;
        return PushWord(sp, int64_t(reinterpret_cast<intptr_t>(second)));
    }
    // Entry 0 ends the walk; the last collected runs first, straight away.
    auto** list = static_cast<CInstance**>(
        MemoryManager::Alloc(sizeof(CInstance*) * size_t(c.count), "VO_Ziriro/Files/Code/VM_Exec", __LINE__));
    list[0] = nullptr;
    for (int32_t i = 1; i < c.count; ++i) list[i] = g_InstanceServices.withTakeFirst();
    vm->self = AsObject(g_InstanceServices.withTakeFirst());
    g_InstanceServices.withClear();
    sp -= 16;
    Write64(sp, list + c.count); // cursor
    Write64(sp + 8, list);       // base
    return PushWord(sp, VM_WITH_LIST_MODE);
}

} // namespace

// ---- Handlers -------------------------------------------------------------------------

VM_HANDLER(DoBranch)
{
    (void)operand;
    CountBranch();
    return Branch(word, sp, vm);
}

VM_HANDLER(DoBranchTrue)
{
    (void)operand;
    return BranchIf(true, word, sp, vm);
}

VM_HANDLER(DoBranchFalse)
{
    (void)operand;
    return BranchIf(false, word, sp, vm);
}

VM_HANDLER(DoCall)
{
    const int32_t argc = int32_t(word & 0xFFFFu);
    switch (Instr::Type1(word)) {
    case BT_INT: {
        if (!Instr::HasOperand(word)) break;
        const int32_t id = VM_ReadI32(operand);
        if (id == FUNCTION_ID_SCRIPT_BY_ARGUMENT) return CallScriptByArgument(argc, sp, vm);
        if (FunctionId_IsScript(id)) return CallScript(id, argc, sp, vm);
        if (FunctionId_IsExtension(id)) return CallExtension(id - FUNCTION_ID_EXTENSION_BASE, argc, sp, vm);
        return CallBuiltin(id, argc, sp, vm);
    }
    case BT_VARIABLE: return CallValue(argc, sp, vm);
    default: break;
    }
    VM_Error(vm, "DoCall :: Execution Engine type error");
    return sp;
}

VM_HANDLER(DoCallScriptDirect) { return CallScript(VM_ReadI32(operand), int32_t(word & 0xFFFFu), sp, vm); }

VM_HANDLER(DoCallBuiltinDirect) { return CallBuiltin(VM_ReadI32(operand), int32_t(word & 0xFFFFu), sp, vm); }

VM_HANDLER(DoPushEnv)
{
    (void)operand;
    if (word & VM_PUSHENV_STRUCT_FORM) {
        if (!VM_StackHas(vm, sp, 16)) return sp;
        RValue* top = VM_Top(sp);
        if (top->Kind() != VALUE_OBJECT || !top->obj) {
            RValue_FreeIfOwned(top);
            VM_Error(vm, "FOo");
            return sp + 16;
        }
        DVObjectBase* environment = top->obj;
        RValue_FreeIfOwned(top);
        sp = PushWord(PushSavedPair(sp + 16, vm), 0);
        vm->other = vm->self;
        vm->self = environment;
        return sp;
    }

    if (!VM_StackHas(vm, sp, 4)) return sp;
    int32_t target = VM_ReadI32(sp);
    sp += 4;
    DVObjectBase* environment = nullptr;
    if (target == INSTANCE_STACKTOP) {
        if (!VM_StackHas(vm, sp, 16)) return sp;
        RValue value;
        std::memcpy(static_cast<void*>(&value), sp, 16);
        sp += 16;
        switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            target = RValue_ToInt32(&value);
            RValue_FreeIfOwned(&value);
            break;
        case VALUE_OBJECT:
            environment = value.obj;
            if (!environment) return SkipBody(word, PushSavedPair(sp, vm), vm);
            break;
        case VALUE_UNDEFINED: return SkipBody(word, PushSavedPair(sp, vm), vm);
        default:
            RValue_FreeIfOwned(&value);
            Code_RaiseError("invalid with reference");
            return SkipBody(word, PushSavedPair(sp, vm), vm);
        }
    }

    sp = PushSavedPair(sp, vm);
    if (environment) {
        vm->other = vm->self;
        vm->self = environment;
        return PushWord(sp, 0);
    }
    g_InstanceServices.withClear();
    Collection found;
    switch (target) {
    case INSTANCE_SELF:
    case INSTANCE_BUILTIN: vm->other = vm->self; return PushWord(sp, 0);
    case INSTANCE_OTHER: {
        DVObjectBase* self = vm->self;
        vm->self = vm->other;
        vm->other = self;
        return PushWord(sp, 0);
    }
    case INSTANCE_ALL:
        found.count = g_InstanceServices.withCollect(ALL_INSTANCES, found.firstTwo);
        return EnterCollection(word, sp, vm, found);
    case INSTANCE_GLOBAL:
    case INSTANCE_LOCAL:
        // Under the error probe VM_Error only stops the run: no branch after it.
        VM_Error(vm, target == INSTANCE_GLOBAL ? "Cannot use global in with statement"
                                               : "Cannot use local in with statement");
        return PushWord(sp, 0);
    default: break;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = g_InstanceServices.findById(target);
        if (!instance || !Instance_IsActive(instance)) return SkipBody(word, sp, vm);
        vm->other = vm->self;
        vm->self = AsObject(instance);
        return PushWord(sp, 0);
    }
    if (target < 0) return SkipBody(word, sp, vm);
    found.count = g_InstanceServices.withCollect(target, found.firstTwo);
    if (found.count < 0) return SkipBody(word, sp, vm);
    return EnterCollection(word, sp, vm, found);
}

VM_HANDLER(DoPopEnv)
{
    (void)operand;
    if (!VM_StackHas(vm, sp, VM_WITH_FRAME_BYTES)) return sp;
    const bool drop = Instr::Types(word) == VM_POPENV_DROP_FORM;
    const int64_t iteration = Read64<int64_t>(sp);
    if (iteration == VM_WITH_LIST_MODE) {
        if (!VM_StackHas(vm, sp, VM_WITH_LIST_FRAME_BYTES)) return sp;
        auto** cursor = Read64<CInstance**>(sp + 8);
        if (!drop && *--cursor) {
            vm->self = AsObject(*cursor);
            Write64(sp + 8, cursor);
            return Branch(word, sp, vm);
        }
        MemoryManager::Free(Read64<CInstance**>(sp + 16), false);
        return RestorePair(sp + 24, vm);
    }
    if (iteration != 0 && !drop) {
        vm->self = reinterpret_cast<DVObjectBase*>(intptr_t(iteration));
        std::memset(sp, 0, 8); // the pending instance is taken
        return Branch(word, sp, vm);
    }
    return RestorePair(sp + 8, vm);
}
