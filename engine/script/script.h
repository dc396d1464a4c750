// Script assets: the script table and its lookups by name.
#pragma once

#include <cstdint>

#include "script/function_registry.h"

struct StrIntMap;
class DVObjectBase;
struct CCode;

// A script asset: its name, the compiled function that runs it (or the code
// object the interpreter runs), its flags and its static object.
struct CScript {
  const char* name = nullptr;
  ScriptFunction function = nullptr;
  CCode* code = nullptr;
  uint32_t flags = 0;  // top bit: the function is a constructor
  DVObjectBase* staticObject = nullptr;
};
inline constexpr uint32_t SCRIPT_FLAG_CONSTRUCTOR = 0x80000000u;

// The script table: appends a script (its name enters the name map) and
// answers its index.
int32_t Script_Add(CScript* script);
int32_t Script_Count();
// The script at an index, or null.
CScript* Script_Get(int32_t index);
// The script whose compiled function is `function`, or null.
CScript* Script_FindByFunction(ScriptFunction function);
// Empties the table and the name map.
void Script_FreeTable();

// Script name -> index in the script table.
StrIntMap& Script_NameMap();
// The index that the name map holds for the name, or -1.
int32_t Script_FindIndexByName(const char* name);

// ---- Script records as method values see them --------------------------------

// Whether a script with that index exists.
bool Script_Exists(int32_t index);
// The script record whose compiled function is `function`, or null.
CScript* Script_FindByCompiledFunction(void* function);
// The record is flagged as a constructor (the top bit of its flag word).
bool Script_IsConstructor(const CScript* script);
// The script's static object, made on first use as a prototype named after it.
DVObjectBase* Script_GetStaticObjectOf(CScript* script);
