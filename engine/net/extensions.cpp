#include "net/extensions.h"

#include <cstring>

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
    for (int32_t i = 0; i < g_count; ++i)
        if (g_functions[i].name && std::strcmp(g_functions[i].name, name) == 0) return i;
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

bool Extension_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                            RValue* result)
{
    int32_t kind = 0, dll = 0;
    if (!Extension_GetFunctionKind(index, &kind, &dll)) return false;
    switch (kind) {
    case 0: Extension_CallDLLFunction(self, other, dll, argc, args, result); return true;
    case 2: Extension_CallFunctionFromScriptId(self, other, index, argc, args, result); return true;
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
    Extension_CallFunction(self, other, id - 500000, argc, args, result);
}
