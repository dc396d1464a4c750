// The path assets by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_PathAssets;

// The path's index, or -1 when no path has that exact name.
int32_t Path_FindByName(const char* name);
bool Path_Exists(int32_t index);
// The path's name, or null when no path has that index.
const char* Path_GetName(int32_t index);
// Appends the index of every existing path.
void Path_ListIds(std::vector<int32_t>& out);
