#include "render/shaders.h"

NamedAssets g_ShaderAssets;

int32_t Shader_FindByName(const char* name) { return g_ShaderAssets.Find(name); }
bool Shader_Exists(int32_t index) { return g_ShaderAssets.Exists(index); }
const char* Shader_GetName(int32_t index) { return g_ShaderAssets.GetName(index); }
void Shader_ListIds(std::vector<int32_t>& out) { g_ShaderAssets.ListIds(out); }
