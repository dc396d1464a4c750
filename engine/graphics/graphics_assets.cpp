#include "graphics/graphics_assets.h"

int Skeleton_ErrorCount = 0;
const char* Skeleton_LastError = "";
int64_t g_FontTexturePageSize = 1024;

// No sprites, textures or fonts are loaded yet.
void TextureLoadManager_Create() {}
void TextureLoadManager_Start() {}
void TextureLoadManager_Update() {}
void SpriteBitmapCache_Trim() {}
void Sprites_Free() {}
void Textures_Free() {}
void Fonts_Free() {}
void DefaultFont_Free() {}
