// sprite_get_info, texturegroup_delete and the vector-sprite cache's settings.
#pragma once

#include <cstdint>

// The vector-sprite cache's figures. Entries come with vector sprite drawing;
// until then the cache holds none and its used size stays 0.
struct VectorSpriteCacheFigures {
    int64_t limit = 33554432; // bytes
    float pruneFraction = 0.01f;
    int32_t pruneAge = 1800; // frames
    int64_t used = 0;
    int64_t maxUsed = 0; // since the limit last changed
};
const VectorSpriteCacheFigures& VectorSpriteCache_Figures();
void VectorSpriteCache_SetLimit(int64_t bytes);
// Frames since the oldest entry was used; -1 when the cache is empty.
int64_t VectorSpriteCache_GetOldestAge();
// Back to the start-up figures (a new game in the same process).
void VectorSpriteCache_Reset();

void SpriteInfo_AddFunctions();
