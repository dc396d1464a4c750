#include "script/extensions.h"

#include <cstring>
#include <vector>

#include "script/calls.h"
#include "script/function_registry.h"
#include "script/script.h"
#include "script/value.h"

namespace {
const ExtensionFunction* g_functions = nullptr;
int32_t g_count = 0;
} // namespace

void Extension_SetFunctionTable(const ExtensionFunction* functions, int32_t count)
{
    g_functions = functions;
    g_count = functions && count > 0 ? count : 0;
}

int32_t Extension_FunctionCount() { return g_count; }

int32_t Extension_FindFunction(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i) {
        const ExtensionFunction& f = g_functions[i];
        if ((f.externalName && std::strcmp(f.externalName, name) == 0) || (f.name && std::strcmp(f.name, name) == 0))
            return i;
    }
    return -1;
}

const char* Extension_GetFunctionName(int32_t id)
{
    if (id < 0 || id >= g_count) return nullptr;
    const char* name = g_functions[id].name;
    return name && *name ? name : nullptr;
}

namespace {
ExtensionDLLBridge g_bridge = nullptr;
} // namespace

void Extension_SetDLLBridge(ExtensionDLLBridge bridge) { g_bridge = bridge; }

bool Extension_GetFunctionKind(int32_t index, int32_t* kind, int32_t* dllFunction)
{
    if (index < 0 || index >= g_count) return false;
    *kind = g_functions[index].kind;
    *dllFunction = g_functions[index].dllFunction;
    return true;
}

namespace {

// A function of an extension's script file: its body is the game script of
// the same name, called as a method value of that script would be. False
// when the game has no such script.
bool CallScriptFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result)
{
    const int32_t script = Script_FindByName(g_functions[index].name);
    if (script < FUNCTION_ID_SCRIPT_BASE) return false;
    RValue callee;
    RValue_InitReal(&callee, script);
    std::vector<RValue*> pointers(size_t(argc > 0 ? argc : 0));
    for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = &args[i];
    Method_CallValue(self, other, result, argc, &callee, pointers.data());
    return true;
}

} // namespace

bool Extension_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                            RValue* result)
{
    int32_t kind = 0, dll = 0;
    if (!Extension_GetFunctionKind(index, &kind, &dll)) return false;
    switch (kind) {
    case 0: Extension_CallDLLFunction(self, other, dll, argc, args, result); return true;
    case 2: return CallScriptFunction(self, other, index, argc, args, result);
    default: return false;
    }
}

void Extension_CallDLLFunction(CInstance* self, CInstance* other, int32_t dllFunction, int32_t argc, RValue* args,
                               RValue* result)
{
    if (g_bridge) g_bridge(self, other, dllFunction, argc, args, result);
}

void Extension_CallFunctionFromScriptId(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                                        RValue* result)
{
    Extension_CallFunction(self, other, id - FUNCTION_ID_EXTENSION_BASE, argc, args, result);
}
