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
