#include "script/script.h"

#include "script/strintmap.h"

StrIntMap& Script_NameMap() {
  static StrIntMap map;
  return map;
}

int32_t Script_FindIndexByName(const char* name) {
  if (!name) return -1;
  return Script_NameMap().Get(name, -1);
}

// Script records arrive with the script chunk; until then no script exists.
bool Script_Exists(int32_t) { return false; }
CScript* Script_FindByCompiledFunction(void*) { return nullptr; }
bool Script_IsConstructor(const CScript*) { return false; }
DVObjectBase* Script_GetStaticObjectOf(CScript*) { return nullptr; }
