#include "graphics/graphics_assets.h"

#include "graphics/sprites.h"
#include "graphics/texture_table.h"

int Skeleton_ErrorCount = 0;
const char* Skeleton_LastError = "";
int64_t g_FontTexturePageSize = 1024;

// Pages become resident as the texture chunk is read: the loader has nothing to do yet.
void TextureLoadManager_Create() {}
void TextureLoadManager_Start() {}
void TextureLoadManager_Update() {}
void SpriteBitmapCache_Trim() {}
void Sprites_Free() { Sprite_FreeAll(); }
void Textures_Free() { Texture_UnloadDataPages(); }
