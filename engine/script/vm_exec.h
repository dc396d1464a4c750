// The bytecode executor: one VMExec per running VM_Exec, a value stack that
// grows downwards inside one block, call frames written on that stack (so
// bytecode-to-bytecode calls cost no native stack), and try records through
// which script exceptions cross interpreted frames.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "script/bytecode.h"

struct RValue;
struct CCode;
struct CScript;
class DVObjectBase;
class CInstance;

struct VMTryRecord {
    VMTryRecord* previous;
    DVObjectBase* self;
    DVObjectBase* other;
    int32_t resumePosition; // from the stack base to just above the hook's arguments
    int32_t catchTarget;    // code offset, -1 none
    int32_t finallyTarget;  // code offset, -1 none
    int32_t argumentCount;
    int32_t argumentsPosition; // from the stack base
    int32_t writeContextDepth; // the collector's write-context depth minus 1
};

inline constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

// Written directly below the arguments of a bytecode call. Distances count
// from the stack top (base + size) so that they survive the block's growth.
struct VMFrame {
    uint32_t marker;
    int32_t programCounter;
    int32_t argumentCount;
    int32_t previousFrame; // -1: the caller had none
    int32_t localsBorrowed;
    int32_t callerArguments;
    DVObjectBase* self;
    DVObjectBase* other;
    CCode* code; // the caller's: its line data, source and name come back from it
    VMBuffer* buffer;
    VMTryRecord* tryRecord;
    DVObjectBase* locals;
};

struct VMExec {
    VMExec* inner;
    VMExec* outer;
    uint8_t* stackBase;
    int32_t localsBorrowed;
    DVObjectBase* locals;
    DVObjectBase* self;
    DVObjectBase* other;
    CCode* code;
    RValue* arguments;
    int32_t argumentCount;
    const uint8_t* codeBytes;
    VMFrame* frame;
    VMBuffer* buffer;
    const char* name;
    VMBuffer* lineData;
    const char* source;
    int32_t stackSize;
    int32_t programCounter;
    int32_t handlerIndex;
    int32_t callDepth;
    int32_t codeLength;
    int32_t currentInstruction;
    VMHandler* handlers;
    int32_t* offsetMap;
    const VMDecoded* decoded;
    bool mainThread; // the run is on the main thread (or none is tagged yet)

    uint8_t* StackTop() const { return stackBase + stackSize; }
};

// ---- Limits -------------------------------------------------------------------------

inline constexpr int32_t VM_STACK_BLOCK = 32768;
inline constexpr int32_t VM_STACK_MARGIN = 1024;
inline constexpr int32_t VM_STACK_STEP = 16384;
// The value stack never grows past this; runaway recursion becomes a script error.
inline constexpr int32_t VM_STACK_LIMIT = 8 * 1024 * 1024;
// Native stack a nested interpreter run must leave free (at most a quarter of
// the thread's stack): below it the run is refused with a script error, which
// the reporting and unwinding still have room for.
inline constexpr int64_t VM_NATIVE_STACK_RESERVE = 256 * 1024;

// ---- Global executor state ------------------------------------------------------------

extern VMExec* g_VMCurrent;
// The current argument list, read by the argument builtin variables.
extern RValue* g_VMArguments;
extern int32_t g_VMArgumentCount;
// The debugger's string table for type-7 pushes.
extern const char* const* g_VMDebugStrings;
extern int32_t g_VMDebugStringCount;
// Settings of other subsystems the executor reads.
extern bool g_VMBadRefsIgnore; // debug_event "VMBadRefsIgnore"

// ---- Entry points ---------------------------------------------------------------------

// Runs a bytecode code object. result (may be null) receives a top-level result.
void VM_Exec(CCode* code, DVObjectBase* self, DVObjectBase* other, RValue* result, DVObjectBase* locals, int32_t argc,
             RValue* args);
// Enters a bytecode script whose argc arguments lie on top of the stack.
uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMExec* vm, DVObjectBase* locals);
// Leaves the innermost frame; answers the stack just above the callee's arguments.
uint8_t* VM_ReturnFromCall(uint8_t* sp, VMExec* vm);
uint8_t* VM_GrowStack(uint8_t* sp, VMExec* vm, int32_t bytes);
void* VMStackPool_AllocPage(bool zeroFill);
bool VM_HasActiveTryBlock();

// The interpreter's error entry: a script exception on the main thread once
// the variable tables exist; with the error probe on it only stops the run.
// Otherwise the error is shown (off the main thread, by the main thread at its
// next frame), the game asked to end, and the run stops.
void VM_Error(VMExec* vm, const char* format, ...) KELVRIN_PRINTF(2, 3);

// Moves the program counter (a byte offset into the current code) and the
// handler index with it. A target outside the code, not on a word boundary
// or inside an operand raises VM_Error; the code length itself ends the run.
void VM_JumpOutside(VMExec* vm, int32_t target);
inline void VM_Jump(VMExec* vm, int32_t target)
{
    if (uint32_t(target) < uint32_t(vm->codeLength) && (target & 3) == 0) {
        const int32_t index = vm->offsetMap[target / 4];
        if (index >= 0) {
            vm->programCounter = target;
            vm->handlerIndex = index;
            return;
        }
    }
    VM_JumpOutside(vm, target);
}
// Ends the current run after the running instruction.
inline void VM_Stop(VMExec* vm) { vm->programCounter = vm->codeLength; }

// Total call depth over the executor chain (each executor's depth + 1).
int32_t VM_TotalCallDepth();

// ---- Try records and the unwinding state -------------------------------------------------

struct VMUnwindState {
    bool inFlight;  // a thrown value travels through interpreted code
    bool unwinding; // interpreted frames are being popped
    VMExec* target; // the executor to resume
    int32_t resumePosition;
    int32_t argumentCount;
    RValue* arguments;
    int32_t writeContextDepth;
};
extern VMUnwindState g_VMUnwind;
// The pending thrown value.
extern RValue g_VMPendingException;

// The try hooks of interpreted code.
void VM_TryHook(VMExec* vm, uint8_t* resumeAt, int32_t catchTarget, int32_t finallyTarget);
void VM_TryUnhook(VMExec* vm);

// Throws the pending value through interpreted frames to the nearest try
// record with a target; with none it leaves as a native script exception.
void Exception_UnwindInterpreter();
// A native script exception that reached a run loop with an active try block.
void Exception_ThrowIntoInterpreter(const RValue* value);
// Throws an "Error" struct named "ReferenceError" with the message.
void Code_ThrowReferenceError(const char* message);
