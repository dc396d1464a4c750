#include "graphics/sprite_info.h"

#include <algorithm>

#include "graphics/graphics_assets.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "graphics/texture_groups.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/value.h"

namespace {

VectorSpriteCacheFigures s_VectorCache;

// ---- sprite_get_info ----

void InfoPut(RValue& s, const char* name, RValue v)
{
    GCWriteContextScope context(s.obj);
    RValue_Assign(DVObjectBase_GetOrCreateMemberByName(s.obj, name), &v);
    RValue_FreeIfOwned(&v);
}

RValue InfoStruct()
{
    RValue v;
    RValue_InitObject(&v, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(&v);
    return v;
}

RValue InfoNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue InfoBool(bool b)
{
    RValue v;
    RValue_InitBool(&v, b);
    return v;
}

RValue InfoUndefined()
{
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}

// One struct per frame from its page entry; a list with no element is the number 0.
RValue InfoFrames(const CSprite& s, int32_t count)
{
    if (count <= 0) return InfoNumber(0);
    RValue list;
    RValue_InitUndefined(&list);
    Result_NewArray(list);
    for (int32_t f = 0; f < count; ++f) {
        const TexturePageEntry* e = size_t(f) < s.frames.size() ? s.frames[size_t(f)] : nullptr;
        RValue frame = InfoStruct();
        if (e != nullptr) {
            InfoPut(frame, "x", InfoNumber(e->sourceX));
            InfoPut(frame, "y", InfoNumber(e->sourceY));
            InfoPut(frame, "w", InfoNumber(e->sourceWidth));
            InfoPut(frame, "h", InfoNumber(e->sourceHeight));
            InfoPut(frame, "x_offset", InfoNumber(e->targetX));
            InfoPut(frame, "y_offset", InfoNumber(e->targetY));
            InfoPut(frame, "crop_width", InfoNumber(e->targetWidth));
            InfoPut(frame, "crop_height", InfoNumber(e->targetHeight));
            InfoPut(frame, "original_width", InfoNumber(e->boundingWidth));
            InfoPut(frame, "original_height", InfoNumber(e->boundingHeight));
            InfoPut(frame, "texture", InfoNumber(e->texture));
        }
        Array_AppendValue(&list, &frame);
        RValue_FreeIfOwned(&frame);
    }
    return list;
}

int32_t InfoMaskCount(const CSprite& s)
{
    if (s.runtimeMasksBuilt) return int32_t(s.collisionMasks.size());
    return s.fileMaskCount;
}

void F_SpriteGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id =
        Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    const CSprite* s = Sprite_Data(id);
    if (s == nullptr) return;
    RValue info = InfoStruct();
    InfoPut(info, "width", InfoNumber(s->width));
    InfoPut(info, "height", InfoNumber(s->height));
    InfoPut(info, "xoffset", InfoNumber(s->xOrigin));
    InfoPut(info, "yoffset", InfoNumber(s->yOrigin));
    InfoPut(info, "transparent", InfoBool(s->transparent));
    InfoPut(info, "smooth", InfoBool(s->smooth));
    InfoPut(info, "preload", InfoBool(s->preload));
    InfoPut(info, "type", InfoNumber(s->kind));
    InfoPut(info, "bbox_left", InfoNumber(s->bboxLeft));
    InfoPut(info, "bbox_top", InfoNumber(s->bboxTop));
    InfoPut(info, "bbox_right", InfoNumber(s->bboxRight));
    InfoPut(info, "bbox_bottom", InfoNumber(s->bboxBottom));
    RValue name;
    RValue_InitStringCopy(&name, s->name != nullptr ? s->name : "");
    InfoPut(info, "name", name);
    int32_t frames = s->frameCount;
    if (s->kind == SPRITE_KIND_BITMAP && (s->frames.empty() || s->frames[0] == nullptr)) frames = 0;
    InfoPut(info, "num_subimages", InfoNumber(frames));
    // Sprites carry no sequence of their own here: speed and type are the sprite's.
    InfoPut(info, "frame_speed", InfoNumber(s->playbackSpeed));
    InfoPut(info, "frame_type", InfoNumber(s->playbackSpeedType));
    const int32_t maskKind = s->collisionKind;
    InfoPut(info, "use_mask", InfoBool(maskKind == 1));
    InfoPut(info, "rotated_bounds", InfoBool(maskKind == 2));
    InfoPut(info, "num_masks", InfoNumber(InfoMaskCount(*s)));
    if (s->kind == SPRITE_KIND_BITMAP) InfoPut(info, "frames", InfoFrames(*s, frames));
    if (s->kind == SPRITE_KIND_SKELETON) {
        // No atlas pages are loaded for skeleton sprites: the lists are empty.
        InfoPut(info, "num_atlas", InfoNumber(0));
        InfoPut(info, "atlas_textures", InfoNumber(0));
        InfoPut(info, "premultiplied", InfoBool(false));
    }
    RValue nine = InfoUndefined();
    if (s->nineSlice != nullptr) RValue_InitObject(&nine, s->nineSlice);
    InfoPut(info, "nineslice", nine);
    InfoPut(info, "messages", InfoUndefined());
    InfoPut(info, "frame_info", InfoUndefined());
    RValue_Free(&result);
    result = info;
}

// ---- The vector-sprite cache ----

void F_VscLimit(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    VectorSpriteCache_SetLimit(Arg_GetInt64(args, 0));
}

void F_VscPruneFraction(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    s_VectorCache.pruneFraction = std::clamp(float(Arg_GetReal(args, 0)), 0.0f, 1.0f);
}

void F_VscPruneAge(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    s_VectorCache.pruneAge = Arg_GetInt32(args, 0);
}

void SetInt32(RValue& result, int64_t v)
{
    RValue_Free(&result);
    RValue_InitInt32(&result, int32_t(v));
}

void F_VscGetLimit(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetInt32(result, s_VectorCache.limit); }

void F_VscGetPruneFraction(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, s_VectorCache.pruneFraction);
}

void F_VscGetPruneAge(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetInt32(result, s_VectorCache.pruneAge);
}

void F_VscGetUsed(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetInt32(result, s_VectorCache.used); }

void F_VscGetMaxUsed(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetInt32(result, s_VectorCache.maxUsed);
}

void F_VscGetOldestAge(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitInt64(&result, VectorSpriteCache_GetOldestAge());
}

// ---- Texture groups added at run time ----

// True when a group of that name was added at run time and is now deleted.
void F_TextureGroupDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetBool(result, false);
    int32_t index = -1;
    if (TextureGroup_FindByName(Arg_GetString(args, 0), &index) != nullptr)
        Result_SetBool(result, TextureGroup_Delete(index));
}

} // namespace

const VectorSpriteCacheFigures& VectorSpriteCache_Figures() { return s_VectorCache; }

void VectorSpriteCache_SetLimit(int64_t bytes)
{
    bytes = std::max<int64_t>(bytes, 0);
    if (bytes == s_VectorCache.limit) return;
    s_VectorCache.maxUsed = s_VectorCache.used;
    s_VectorCache.limit = bytes;
}

int64_t VectorSpriteCache_GetOldestAge() { return -1; }

void VectorSpriteCache_Reset() { s_VectorCache = VectorSpriteCacheFigures(); }

void SpriteInfo_AddFunctions()
{
    Function_Add("sprite_get_info", F_SpriteGetInfo, 1, false);
    Function_Add("texturegroup_delete", F_TextureGroupDelete, 1, false);
    Function_Add("vector_sprite_cache_limit", F_VscLimit, 1, false);
    Function_Add("vector_sprite_cache_prune_fraction", F_VscPruneFraction, 1, false);
    Function_Add("vector_sprite_cache_prune_age", F_VscPruneAge, 1, false);
    Function_Add("vector_sprite_cache_get_limit", F_VscGetLimit, 0, false);
    Function_Add("vector_sprite_cache_get_prune_fraction", F_VscGetPruneFraction, 0, false);
    Function_Add("vector_sprite_cache_get_prune_age", F_VscGetPruneAge, 0, false);
    Function_Add("vector_sprite_cache_get_used", F_VscGetUsed, 0, false);
    Function_Add("vector_sprite_cache_get_max_used", F_VscGetMaxUsed, 0, false);
    Function_Add("vector_sprite_cache_get_oldest_entry_age", F_VscGetOldestAge, 0, false);
}
