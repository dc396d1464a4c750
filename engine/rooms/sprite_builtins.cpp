#include "rooms/sprite_builtins.h"

#include <cstdint>
#include <vector>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "rooms/sprite_mask_builtins.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

int32_t SprTableValidArg(RValue* args, int index)
{
    return Arg_GetRefIndex(args, index, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
}

int32_t SprTableAnyArg(RValue* args, int index)
{
    return Arg_GetRefIndex(args, index, REFTYPE_SPRITE, g_SpriteCount, nullptr, true);
}

void SprTableSetRef(RValue& result, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_SPRITE, uint32_t(index));
}

bool SprTableIsVector(const CSprite& s) { return s.kind == SPRITE_KIND_VECTOR || s.kind == SPRITE_KIND_VECTOR2; }

// The texture index behind a frame: its entry's page, or its own texture.
int32_t SprTableFrameTexture(const CSprite& s, int32_t frame)
{
    if (!s.frames.empty())
        return size_t(frame) < s.frames.size() && s.frames[size_t(frame)] != nullptr ? s.frames[size_t(frame)]->texture
                                                                                     : -1;
    return size_t(frame) < s.textures.size() ? s.textures[size_t(frame)] : -1;
}

void F_SprTableExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, Sprite_IsValid(SprTableAnyArg(args, 0)) ? 1 : 0);
}

// Getters: -1 without a sprite.
template <bool Validated, typename Read> void SprTableGetter(RValue& result, RValue* args, Read read)
{
    const CSprite* s = Sprite_Data(Validated ? SprTableValidArg(args, 0) : SprTableAnyArg(args, 0));
    Result_SetNumber(result, s != nullptr ? double(read(*s)) : -1.0);
}

void F_SprTableGetWidth(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<false>(r, a, [](const CSprite& s) { return s.width; });
}
void F_SprTableGetHeight(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.height; });
}
void F_SprTableGetXOffset(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.xOrigin; });
}
void F_SprTableGetYOffset(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.yOrigin; });
}
void F_SprTableGetNumber(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<false>(r, a, [](const CSprite& s) { return s.frameCount; });
}
void F_SprTableGetBBoxMode(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.bboxMode; });
}
void F_SprTableGetBBoxLeft(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.bboxLeft; });
}
void F_SprTableGetBBoxTop(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.bboxTop; });
}
void F_SprTableGetBBoxRight(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.bboxRight; });
}
void F_SprTableGetBBoxBottom(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableGetter<true>(r, a, [](const CSprite& s) { return s.bboxBottom; });
}

void F_SprTableGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetStringCopy(&result, Sprite_GetName(SprTableAnyArg(args, 0)));
}

void F_SprTableSetOffset(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    CSprite* s = Sprite_Data(id);
    if (s == nullptr) return;
    s->xOrigin = x, s->yOrigin = y;
    s->ComputeBoundingRadius();
    Sprite_InvalidateInstanceBBoxes(id);
}

void F_SprTableSetBBoxMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const int32_t mode = Arg_GetInt32(args, 1);
    CSprite* s = Sprite_Data(id);
    if (s == nullptr) return;
    if (s->kind == SPRITE_KIND_SKELETON && mode == BBOX_AUTOMATIC) {
        Code_RaiseError("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
        return;
    }
    s->SetBBoxMode(mode);
    Sprite_InvalidateInstanceBBoxes(id);
}

void F_SprTableSetBBox(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const float l = Arg_GetFloat(args, 1), t = Arg_GetFloat(args, 2);
    const float r = Arg_GetFloat(args, 3), b = Arg_GetFloat(args, 4);
    CSprite* s = Sprite_Data(id);
    if (s == nullptr) return;
    s->SetManualBBox(l, t, r, b);
    Sprite_InvalidateInstanceBBoxes(id);
}

void F_SprTableDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    if (id >= Sprite_DataFileCount()) {
        Result_SetNumber(result, Sprite_Delete(id) ? 1 : 0);
        return;
    }
    Result_SetNumber(result, -1);
}

void F_SprTableAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* fileName = Arg_GetString(args, 0);
    const int32_t count = Arg_GetInt32(args, 1);
    const bool removeBackground = Arg_GetReal(args, 2) > 0, smooth = Arg_GetReal(args, 3) > 0;
    const int32_t x = Arg_GetInt32(args, 4), y = Arg_GetInt32(args, 5);
    SprTableSetRef(result, Sprite_Add(fileName, count, false, removeBackground, smooth, x, y));
}

void F_SprTableReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const char* fileName = Arg_GetString(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    const bool removeBackground = Arg_GetReal(args, 3) > 0, smooth = Arg_GetReal(args, 4) > 0;
    const int32_t x = Arg_GetInt32(args, 5), y = Arg_GetInt32(args, 6);
    if (!Sprite_IsValid(id)) {
        SprTableSetRef(result, -1);
        return;
    }
    const bool loaded = Sprite_Replace(id, fileName, count, true, removeBackground, smooth, x, y);
    SprTableSetRef(result, loaded ? 1 : 0);
    Sprite_InvalidateInstanceBBoxes(id);
}

void F_SprTableCreateFromSurface(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t surface = Arg_GetInt32(args, 0);
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    const int32_t w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    const double removeBackground = Arg_GetReal(args, 5);
    const bool smooth = Arg_GetReal(args, 6) > 0;
    const int32_t xOrig = Arg_GetInt32(args, 7), yOrig = Arg_GetInt32(args, 8);
    if (w <= 0 || h <= 0) {
        SprTableSetRef(result, -1);
        return;
    }
    const int32_t id = Sprite_AddEmpty(nullptr);
    std::vector<uint8_t> pixels;
    if (id >= 0 && GR_Surface_Screenshot_Part(surface, x, y, w, h, &pixels))
        g_SpriteItems[id]->AddFrameFromSurfaceBitmap(
            Sprite_BitmapFromPixels(pixels.data(), w, h, removeBackground > 0, smooth, removeBackground <= 0), true,
            removeBackground > 0, smooth, false, xOrig, yOrig);
    SprTableSetRef(result, id);
}

void F_SprTableAddFromSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const int32_t surface = Arg_GetInt32(args, 1);
    const int32_t x = Arg_GetInt32(args, 2), y = Arg_GetInt32(args, 3);
    const int32_t w = Arg_GetInt32(args, 4), h = Arg_GetInt32(args, 5);
    const double removeBackground = Arg_GetReal(args, 6);
    const bool smooth = Arg_GetReal(args, 7) > 0;
    CSprite* s = Sprite_Data(id);
    if (s == nullptr) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        Code_RaiseError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    if (s->bitmaps.empty()) {
        Code_RaiseError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    std::vector<uint8_t> pixels;
    if (w <= 0 || h <= 0 || !GR_Surface_Screenshot_Part(surface, x, y, w, h, &pixels)) return;
    s->AddFrameFromBitmap(
        Sprite_BitmapFromPixels(pixels.data(), w, h, removeBackground > 0, smooth, removeBackground <= 0));
    Sprite_InvalidateInstanceBBoxes(id);
}

void F_SprTableDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const CSprite* s = Sprite_Data(id);
    if (s != nullptr && SprTableIsVector(*s)) {
        Code_RaiseError("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (s != nullptr && s->kind == SPRITE_KIND_SKELETON) {
        Code_RaiseError("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    SprTableSetRef(result, Sprite_Duplicate(id));
}

// The kind checks shared by sprite_assign and sprite_merge; false after reporting.
bool SprTableKindsAllowed(const char* what, const CSprite& to, const CSprite& from)
{
    if (SprTableIsVector(to))
        Code_RaiseError("%s: not supported for vector sprites - destination sprite is a vector sprite", what);
    else if (SprTableIsVector(from))
        Code_RaiseError("%s: not supported for vector sprites - source sprite is a vector sprite", what);
    else if (to.kind == SPRITE_KIND_SKELETON)
        Code_RaiseError("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite", what);
    else if (from.kind == SPRITE_KIND_SKELETON)
        Code_RaiseError("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite", what);
    else
        return true;
    return false;
}

void F_SprTableAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t to = SprTableValidArg(args, 0), from = SprTableValidArg(args, 1);
    const CSprite* a = Sprite_Data(to);
    const CSprite* b = Sprite_Data(from);
    if (a == nullptr || b == nullptr) {
        Code_RaiseError("Cannot assign to or from non-existing sprite");
        return;
    }
    if (!SprTableKindsAllowed("sprite_assign", *a, *b)) return;
    if (!Sprite_Assign(to, from)) Code_RaiseError("Error assigning a sprite.");
    Sprite_InvalidateInstanceBBoxes(to);
}

void F_SprTableMerge(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t to = SprTableValidArg(args, 0), from = SprTableValidArg(args, 1);
    CSprite* a = Sprite_Data(to);
    const CSprite* b = Sprite_Data(from);
    if (a == nullptr || b == nullptr) {
        Code_RaiseError("Cannot merge to or from non-existing sprite");
        return;
    }
    if (!SprTableKindsAllowed("sprite_merge", *a, *b)) return;
    a->Merge(*b);
    Sprite_InvalidateInstanceBBoxes(to);
}

void F_SprTableSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t to = SprTableValidArg(args, 0), from = SprTableValidArg(args, 1);
    CSprite* a = Sprite_Data(to);
    const CSprite* b = Sprite_Data(from);
    if (a == nullptr || b == nullptr) return;
    if (a->kind != SPRITE_KIND_BITMAP) {
        Code_RaiseError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a "
                        "vector sprite");
        return;
    }
    if (b->kind != SPRITE_KIND_BITMAP) {
        Code_RaiseError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                        "transparency from is a vector sprite");
        return;
    }
    a->SetAlphaFromSprite(*b);
}

void F_SprTableGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const CSprite* s = Sprite_Data(id);
    if (s == nullptr) g_MainConsole->Output("Sprite id %d not found\n", id);
    Result_SetNumber(result, s != nullptr ? double(s->playbackSpeed) : -1.0);
}

void F_SprTableGetSpeedType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const CSprite* s = Sprite_Data(id);
    if (s == nullptr) g_MainConsole->Output("Sprite id %d not found\n", id);
    Result_SetNumber(result, s != nullptr ? double(s->playbackSpeedType) : -1.0);
}

void F_SprTableSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SprTableValidArg(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t type = Arg_GetInt32(args, 2);
    CSprite* s = Sprite_Data(id);
    if (s == nullptr) {
        g_MainConsole->Output("Sprite id %d not found\n", id);
        return;
    }
    s->playbackSpeed = speed, s->playbackSpeedType = type;
}

void F_SprTableGetTpe(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SprTableValidArg(args, 0);
    const RValueKind k = args[1].Kind();
    if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL)
        Code_RaiseError("%s argument %d should be a Real!", "sprite_get_tpe", 1);
    Result_SetNumber(result, 0);
}

// Prefetching or flushing the textures of a bitmap sprite's frames.
void SprTablePrefetchFrames(const CSprite& s)
{
    int32_t last = -1;
    for (int32_t f = 0; f < s.frameCount; ++f) {
        const int32_t texture = SprTableFrameTexture(s, f);
        TextureTableEntry* e = texture >= 0 ? GR_Texture_Get(texture, false, true) : nullptr;
        if (e == nullptr || e->substitute || e->texture == nullptr) continue;
        GR_Texture_Prefetch(e->texture);
        last = texture;
    }
    if (last >= 0) Texture_UpdateGroupStatus(last);
}

void SprTableFlushFrames(const CSprite& s)
{
    for (int32_t f = 0; f < s.frameCount; ++f) {
        const int32_t texture = SprTableFrameTexture(s, f);
        TextureTableEntry* e = texture >= 0 ? GR_Texture_GetEntry(texture) : nullptr;
        if (e == nullptr || e->substitute || e->texture == nullptr) continue;
        GR_Texture_Flush(e->texture);
    }
}

// One sprite of a prefetch or flush: false when the call ends there (vector and
// skeleton sprites; this build keeps no skeleton atlas pages to fetch).
bool SprTableTextureWork(const char* what, int32_t id, bool flush, double* result)
{
    const CSprite* s = Sprite_Data(id);
    if (s == nullptr) {
        g_MainConsole->Output("%s: Sprite id %d not found\n", what, id);
        *result = 0;
        return true;
    }
    if (SprTableIsVector(*s)) {
        g_MainConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", what, id);
        return false;
    }
    if (s->kind == SPRITE_KIND_SKELETON) {
        g_MainConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", what, id);
        return false;
    }
    if (flush)
        SprTableFlushFrames(*s);
    else
        SprTablePrefetchFrames(*s);
    *result = 0;
    return true;
}

void SprTableTextures(RValue& result, RValue* args, const char* what, bool flush)
{
    const int32_t id = SprTableAnyArg(args, 0);
    if (flush) VertexBuilder_Flush();
    double r = -1;
    if (!SprTableTextureWork(what, id, flush, &r)) r = -1;
    Result_SetNumber(result, r);
}

// The multi forms go on past missing and bitmap sprites and stop at the first
// vector or skeleton sprite with -1.
void SprTableTexturesMulti(RValue& result, RValue* args, const char* what, bool flush)
{
    Result_SetNumber(result, -1);
    if (!RValue_HoldsArray(&args[0])) {
        g_MainConsole->Output("%s: parameter should be array of sprite indices\n", what);
        return;
    }
    const RValueArray* array = args[0].arr;
    if (array == nullptr || array->Length() < 0) {
        g_MainConsole->Output("%s: array parameter invalid\n", what);
        return;
    }
    if (flush) VertexBuilder_Flush();
    for (int32_t i = 0; i < array->Length(); ++i) {
        double r = -1;
        const int32_t id = Arg_GetRefIndex(array->ElementAt(i), 0, REFTYPE_SPRITE, g_SpriteCount, nullptr, true);
        if (!SprTableTextureWork(what, id, flush, &r)) return;
    }
    Result_SetNumber(result, 0);
}

void F_SprTablePrefetch(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableTextures(r, a, "sprite_prefetch", false);
}
void F_SprTableFlush(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableTextures(r, a, "sprite_flush", true);
}
void F_SprTablePrefetchMulti(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableTexturesMulti(r, a, "sprite_prefetch_multi", false);
}
void F_SprTableFlushMulti(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    SprTableTexturesMulti(r, a, "sprite_flush_multi", true);
}

void F_SprTableSetCacheSize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { Result_SetNumber(result, 0); }

void F_SprTableSphereIsVisible(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), z = Arg_GetFloat(args, 2);
    const float radius = Arg_GetFloat(args, 3);
    Result_SetBool(result, Sprite_SphereInView(x, y, z, radius, false));
}

} // namespace

void SpriteBuiltins_AddFunctions()
{
    Function_Add("sprite_exists", F_SprTableExists, 1, false);
    Function_Add("sprite_get_name", F_SprTableGetName, 1, false);
    Function_Add("sprite_get_number", F_SprTableGetNumber, 1, false);
    Function_Add("sprite_get_width", F_SprTableGetWidth, 1, false);
    Function_Add("sprite_get_height", F_SprTableGetHeight, 1, false);
    Function_Add("sprite_get_xoffset", F_SprTableGetXOffset, 1, false);
    Function_Add("sprite_get_yoffset", F_SprTableGetYOffset, 1, false);
    Function_Add("sprite_get_bbox_mode", F_SprTableGetBBoxMode, 1, false);
    Function_Add("sprite_get_bbox_left", F_SprTableGetBBoxLeft, 1, false);
    Function_Add("sprite_get_bbox_top", F_SprTableGetBBoxTop, 1, false);
    Function_Add("sprite_get_bbox_right", F_SprTableGetBBoxRight, 1, false);
    Function_Add("sprite_get_bbox_bottom", F_SprTableGetBBoxBottom, 1, false);
    Function_Add("sprite_set_offset", F_SprTableSetOffset, 3, false);
    Function_Add("sprite_set_bbox_mode", F_SprTableSetBBoxMode, 2, false);
    Function_Add("sprite_set_bbox", F_SprTableSetBBox, 5, false);
    Function_Add("sprite_add", F_SprTableAdd, 6, false);
    Function_Add("sprite_replace", F_SprTableReplace, 7, false);
    Function_Add("sprite_create_from_surface", F_SprTableCreateFromSurface, 9, false);
    Function_Add("sprite_add_from_surface", F_SprTableAddFromSurface, 8, false);
    Function_Add("sprite_delete", F_SprTableDelete, 1, false);
    Function_Add("sprite_duplicate", F_SprTableDuplicate, 1, false);
    Function_Add("sprite_assign", F_SprTableAssign, 2, false);
    Function_Add("sprite_merge", F_SprTableMerge, 2, false);
    Function_Add("sprite_set_alpha_from_sprite", F_SprTableSetAlphaFromSprite, 2, false);
    Function_Add("sprite_get_speed", F_SprTableGetSpeed, 1, false);
    Function_Add("sprite_get_speed_type", F_SprTableGetSpeedType, 1, false);
    Function_Add("sprite_set_speed", F_SprTableSetSpeed, 3, false);
    Function_Add("sprite_get_tpe", F_SprTableGetTpe, 2, false);
    Function_Add("sprite_prefetch", F_SprTablePrefetch, 1, false);
    Function_Add("sprite_prefetch_multi", F_SprTablePrefetchMulti, 1, false);
    Function_Add("sprite_flush", F_SprTableFlush, 1, false);
    Function_Add("sprite_flush_multi", F_SprTableFlushMulti, 1, false);
    Function_Add("sprite_set_cache_size", F_SprTableSetCacheSize, 2, false);
    Function_Add("sprite_set_cache_size_ext", F_SprTableSetCacheSize, 3, false);
}

void SpriteSphere_AddFunctions() { Function_Add("sphere_is_visible", F_SprTableSphereIsVisible, 4, false); }
