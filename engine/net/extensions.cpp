#include "net/extensions.h"

#include <cstring>

namespace {
const ExtensionFunction* g_functions = nullptr;
int32_t g_count = 0;
}  // namespace

void Extension_SetFunctionTable(const ExtensionFunction* functions, int32_t count) {
  g_functions = functions;
  g_count = functions && count > 0 ? count : 0;
}

int32_t Extension_FunctionCount() { return g_count; }

int32_t Extension_FindFunction(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < g_count; ++i)
    if (g_functions[i].name && std::strcmp(g_functions[i].name, name) == 0) return i;
  return -1;
}

const char* Extension_GetFunctionName(int32_t id) {
  if (id < 0 || id >= g_count) return nullptr;
  const char* name = g_functions[id].name;
  return name && *name ? name : nullptr;
}
