#include "instances/paths.h"

NamedAssets g_PathAssets;

int32_t Path_FindByName(const char* name) { return g_PathAssets.Find(name); }
bool Path_Exists(int32_t index) { return g_PathAssets.Exists(index); }
const char* Path_GetName(int32_t index) { return g_PathAssets.GetName(index); }
void Path_ListIds(std::vector<int32_t>& out) { g_PathAssets.ListIds(out); }
