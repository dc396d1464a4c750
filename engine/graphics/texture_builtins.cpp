// The texture and texture-group builtins of the resource table. A texture
// argument is a group name (a string, found ignoring case) or a texture value:
// -1 none, a value not below the table size the address of a page entry, any
// other a texture index. Wrong names only print to the console; the list
// builtins' argument count is the one script error.
#include "graphics/texture_builtins.h"

#include <cmath>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_groups.h"
#include "graphics/texture_loader.h"
#include "graphics/texture_table.h"
#include "render/gpu_device.h"
#include "render/textures.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

using TexArgs = RValue*;

const char* GroupNameArg(const RValue& v) { return v.Kind() == VALUE_STRING ? Arg_GetString(&v, 0) : nullptr; }

// The texture index a texture value names, or -1.
int32_t TextureIndexArg(TexArgs args, int i)
{
    const int64_t value = Arg_GetNumberOrPtr(args, i);
    if (value == -1) return -1;
    if (value >= int64_t(Texture_GetCount())) return reinterpret_cast<const TexturePageEntry*>(value)->texture;
    return int32_t(value);
}

// A page that is in the table, shows its own texture and is set up on the device.
bool TexturePageReady(int32_t index)
{
    const TextureTableEntry* e = GR_Texture_GetEntry(index);
    return e != nullptr && !e->substitute && e->texture != nullptr && (e->texture->flags & kTexResident) != 0;
}

void FlushTexturePage(int32_t index)
{
    const TextureTableEntry* e = GR_Texture_GetEntry(index);
    if (e != nullptr && !e->substitute && e->texture != nullptr) GR_Texture_Flush(e->texture);
}

void PrefetchTexturePage(int32_t index)
{
    const TextureTableEntry* e = GR_Texture_Get(index, true, true, false, false);
    if (e != nullptr && !e->substitute && e->texture != nullptr) GR_Texture_Prefetch(e->texture);
    if (e != nullptr) TextureGroup_UpdateStatus(e->group);
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    Texture_SetDebugMessages(Arg_GetInt32(args, 0));
    Result_SetNumber(result, -1);
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    Result_SetNumber(result, -1);
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (const char* name = GroupNameArg(args[0])) {
        int32_t index = -1;
        const TextureGroup* g = TextureGroup_FindByName(name, &index);
        if (g == nullptr) {
            Render_Log("texture_flush(): Texture group %s not found\n", name);
            return;
        }
        if (loader != nullptr) loader->CancelGroupRequests(index, true);
        for (int32_t page : g->pages) FlushTexturePage(page);
        return;
    }
    const int32_t index = TextureIndexArg(args, 0);
    if (loader != nullptr) loader->CancelTextureRequests(index, true);
    FlushTexturePage(index);
}

void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    if (const char* name = GroupNameArg(args[0])) {
        const TextureGroup* g = TextureGroup_FindByName(name);
        if (g == nullptr) {
            Render_Log("texture_is_ready(): Texture group %s not found\n", name);
            Result_SetNumber(result, 0);
            return;
        }
        bool ready = true;
        for (int32_t page : g->pages) ready = ready && TexturePageReady(page);
        Result_SetNumber(result, ready ? 1 : 0);
        return;
    }
    Result_SetNumber(result, TexturePageReady(TextureIndexArg(args, 0)) ? 1 : 0);
}

void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    Result_SetNumber(result, -1);
    if (const char* name = GroupNameArg(args[0])) {
        int32_t index = -1;
        const TextureGroup* g = TextureGroup_FindByName(name, &index);
        if (g == nullptr) {
            Render_Log("texture_prefetch(): Texture group %s not found\n", name);
            return;
        }
        const std::vector<int32_t> pages = g->pages;
        for (int32_t page : pages) PrefetchTexturePage(page);
        TextureGroup_UpdateStatus(index);
        return;
    }
    PrefetchTexturePage(TextureIndexArg(args, 0));
}

void F_TexturegroupExists(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    const char* name = GroupNameArg(args[0]);
    Result_SetBool(result, name != nullptr && TextureGroup_FindByName(name) != nullptr);
}

void F_TexturegroupGetNames(RValue& result, CInstance*, CInstance*, int32_t, TexArgs)
{
    Result_NewArray(result);
    int32_t n = 0;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i)
        if (const TextureGroup* g = TextureGroup_Get(i))
            RValue_InitStringCopy(Array_SlotForWrite(&result, n++), g->name != nullptr ? g->name : "");
}

// The four member lists: exactly one argument, the group's name.
enum class GroupListKind { Textures, Sprites, Fonts, Tilesets };

void GroupMemberList(RValue& result, int32_t argc, TexArgs args, GroupListKind kind, const char* builtin)
{
    if (argc != 1) {
        Code_RaiseError("%s() - needs the name of the texture group", builtin);
        Result_SetNumber(result, -1);
        return;
    }
    Result_NewArray(result);
    const char* name = GroupNameArg(args[0]);
    const TextureGroup* g = name != nullptr ? TextureGroup_FindByName(name) : nullptr;
    if (g == nullptr) return;
    if (kind == GroupListKind::Textures) {
        for (size_t i = 0; i < g->pages.size(); ++i) {
            RValue* slot = Array_SlotForWrite(&result, int32_t(i));
            RValue_Free(slot);
            slot->ptr = reinterpret_cast<void*>(intptr_t(g->pages[i]));
            slot->flags = 0;
            slot->kind = VALUE_PTR;
        }
        return;
    }
    const TextureGroupList& list = kind == GroupListKind::Sprites ? g->sprites
                                   : kind == GroupListKind::Fonts ? g->fonts
                                                                  : g->tilesets;
    const int32_t code = kind == GroupListKind::Sprites ? REFTYPE_SPRITE
                         : kind == GroupListKind::Fonts ? REFTYPE_FONT
                                                        : REFTYPE_TILESET;
    for (int32_t i = 0; i < list.count; ++i) RValue_InitRef(Array_SlotForWrite(&result, i), code, uint32_t(list.At(i)));
}

void F_TexturegroupGetTextures(RValue& result, CInstance*, CInstance*, int32_t argc, TexArgs args)
{
    GroupMemberList(result, argc, args, GroupListKind::Textures, "texturegroup_get_textures");
}
void F_TexturegroupGetSprites(RValue& result, CInstance*, CInstance*, int32_t argc, TexArgs args)
{
    GroupMemberList(result, argc, args, GroupListKind::Sprites, "texturegroup_get_sprites");
}
void F_TexturegroupGetFonts(RValue& result, CInstance*, CInstance*, int32_t argc, TexArgs args)
{
    GroupMemberList(result, argc, args, GroupListKind::Fonts, "texturegroup_get_fonts");
}
void F_TexturegroupGetTilesets(RValue& result, CInstance*, CInstance*, int32_t argc, TexArgs args)
{
    GroupMemberList(result, argc, args, GroupListKind::Tilesets, "texturegroup_get_tilesets");
}

void F_TexturegroupGetStatus(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    Result_SetNumber(result, -1);
    const char* name = GroupNameArg(args[0]);
    if (name == nullptr) return;
    int32_t index = -1;
    if (TextureGroup_FindByName(name, &index) == nullptr) {
        Render_Log("texturegroup_get_status(): Texture group \"%s\" not found\n", name);
        return;
    }
    const int32_t status = TextureGroup_GetStatus(index);
    if (status == -1)
        Render_Log("texturegroup_get_status(): Unable to determine status of texture group \"%s\"\n", name);
    Result_SetNumber(result, status);
}

void F_TexturegroupLoad(RValue& result, CInstance*, CInstance*, int32_t argc, TexArgs args)
{
    Result_SetNumber(result, -1);
    const char* name = argc >= 1 ? GroupNameArg(args[0]) : nullptr;
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (name == nullptr || loader == nullptr) return;
    int32_t index = -1;
    if (TextureGroup_FindByName(name, &index) == nullptr) {
        Render_Log("texturegroup_load(): Texture group \"%s\" not found\n", name);
        return;
    }
    const bool prefetch = argc >= 2 ? Arg_GetBool(args, 1) : true;
    Result_SetNumber(result, loader->LoadGroup(index, prefetch, loader->asynchronous) ? 0 : -1);
}

void F_TexturegroupUnload(RValue& result, CInstance*, CInstance*, int32_t, TexArgs args)
{
    Result_SetNumber(result, -1);
    const char* name = GroupNameArg(args[0]);
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (name == nullptr || loader == nullptr) return;
    int32_t index = -1;
    if (TextureGroup_FindByName(name, &index) == nullptr) {
        Render_Log("texturegroup_unload(): Texture group \"%s\" not found\n", name);
        return;
    }
    Result_SetNumber(result, loader->UnloadGroup(index) ? 0 : -1);
}

void F_TexturegroupSetMode(RValue& result, CInstance*, CInstance*, int32_t argc, TexArgs args)
{
    Result_SetNumber(result, -1);
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (loader == nullptr || argc < 1) return;
    loader->onDemand = !Arg_GetBool(args, 0);
    if (argc >= 2) loader->debugView = Arg_GetBool(args, 1);
    if (argc >= 3) {
        const int32_t sprite = Arg_GetInt32(args, 2);
        if (!Sprite_IsValid(sprite)) {
            Render_Log("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n", sprite);
            loader->fallbackSprite = -1;
        } else {
            loader->fallbackSprite = sprite;
        }
    }
}

} // namespace

void Texture_AddFunctions()
{
    Function_Add("texture_debug_messages", F_TextureDebugMessages, 1, false);
    Function_Add("texture_flush", F_TextureFlush, 1, false);
    Function_Add("texture_is_ready", F_TextureIsReady, 1, false);
    Function_Add("texture_prefetch", F_TexturePrefetch, 1, false);
    Function_Add("texturegroup_exists", F_TexturegroupExists, 1, false);
    Function_Add("texturegroup_get_names", F_TexturegroupGetNames, 0, false);
    Function_Add("texturegroup_get_textures", F_TexturegroupGetTextures, 1, false);
    Function_Add("texturegroup_get_sprites", F_TexturegroupGetSprites, 1, false);
    Function_Add("texturegroup_get_fonts", F_TexturegroupGetFonts, 1, false);
    Function_Add("texturegroup_get_tilesets", F_TexturegroupGetTilesets, 1, false);
    Function_Add("texturegroup_get_status", F_TexturegroupGetStatus, 1, false);
    Function_Add("texturegroup_load", F_TexturegroupLoad, -1, false);
    Function_Add("texturegroup_unload", F_TexturegroupUnload, 1, false);
    Function_Add("texturegroup_set_mode", F_TexturegroupSetMode, -1, false);
}
