#include "graphics/graphics_assets.h"

#include "graphics/sprites.h"
#include "graphics/texture_groups.h"
#include "graphics/texture_loader.h"
#include "graphics/texture_table.h"

int Skeleton_ErrorCount = 0;
const char* Skeleton_LastError = "";
int64_t g_FontTexturePageSize = 1024;

void TextureLoadManager_Create()
{
    if (g_pTextureLoadManager == nullptr) g_pTextureLoadManager = new TextureLoadManager();
}
void TextureLoadManager_Start() { g_pTextureLoadManager->Init(); }
void TextureLoadManager_Update()
{
    if (g_pTextureLoadManager != nullptr) g_pTextureLoadManager->Update();
}
void SpriteBitmapCache_Trim() {}
void Sprites_Free() { Sprite_FreeAll(); }
void Textures_Free()
{
    Texture_UnloadDataPages();
    TextureGroups_Free();
}
