#include "graphics/fonts.h"

NamedAssets g_FontAssets;

int32_t Font_FindByName(const char* name) { return g_FontAssets.Find(name); }
bool Font_IsValid(int32_t index) { return g_FontAssets.Exists(index); }
const char* Font_GetName(int32_t index) { return g_FontAssets.GetName(index); }
void Font_ListIds(std::vector<int32_t>& out) { g_FontAssets.ListIds(out); }
