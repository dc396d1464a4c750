// Script assets: the script table and its lookups by name.
#pragma once

#include <cstdint>

struct StrIntMap;

// Script name -> index in the script table.
StrIntMap& Script_NameMap();
// The index that the name map holds for the name, or -1.
int32_t Script_FindIndexByName(const char* name);

// ---- Script records as method values see them --------------------------------

struct CScript;
class DVObjectBase;

// Whether a script with that index exists.
bool Script_Exists(int32_t index);
// The script record whose compiled function is `function`, or null.
CScript* Script_FindByCompiledFunction(void* function);
// The record is flagged as a constructor (the top bit of its flag word).
bool Script_IsConstructor(const CScript* script);
// The script's static object, made on first use as a prototype named after it.
DVObjectBase* Script_GetStaticObjectOf(CScript* script);
