// Script assets: the script table and its lookups by name.
#pragma once

#include <cstdint>

struct StrIntMap;

// Script name -> index in the script table.
StrIntMap& Script_NameMap();
// The index that the name map holds for the name, or -1.
int32_t Script_FindIndexByName(const char* name);
