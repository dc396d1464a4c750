// The builtin registry (every engine builtin reachable by name and by index)
// and the link record through which the compiled scripts hand the runtime the
// names they use.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;
class CInstance;
struct StackTraceFrame;

// Native shapes of builtins, compiled scripts and object events.
using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
using ScriptFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv);
using ObjectEventFunction = void (*)(CInstance* self, CInstance* other);

struct BuiltinEntry {
    const char* name; // the registrant's constant text, never copied
    BuiltinFunction function;
    int32_t argumentCount; // -1: any number
};

// Function identifiers: one signed 32-bit number names any callable.
inline constexpr int32_t FUNCTION_ID_NONE = -1;
inline constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
inline constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
inline constexpr bool FunctionId_IsBuiltin(int32_t id) { return id >= 0 && id < FUNCTION_ID_SCRIPT_BASE; }
inline constexpr bool FunctionId_IsScript(int32_t id)
{
    return id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE;
}
inline constexpr bool FunctionId_IsExtension(int32_t id) { return id >= FUNCTION_ID_EXTENSION_BASE; }

// The table itself, read by the call paths. Indices never change while the
// game runs.
extern BuiltinEntry* g_BuiltinTable;
extern int32_t g_BuiltinCount;
extern int32_t g_BuiltinCapacity;

// Registers a builtin. The flag is accepted and ignored. A name registered
// twice raises an error; the later entry wins the name.
void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount, bool flag);
// While capturing, Function_Add appends to `into` instead of the table: a
// table that registers other areas' builtins in its own order gathers their
// natives this way.
void Function_BeginCapture(std::vector<BuiltinEntry>* into);
void Function_EndCapture();
// Looks a name up as a script, then an extension function, then a builtin.
bool Function_Find(const char* name, int32_t* id);
// The builtin table index of the name (scripts and extensions aside), or -1.
int32_t Function_FindBuiltin(const char* name);
// Replaces the native of a registered builtin; unknown names are ignored.
void Function_Replace(const char* name, BuiltinFunction function);
// Copies an entry's fields; an index out of range leaves the outputs alone.
void Function_GetInfo(int32_t index, const char** name, BuiltinFunction* function, int32_t* argumentCount);
// Frees the table array (the name map is kept).
void Function_FreeTable();
// Empties the name map, so that a relaunch in the same process registers the
// builtins again without them counting as registered twice.
void Function_ClearNames();

// The entry a compiled call by index reaches. An index that never resolved
// (-1) or lies outside the table raises an error naming the function and
// gives null.
const BuiltinEntry* Function_EntryForCall(int32_t index, const char* name);

// ---- The compiled-code link ---------------------------------------------

struct VariableRef {
    const char* name;
    int32_t id; // -1 in the compiled code, set at load
};

struct BuiltinRef {
    const char* name;
    int32_t index; // 0 in the compiled code, set at load to a function id
};

struct CompiledFunctionEntry {
    const char* name;      // "krs_Script_...", "krs_GlobalScript_...", "krs_Object_...", ...
    void* function;        // ScriptFunction or ObjectEventFunction, by the name's form
    VariableRef* idRecord; // null for the trailing global scripts
};

struct CompiledCodeLink {
    const void* embeddedGameData;
    uint32_t embeddedGameDataSize;
    int32_t declaredVariableCount;
    int32_t variableTableSize;
    int32_t compiledFunctionCount;
    VariableRef** variableRefs; // null-terminated
    BuiltinRef** builtinRefs;   // null-terminated
    CompiledFunctionEntry* compiledFunctions;
    StackTraceFrame** stackTraceHead;
};

// The compiled code's entry that fills a link record. The game installs its
// filler at start-up; with none installed the record stays empty (no
// compiled code).
using CompiledCodeLinker = void (*)(CompiledCodeLink* link);
void Code_SetCompiledCodeLinker(CompiledCodeLinker linker);
void Code_LinkCompiledCode(CompiledCodeLink* link);

// The function parts of resolving a link after the chunk loop: every
// BuiltinRef gets its function id (-1 when not found); every compiled
// function with an id record gets its id when found and above 0. Each
// returns the number of records walked.
int32_t CompiledCodeLink_ResolveBuiltins(const CompiledCodeLink* link);
int32_t CompiledCodeLink_ResolveFunctions(const CompiledCodeLink* link);
