// Assets by kind and index: names, lookups and the asset kinds.
#pragma once

#include <cstdint>

// The asset's name, or null when the index is negative or names no asset of that kind.
const char* Asset_GetName(int32_t index, int32_t kind);
