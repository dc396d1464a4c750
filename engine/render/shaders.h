// The shader assets by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_ShaderAssets;

// The shader's index, or -1 when no shader has that exact name.
int32_t Shader_FindByName(const char* name);
bool Shader_Exists(int32_t index);
// The shader's name, or null when no shader has that index.
const char* Shader_GetName(int32_t index);
// Appends the index of every existing shader.
void Shader_ListIds(std::vector<int32_t>& out);
