#include "script/script_builtins.h"

#include <algorithm>

#include "script/args.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/script.h"
#include "script/string.h"
#include "script/type_builtins.h"
#include "script/value.h"

namespace {

bool IsMethod(const RValue& v) { return v.Kind() == VALUE_OBJECT && v.obj && v.obj->kind == OBJECT_KIND_METHOD; }

// A method's function, or the argument read as a script reference index (unchecked).
int32_t FunctionIdOf(const RValue* args, int32_t argc)
{
    if (argc < 1) return Arg_GetRefIndex(&g_UndefinedArgument, 0, REFTYPE_SCRIPT, 0, nullptr, true);
    if (IsMethod(args[0])) return Method_GetFunctionIndex(&args[0]);
    return Arg_GetRefIndex(args, 0, REFTYPE_SCRIPT, 0, nullptr, true);
}

bool IsBuiltinId(int32_t id) { return uint32_t(id) < uint32_t(FUNCTION_ID_SCRIPT_BASE) && id < g_BuiltinCount; }

// Lets a constructor run as a plain call while it is in scope.
class NewDepthScope {
public:
    NewDepthScope() : m_saved(g_NewDepth) { g_NewDepth = 1; }
    ~NewDepthScope() { g_NewDepth = m_saved; }
    NewDepthScope(const NewDepthScope&) = delete;
    NewDepthScope& operator=(const NewDepthScope&) = delete;

private:
    int32_t m_saved;
};

// Runs function `id` on argc values (a negative count is none) into result.
void Execute(int32_t id, RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    argc = std::max(argc, 0);
    if (IsBuiltinId(id)) {
        const BuiltinEntry& entry = g_BuiltinTable[id];
        const BuiltinEntry* running = g_RunningBuiltin;
        g_RunningBuiltin = &entry;
        entry.function(result, self, other, argc, args);
        g_RunningBuiltin = running;
        return;
    }
    if (Script_Get(id - FUNCTION_ID_SCRIPT_BASE) == nullptr) {
        Code_RaiseError("Trying to execute non-existing script.");
        return;
    }
    RValue returned;
    RValue_InitUndefined(&returned);
    Function_ExecuteById(id, self, other, argc, &returned, args);
    RValue_Free(&result);
    result = returned;
}

// Counted copies of the call's arguments: on the stack when small, else in
// the frame's scratch arena; released (and left undefined) on every way out.
class ArgumentCopies {
public:
    ArgumentCopies(const RValue* source, int32_t count) : m_count(count)
    {
        m_values =
            count <= kOnStack ? m_local : static_cast<RValue*>(Nursery_AllocAligned(sizeof(RValue) * size_t(count)));
        for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&m_values[i], &source[i]);
    }
    ~ArgumentCopies()
    {
        for (int32_t i = 0; i < m_count; ++i) {
            RValue_Free(&m_values[i]);
            RValue_InitUndefined(&m_values[i]);
        }
        if (m_values != m_local) Nursery_Free(m_values);
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;
    RValue* Values() { return m_values; }

private:
    static constexpr int32_t kOnStack = 2048 / int32_t(sizeof(RValue));
    RValue m_local[kOnStack];
    RValue* m_values;
    int32_t m_count;
};

} // namespace

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = Arg_GetRefIndex(args, 0, REFTYPE_SCRIPT, 0, nullptr, true);
    RValue_Free(&result);
    RValue_InitReal(&result, Script_Exists(id) ? 1 : 0);
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (IsMethod(args[0])) {
        auto* method = static_cast<CScriptRef*>(args[0].obj);
        if (method->functionName == nullptr && method->compiledFunction != nullptr) {
            const CScript* script = Script_FindByFunction(method->compiledFunction);
            for (int32_t i = 0; script != nullptr && i < Script_Count(); ++i)
                if (Script_Get(i) == script) method->functionName = Script_GetName(i);
        }
        if (method->functionName != nullptr) {
            RValue_Free(&result);
            RValue_InitStringCopy(&result, method->functionName);
        }
        return;
    }
    const int32_t id = Arg_GetRefIndex(args, 0, REFTYPE_SCRIPT, 0, nullptr, true);
    const char* name = id < 0                                                ? "<undefined>"
                       : id < FUNCTION_ID_SCRIPT_BASE && id < g_BuiltinCount ? g_BuiltinTable[id].name
                       : id < FUNCTION_ID_SCRIPT_BASE                        ? "<unknown>"
                                                                             : Script_GetName(id);
    RValue_Free(&result);
    RValue_InitStringCopy(&result, name);
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    NewDepthScope newDepth;
    const int32_t id = FunctionIdOf(args, argc);
    Execute(id, result, self, other, argc - 1, args + 1);
}

void F_ScriptExecuteExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const RValue* elements = nullptr;
    int32_t n = 0;
    const bool hasArray = argc >= 2 && args[1].Kind() == VALUE_ARRAY;
    if (hasArray && args[1].arr != nullptr && args[1].arr->elements != nullptr) {
        elements = args[1].arr->elements;
        n = args[1].arr->length;
    }
    if (argc >= 3) {
        const int32_t offset = Arg_GetInt32(args, 2);
        if (offset < 0 || offset > n) {
            Code_RaiseError("array base offset %d is out of range 0..%d", offset, n);
            return;
        }
        n -= offset;
        if (elements != nullptr) elements += offset;
    }
    if (argc >= 4) n = std::max(std::min(Arg_GetInt32(args, 3), n), 0);
    if (argc >= 2 && !hasArray) {
        Code_RaiseError("script_execute_ext : argument 2 is not an array");
        return;
    }
    NewDepthScope newDepth;
    const int32_t id = FunctionIdOf(args, argc);
    ArgumentCopies copies(elements, n);
    Execute(id, result, self, other, n, copies.Values());
}
