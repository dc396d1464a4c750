#include "script/assets.h"

const char* Asset_GetName(int32_t, int32_t) { return nullptr; }
int32_t Asset_FindIndexByName(const char*, int32_t*) { return -1; }
