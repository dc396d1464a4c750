#include "rooms/backgrounds.h"

NamedAssets g_BackgroundAssets;

int32_t Background_FindByName(const char* name) { return g_BackgroundAssets.Find(name); }
bool Background_Exists(int32_t index) { return g_BackgroundAssets.Exists(index); }
const char* Background_GetName(int32_t index) { return g_BackgroundAssets.GetName(index); }
void Background_ListIds(std::vector<int32_t>& out) { g_BackgroundAssets.ListIds(out); }
