// Calls from compiled code: the script stack trace, argument arrays, calls of
// builtins, extension functions and method values, static objects and the
// constructor protocol, and the with-statement iterator. The interpreter uses
// the same entry points.
#pragma once

#include <cstdint>

#include "script/function_registry.h"

struct RValue;
class DVObjectBase;
class CInstance;

// ---- Stack trace -----------------------------------------------------------

struct StackTraceFrame {
    StackTraceFrame* next;
    const char* name;
    int32_t line; // 0-based line of the running statement; negative: none
};
// The innermost frame; its address goes to the runtime through the link.
extern StackTraceFrame* g_StackTraceHead;

inline StackTraceFrame* StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line)
{
    frame->next = g_StackTraceHead;
    frame->name = name;
    frame->line = line;
    g_StackTraceHead = frame;
    return frame;
}
// Does not check that the frame is the head.
inline void StackTrace_Pop(StackTraceFrame* frame) { g_StackTraceHead = frame->next; }

// A compiled function's frame: pushed on entry, popped on every exit,
// exceptions included.
class StackTraceScope {
public:
    explicit StackTraceScope(const char* name, int32_t line = -1) { StackTrace_Push(&m_frame, name, line); }
    ~StackTraceScope() { StackTrace_Pop(&m_frame); }
    StackTraceScope(const StackTraceScope&) = delete;
    StackTraceScope& operator=(const StackTraceScope&) = delete;
    void Line(int32_t line) { m_frame.line = line; }
    const StackTraceFrame& Frame() const { return m_frame; }

private:
    StackTraceFrame m_frame;
};

// ---- Arguments ---------------------------------------------------------------

// A compiled function's own copy of its arguments: count = max(argc, declared).
struct ArgArray {
    int32_t count;
    RValue** items;
};
ArgArray* ArgArray_Init(ArgArray* array, int32_t argc, int32_t declaredCount, RValue** argv);
void ArgArray_Free(ArgArray* array);

// The never-written undefined value that an argument past argc reads.
extern const RValue g_UndefinedArgument;
inline const RValue* Arg_OrUndefined(int32_t argc, RValue** argv, int32_t i)
{
    return i < argc ? argv[i] : &g_UndefinedArgument;
}

// ---- Calls -------------------------------------------------------------------

// The builtin being called (named in argument errors), or null.
extern const BuiltinEntry* g_RunningBuiltin;
// Whether a method bound to a struct sees the caller's self as other.
extern bool g_MethodOther;

// Builtins get a bitwise copy of their arguments; no references are taken.
RValue* Builtin_CallByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                            RValue** argv);
// The compiled form: a link record that never resolved raises an error
// naming the function instead of calling.
RValue* Builtin_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, const BuiltinRef* ref,
                     RValue** argv);
// Extension functions (ids from 500000) get counted copies, released after.
RValue* Extension_CallByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                              RValue** argv);
// The "@@string@@" builtin, called directly.
RValue* Builtin_CallString(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv);

// Calls a value: a method, or a number naming a function.
RValue* Method_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                         RValue** argv);
// Runs a method object; 2 while an exception unwinds through the interpreter.
int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, DVObjectBase* method, int32_t argc,
                    RValue* args);
// Callbacks of the array builtins and of engine code; 1 when the value is no method.
int32_t Method_CallWithSelfOther(CInstance* self, CInstance* other, RValue* result, const RValue* value, int32_t argc,
                                 RValue* args);
int32_t Method_CallIfMethod(CInstance* self, RValue* result, const RValue* value, int32_t argc, RValue* args);

// ---- Objects for compiled code -----------------------------------------------

DVObjectBase* Script_GetStaticObject(int32_t functionId);
// Drops the cached answers of Script_GetStaticObject (the script table is going away).
void Script_ForgetStaticObjects();
void Constructor_CountNew();
void Constructor_SetPrototype(DVObjectBase* object, DVObjectBase* staticObject);
// The new-depth counter that `new` sets to 1 around a constructor call.
extern int32_t g_NewDepth;
void RValue_InitNewStruct(RValue* dst);
void Method_InitEmpty(RValue* dst);
// dst (raw storage) becomes an unbound method of a builtin, script or
// extension function id, as the method builtin makes it.
void Method_InitForFunction(RValue* dst, int32_t functionId);
// An array literal of `count` values, each stored with a reference.
RValue* Array_FromValues(RValue* dst, DVObjectBase* writeContext, int32_t count, RValue** values);
DVObjectBase* Locals_Create(int32_t size);

// ---- with --------------------------------------------------------------------

struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;
    CInstance** cursor;
};
// The number of instances to visit (-1 or 0: none); self and other are set
// for the first visit.
int32_t WithIterator_Begin(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, const RValue* target);
bool WithIterator_Next(WithIterator* it, CInstance** selfSlot);
void WithIterator_End(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot);
void WithIterator_FreeList(WithIterator* it);
