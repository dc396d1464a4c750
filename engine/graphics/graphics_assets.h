// Sprites, textures, fonts and the texture loader as start-up, the frame and
// shut-down drive them.
#pragma once

#include <cstdint>

// Side of the glyph cache of fonts added from now on.
extern int64_t g_FontTexturePageSize;

void TextureLoadManager_Create();
void TextureLoadManager_Start();
// The loader's per-frame step on the main thread.
void TextureLoadManager_Update();
// Frees the oldest cached sprite bitmaps until the cache is within its budget.
void SpriteBitmapCache_Trim();
void Sprites_Free();
void Textures_Free();
void Fonts_Free();
void DefaultFont_Free();
// Skeleton-animation load errors, reported after start-up.
extern int Skeleton_ErrorCount;
extern const char* Skeleton_LastError;

// An image placed on a texture page, as the game data stores it (22 bytes,
// read in place).
struct TexturePageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight;
    int16_t targetX, targetY, targetWidth, targetHeight;
    int16_t boundingWidth, boundingHeight;
    int16_t texture; // index in the texture table
};
static_assert(sizeof(TexturePageEntry) == 22);

// The number of entries of the texture table.
int32_t Texture_GetCount();
