// The tile sets (backgrounds) by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_BackgroundAssets;

// The tile set's index, or -1 when no tile set has that exact name.
int32_t Background_FindByName(const char* name);
bool Background_Exists(int32_t index);
// The tile set's name, or null when no tile set has that index.
const char* Background_GetName(int32_t index);
// Appends the index of every existing tile set.
void Background_ListIds(std::vector<int32_t>& out);
