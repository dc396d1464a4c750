#include "script/script.h"

#include <cstddef>
#include <vector>

#include "script/object.h"
#include "script/strintmap.h"

StrIntMap& Script_NameMap() {
  static StrIntMap map;
  return map;
}

int32_t Script_FindIndexByName(const char* name) {
  if (!name) return -1;
  return Script_NameMap().Get(name, -1);
}

namespace {
std::vector<CScript*> g_scripts;
}  // namespace

int32_t Script_Add(CScript* script) {
  const int32_t index = int32_t(g_scripts.size());
  g_scripts.push_back(script);
  if (script->name) Script_NameMap().Insert(script->name, index);
  return index;
}

int32_t Script_Count() { return int32_t(g_scripts.size()); }

CScript* Script_Get(int32_t index) {
  return index >= 0 && index < Script_Count() ? g_scripts[size_t(index)] : nullptr;
}

CScript* Script_FindByFunction(ScriptFunction function) {
  if (!function) return nullptr;
  for (CScript* s : g_scripts)
    if (s->function == function) return s;
  return nullptr;
}

void Script_FreeTable() {
  g_scripts.clear();
  Script_NameMap().capacity = 8;
  Script_NameMap().Init();
}

bool Script_Exists(int32_t index) { return Script_Get(index) != nullptr; }

CScript* Script_FindByCompiledFunction(void* function) {
  return Script_FindByFunction(reinterpret_cast<ScriptFunction>(function));
}

bool Script_IsConstructor(const CScript* script) { return (script->flags & SCRIPT_FLAG_CONSTRUCTOR) != 0; }

DVObjectBase* Script_GetStaticObjectOf(CScript* script) {
  if (!script->staticObject) {
    script->staticObject = Prototype_Create();
    script->staticObject->className = script->name;
  }
  return script->staticObject;
}
