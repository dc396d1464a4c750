// Script exceptions crossing interpreted frames: try records, the unwinding
// of frames to the nearest handler, and the reference error.
#include <cstring>
#include <string>

#include "script/conversions.h"

#include "script/array.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/variable_access.h"
#include "script/vm_exec.h"
#include "script/vm_unwind.h"

VMUnwindState g_VMUnwind = {};
RValue g_VMPendingException = {{0}, 0, VALUE_UNDEFINED};

namespace {

uint8_t* StackTop(const VMExec* vm) { return vm->stackBase + vm->stackSize; }

VMFrame* PreviousFrame(const VMExec* vm, const VMFrame* frame)
{
    return frame->previousFrame < 0 ? nullptr : reinterpret_cast<VMFrame*>(StackTop(vm) - frame->previousFrame);
}

void SetPending(const RValue* value)
{
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue_FreeIfOwned(&g_VMPendingException);
    g_VMPendingException = copy;
}

[[noreturn]] void RaiseUnhandled()
{
    if (DVKRSException_IsStruct(&g_VMPendingException)) throw DVKRSException(&g_VMPendingException);
    TextBuffer text;
    TextBuffer_AppendValue(&text, &g_VMPendingException);
    const char* message = text.data ? text.data : "";
    RValue* callstack = nullptr;
    if (g_VMPendingException.Kind() == VALUE_OBJECT && g_VMPendingException.obj)
        callstack = DVObjectBase_FindMemberByName(g_VMPendingException.obj, "callstack");
    if (callstack) {
        TextBuffer stack;
        TextBuffer_AppendValue(&stack, callstack);
        std::string both = std::string(message) + '\0' + (stack.data ? stack.data : "");
        TextBuffer_Free(&text);
        TextBuffer_Free(&stack);
        Code_RaiseError("Unable to find a handler for exception %s\n%s\n", both.c_str(),
                        both.c_str() + std::strlen(both.c_str()) + 1);
    } else {
        std::string copy = message;
        TextBuffer_Free(&text);
        Code_RaiseError("Unable to find a handler for exception %s\n", copy.c_str());
    }
    // Errors that do not throw (off the main thread) end here as a plain exception.
    throw DVKRSException(&g_VMPendingException);
}

} // namespace

bool VM_HasActiveTryBlock()
{
    for (VMExec* e = g_VMCurrent; e; e = e->outer) {
        for (VMFrame* f = e->frame; f; f = PreviousFrame(e, f)) {
            if (f->marker != VM_FRAME_MARKER) break;
            if (VMTryRecord* r = f->tryRecord) {
                if (r->catchTarget != -1 || r->finallyTarget != -1) return true;
                break;
            }
        }
    }
    return false;
}

void VM_TryHook(VMExec* vm, uint8_t* resumeAt, int32_t catchTarget, int32_t finallyTarget)
{
    if (!vm || !vm->frame) return;
    auto* r = static_cast<VMTryRecord*>(MM_ALLOC(sizeof(VMTryRecord)));
    r->previous = vm->frame->tryRecord;
    r->self = vm->self;
    r->other = vm->other;
    r->resumePosition = int32_t(StackTop(vm) - resumeAt);
    r->catchTarget = catchTarget;
    r->finallyTarget = finallyTarget;
    r->argumentCount = g_VMArgumentCount;
    r->argumentsPosition = int32_t(StackTop(vm) - reinterpret_cast<uint8_t*>(g_VMArguments));
    r->writeContextDepth = GC_GetWriteContextDepth() - 1;
    vm->frame->tryRecord = r;
}

void VM_TryUnhook(VMExec* vm)
{
    if (!vm || !vm->frame || !vm->frame->tryRecord) return;
    VMTryRecord* r = vm->frame->tryRecord;
    vm->self = r->self;
    vm->other = r->other;
    vm->frame->tryRecord = r->previous;
    MM_FREE(r);
}

void Exception_UnwindInterpreter()
{
    for (VMExec* e = g_VMCurrent; e; e = e->outer) {
        while (e->callDepth > 0 && e->frame && !e->frame->tryRecord) {
            VM_ReturnFromCall(nullptr, e);
            g_VMUnwind.unwinding = true;
        }
        VMTryRecord* r = e->frame ? e->frame->tryRecord : nullptr;
        if (r && (r->catchTarget != -1 || r->finallyTarget != -1)) {
            VM_Jump(e, r->catchTarget != -1 ? r->catchTarget : r->finallyTarget);
            g_VMUnwind.target = e;
            g_VMUnwind.resumePosition = r->resumePosition;
            g_VMUnwind.argumentCount = r->argumentCount;
            g_VMUnwind.arguments = reinterpret_cast<RValue*>(StackTop(e) - r->argumentsPosition);
            g_VMUnwind.writeContextDepth = r->writeContextDepth;
            g_VMUnwind.unwinding = true;
            return;
        }
    }
    g_VMUnwind.unwinding = false;
    g_VMUnwind.target = nullptr;
    RaiseUnhandled();
}

void Exception_ThrowIntoInterpreter(const RValue* value)
{
    SetPending(value);
    g_VMUnwind.inFlight = true;
    g_VariableNotFound = false;
    g_ArrayIndexError.raised = false;
    Exception_UnwindInterpreter();
}

void Code_ThrowReferenceError(const char* message)
{
    DVObjectBase* error = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    error->className = "Error";
    error->prototype = nullptr;
    error->AddStringByName("message", message);
    error->AddStringByName("name", "ReferenceError");
    error->AddStringByName("callstack", "");
    DVObjectBase* constructor = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    constructor->prototype = Struct_CreateRootPrototype();
    constructor->AddObjectByName("constructor", error, MEMBER_ATTR_HIDDEN);
    error->AddObject(0, constructor);
    RValue thrown;
    RValue_InitObject(&thrown, error);
    SetPending(&thrown);
    g_VMUnwind.inFlight = true;
    Exception_UnwindInterpreter();
}

// ---- The try builtins ------------------------------------------------------------------

void F_TryHook(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    (void)result;
    if (argc < 2) return;
    VM_TryHook(g_VMCurrent, reinterpret_cast<uint8_t*>(args + argc), RValue_ToInt32(&args[0]),
               RValue_ToInt32(&args[1]));
}

void F_TryUnhook(RValue&, CInstance*, CInstance*, int32_t, RValue*) { VM_TryUnhook(g_VMCurrent); }

void F_Throw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    SetPending(argc > 0 ? &args[0] : &undefined);
    g_VMUnwind.inFlight = true;
    Exception_UnwindInterpreter();
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    g_VMUnwind.inFlight = false;
    g_VMUnwind.target = nullptr;
}

void F_FinishFinally(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!g_VMUnwind.inFlight) return;
    Exception_UnwindInterpreter();
    RValue_FreeIfOwned(&result);
    RValue_CopyConstruct(&result, &g_VMPendingException);
}
