// Assets by kind and index: names, lookups and the asset kinds.
#pragma once

#include <cstdint>

// The asset's name, or null when the index is negative or names no asset of that kind.
const char* Asset_GetName(int32_t index, int32_t kind);
// The index of the first asset with that name across the asset tables (the
// kind found goes to outKind), or -1.
int32_t Asset_FindIndexByName(const char* name, int32_t* outKind);
