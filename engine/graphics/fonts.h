// The font assets by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_FontAssets;

// The font's index, or -1 when no font has that exact name.
int32_t Font_FindByName(const char* name);
bool Font_IsValid(int32_t index);
// The font's name, or null when no font has that index.
const char* Font_GetName(int32_t index);
// Appends the index of every existing font.
void Font_ListIds(std::vector<int32_t>& out);
