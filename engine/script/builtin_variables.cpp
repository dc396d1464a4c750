#include "script/builtin_variables.h"

#include <cstdlib>
#include <cstring>

#include "script/strintmap.h"
#include "script/value.h"
#include "script/variable_names.h"

BuiltinVariable g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
int32_t g_BuiltinVariableGlobalBoundary = 0;

static StrIntMap& BuiltinNames() {
  static StrIntMap map(8);
  return map;
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
  if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) return;
  BuiltinVariable& e = g_BuiltinVariables[g_BuiltinVariableCount];
  std::free(e.name);
  e.name = strdup(name);
  e.getter = getter;
  e.setter = setter;
  e.writable = setter != nullptr;
  BuiltinNames().Insert(name, g_BuiltinVariableCount);
  ++g_BuiltinVariableCount;
}

int32_t Variable_BuiltIn_Find(const char* name) { return BuiltinNames().Get(name, -1); }

bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out) {
  RValue_InitUnset(out);
  if (index < 0 || index >= g_BuiltinVariableCount) return false;
  return g_BuiltinVariables[index].getter(self, arrayIndex, out);
}

const char* Variable_BuiltIn_GetName(int32_t index) {
  if (index < 0 || index >= g_BuiltinVariableCount) return "<unknown built-in variable>";
  return g_BuiltinVariables[index].name;
}

void Variable_BuiltIn_BeginGlobals() { g_BuiltinVariableGlobalBoundary = g_BuiltinVariableCount; }

void Variable_BuiltIn_Free() {
  for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
    std::free(g_BuiltinVariables[i].name);
    g_BuiltinVariables[i] = BuiltinVariable{};
  }
  g_BuiltinVariableCount = 0;
  g_BuiltinVariableGlobalBoundary = 0;
  BuiltinNames().Init();
  // The declared-global flags go with the table.
  std::free(g_VariableNames.declaredGlobalFlags);
  g_VariableNames.declaredGlobalFlags = nullptr;
  g_VariableNames.declaredGlobalFlagCount = 0;
}
