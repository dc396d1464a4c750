// The sprite-element builtins. An element counts only while its type word is
// exactly a sprite element; ids go out as plain numbers.
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "script/function_registry.h"

namespace {

CLayerSpriteElement* SpriteElement(LayerArgs args)
{
    return Layer_ElementOfKind<CLayerSpriteElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), LAYER_ELEMENT_SPRITE);
}

void F_SpriteCreate(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sprite_create", argc, 4)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (room == nullptr || layer == nullptr) {
        Code_RaiseError("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerSpriteElement* e = Layer_NewSpriteElement();
    e->sprite_index = Arg_GetInt32(args, 3);
    e->x = Arg_GetFloat(args, 1);
    e->y = Arg_GetFloat(args, 2);
    Layer_AddElement(room, layer, e, room == Layer_CurrentRoom());
    Result_SetNumber(result, e->id);
}

// Any kind of element of that id is removed (after the stage in the current room).
void F_SpriteDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sprite_destroy", argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    Layer_QueueElementRemoval(Layer_GetTargetRoom(), Layer_CurrentRoom(), id);
}

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_sprite_exists", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == LAYER_ELEMENT_SPRITE ? 1 : 0);
}

void F_SpriteGetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sprite_get_id", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer != nullptr)
        Result_SetNumber(result, Layer_ElementIdByName(layer, Arg_GetString(args, 1), LAYER_ELEMENT_SPRITE));
}

// No sequence-timed sprite frames exist yet, so the index is stored as given
// (the next animation step wraps it once).
void F_SpriteIndex(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_sprite_index", argc, 2)) return;
    if (CLayerSpriteElement* e = SpriteElement(args)) e->image_index = Arg_GetFloat(args, 1);
}

// Room-layer elements move at once; no UI layer owns an element yet.
template <bool kX> void F_SpriteMove(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (CLayerSpriteElement* e = SpriteElement(args)) (kX ? e->x : e->y) = Arg_GetFloat(args, 1);
}

template <typename Read> void SpriteGet(RValue& result, int32_t argc, LayerArgs args, const char* name, Read read)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 1)) return;
    if (CLayerSpriteElement* e = SpriteElement(args)) Result_SetNumber(result, read(*e));
}

template <typename Write> void SpriteSet(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 2)) return;
    if (CLayerSpriteElement* e = SpriteElement(args)) write(*e, args);
}

#define SPRITE_GET(fn, label, expr)                                                                                    \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        SpriteGet(result, argc, args, label, [](const CLayerSpriteElement& e) { return double(expr); });               \
    }
#define SPRITE_SET(fn, label, stmt)                                                                                    \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        SpriteSet(result, argc, args, label, [](CLayerSpriteElement& e, LayerArgs a) { stmt; });                       \
    }

SPRITE_SET(F_SpriteChange, "layer_sprite_change", e.sprite_index = Arg_GetInt32(a, 1))
SPRITE_SET(F_SpriteSpeed, "layer_sprite_speed", e.image_speed = Arg_GetFloat(a, 1))
SPRITE_SET(F_SpriteXscale, "layer_sprite_xscale", e.image_xscale = Arg_GetFloat(a, 1))
SPRITE_SET(F_SpriteYscale, "layer_sprite_yscale", e.image_yscale = Arg_GetFloat(a, 1))
SPRITE_SET(F_SpriteAngle, "layer_sprite_angle", e.image_angle = Arg_GetFloat(a, 1))
SPRITE_SET(F_SpriteBlend, "layer_sprite_blend", e.image_blend = uint32_t(Arg_GetInt32(a, 1)))
SPRITE_SET(F_SpriteAlpha, "layer_sprite_alpha", e.image_alpha = Arg_GetFloat(a, 1))
SPRITE_GET(F_SpriteGetSprite, "layer_sprite_get_sprite", e.sprite_index)
SPRITE_GET(F_SpriteGetIndex, "layer_sprite_get_index", e.image_index)
SPRITE_GET(F_SpriteGetSpeed, "layer_sprite_get_speed", e.image_speed)
SPRITE_GET(F_SpriteGetXscale, "layer_sprite_get_xscale", e.image_xscale)
SPRITE_GET(F_SpriteGetYscale, "layer_sprite_get_yscale", e.image_yscale)
SPRITE_GET(F_SpriteGetAngle, "layer_sprite_get_angle", e.image_angle)
SPRITE_GET(F_SpriteGetBlend, "layer_sprite_get_blend", e.image_blend)
SPRITE_GET(F_SpriteGetAlpha, "layer_sprite_get_alpha", e.image_alpha)
SPRITE_GET(F_SpriteGetX, "layer_sprite_get_x", e.x)
SPRITE_GET(F_SpriteGetY, "layer_sprite_get_y", e.y)

} // namespace

void LayerSprites_AddFunctions()
{
    LayerTable_Add("layer_sprite_create", F_SpriteCreate, 4);
    LayerTable_Add("layer_sprite_destroy", F_SpriteDestroy, 1);
    LayerTable_Add("layer_sprite_exists", F_SpriteExists, 2);
    LayerTable_Add("layer_sprite_get_id", F_SpriteGetId, 2);
    LayerTable_Add("layer_sprite_change", F_SpriteChange, 2);
    LayerTable_Add("layer_sprite_index", F_SpriteIndex, 2);
    LayerTable_Add("layer_sprite_speed", F_SpriteSpeed, 2);
    LayerTable_Add("layer_sprite_xscale", F_SpriteXscale, 2);
    LayerTable_Add("layer_sprite_yscale", F_SpriteYscale, 2);
    LayerTable_Add("layer_sprite_angle", F_SpriteAngle, 2);
    LayerTable_Add("layer_sprite_blend", F_SpriteBlend, 2);
    LayerTable_Add("layer_sprite_alpha", F_SpriteAlpha, 2);
    LayerTable_Add("layer_sprite_x", F_SpriteMove<true>, 2);
    LayerTable_Add("layer_sprite_y", F_SpriteMove<false>, 2);
    LayerTable_Add("layer_sprite_get_sprite", F_SpriteGetSprite, 1);
    LayerTable_Add("layer_sprite_get_index", F_SpriteGetIndex, 1);
    LayerTable_Add("layer_sprite_get_speed", F_SpriteGetSpeed, 1);
    LayerTable_Add("layer_sprite_get_xscale", F_SpriteGetXscale, 1);
    LayerTable_Add("layer_sprite_get_yscale", F_SpriteGetYscale, 1);
    LayerTable_Add("layer_sprite_get_angle", F_SpriteGetAngle, 1);
    LayerTable_Add("layer_sprite_get_blend", F_SpriteGetBlend, 1);
    LayerTable_Add("layer_sprite_get_alpha", F_SpriteGetAlpha, 1);
    LayerTable_Add("layer_sprite_get_x", F_SpriteGetX, 1);
    LayerTable_Add("layer_sprite_get_y", F_SpriteGetY, 1);
}
