// The background-element builtins. Getters and setters act only on an element
// whose type word is exactly a background and that has its settings; the
// destroy builtin removes only background elements.
#include <cmath>

#include "graphics/sprites.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "script/function_registry.h"

namespace {

LayerBackgroundData* Settings(LayerArgs args)
{
    auto* e = Layer_ElementOfKind<CLayerBackgroundElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0),
                                                           LAYER_ELEMENT_BACKGROUND);
    return e != nullptr ? e->settings : nullptr;
}

// The image index wrapped once into the sprite's frames (unchanged without frames).
float WrapIndex(float index, int32_t spriteIndex)
{
    const CSprite* sprite = Sprite_Data(spriteIndex);
    const int32_t frames = sprite != nullptr ? sprite->frameCount : 0;
    if (frames <= 0) return index;
    float wrapped = std::fmod(index, float(frames));
    if (wrapped < 0) wrapped += float(frames);
    return wrapped;
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_background_create", argc, 2)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (room == nullptr || layer == nullptr) {
        Code_RaiseError("layer_background_create() - could not find specified layer in current room");
        return;
    }
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    e->settings = new LayerBackgroundData();
    e->settings->imageSpeed = 1.0f;
    e->settings->spriteIndex = Arg_GetInt32(args, 1);
    Layer_AddElement(room, layer, e, room == Layer_CurrentRoom());
    Result_SetNumber(result, e->id);
}

// Only a background element is queued (current room) or removed (another room).
void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_background_destroy", argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (Layer_ElementOfKind<CLayerBackgroundElement>(room, id, LAYER_ELEMENT_BACKGROUND) == nullptr) return;
    Layer_QueueElementRemoval(room, Layer_CurrentRoom(), id);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_background_exists", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == LAYER_ELEMENT_BACKGROUND ? 1 : 0);
}

// The background named like its layer wins, else the last background of the list.
void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_background_get_id", argc, 1)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    if (layer->name != nullptr) {
        const int32_t id = Layer_ElementIdByName(layer, layer->name, LAYER_ELEMENT_BACKGROUND);
        if (id != -1) return Result_SetNumber(result, id);
    }
    for (CLayerElement* e = layer->lastElement; e != nullptr; e = e->previous)
        if (e->typeWord == LAYER_ELEMENT_BACKGROUND) return Result_SetNumber(result, e->id);
}

template <typename Read>
void Get(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (!LayerArgs_Count(name, argc, 1)) return;
    if (LayerBackgroundData* d = Settings(args)) Result_SetNumber(result, read(*d));
}

template <typename Write> void Set(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 2)) return;
    if (LayerBackgroundData* d = Settings(args)) write(*d, args);
}

#define BG_GET(fn, label, fallback, expr)                                                                              \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        Get(result, argc, args, label, fallback, [](const LayerBackgroundData& d) { return double(expr); });           \
    }
#define BG_SET(fn, label, stmt)                                                                                        \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        Set(result, argc, args, label, [](LayerBackgroundData& d, LayerArgs a) { stmt; });                             \
    }

BG_GET(F_GetAlpha, "layer_background_get_alpha", 0, d.alpha)
BG_GET(F_GetBlend, "layer_background_get_blend", 0, d.blend)
BG_GET(F_GetHtiled, "layer_background_get_htiled", 0, d.htiled ? 1 : 0)
BG_GET(F_GetIndex, "layer_background_get_index", -1, d.imageIndex)
BG_GET(F_GetSpeed, "layer_background_get_speed", 0, d.imageSpeed)
BG_GET(F_GetStretch, "layer_background_get_stretch", 0, d.stretch ? 1 : 0)
BG_GET(F_GetVisible, "layer_background_get_visible", 1, d.visible ? 1 : 0)
BG_GET(F_GetVtiled, "layer_background_get_vtiled", 0, d.vtiled ? 1 : 0)
BG_GET(F_GetXscale, "layer_background_get_xscale", 1, d.xscale)
BG_GET(F_GetYscale, "layer_background_get_yscale", 1, d.yscale)
BG_SET(F_Alpha, "layer_background_alpha", d.alpha = Arg_GetFloat(a, 1))
BG_SET(F_Blend, "layer_background_blend", d.blend = uint32_t(Arg_GetInt32(a, 1)))
BG_SET(F_Htiled, "layer_background_htiled", d.htiled = Arg_GetBool(a, 1))
BG_SET(F_Index, "layer_background_index", d.imageIndex = WrapIndex(Arg_GetFloat(a, 1), d.spriteIndex))
BG_SET(F_Speed, "layer_background_speed", d.imageSpeed = Arg_GetFloat(a, 1))
BG_SET(F_Sprite, "layer_background_sprite", d.spriteIndex = Arg_GetRefChecked(a, 1, REFTYPE_SPRITE, nullptr, true))
BG_SET(F_Stretch, "layer_background_stretch", d.stretch = Arg_GetBool(a, 1))
BG_SET(F_Visible, "layer_background_visible", d.visible = Arg_GetBool(a, 1))
BG_SET(F_Vtiled, "layer_background_vtiled", d.vtiled = Arg_GetBool(a, 1))
BG_SET(F_Xscale, "layer_background_xscale", d.xscale = Arg_GetFloat(a, 1))
BG_SET(F_Yscale, "layer_background_yscale", d.yscale = Arg_GetFloat(a, 1))

void F_GetSprite(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_SPRITE, -1);
    if (!LayerArgs_Count("layer_background_get_sprite", argc, 1)) return;
    if (LayerBackgroundData* d = Settings(args)) LayerResult_Ref(result, REFTYPE_SPRITE, d->spriteIndex);
}

} // namespace

void LayerBackgrounds_AddFunctions()
{
    LayerTable_Add("layer_background_create", F_Create, 2);
    LayerTable_Add("layer_background_destroy", F_Destroy, 1);
    LayerTable_Add("layer_background_exists", F_Exists, 2);
    LayerTable_Add("layer_background_get_id", F_GetId, 1);
    LayerTable_Add("layer_background_get_alpha", F_GetAlpha, 1);
    LayerTable_Add("layer_background_get_blend", F_GetBlend, 1);
    LayerTable_Add("layer_background_get_htiled", F_GetHtiled, 1);
    LayerTable_Add("layer_background_get_index", F_GetIndex, 1);
    LayerTable_Add("layer_background_get_speed", F_GetSpeed, 1);
    LayerTable_Add("layer_background_get_sprite", F_GetSprite, 1);
    LayerTable_Add("layer_background_get_stretch", F_GetStretch, 1);
    LayerTable_Add("layer_background_get_visible", F_GetVisible, 1);
    LayerTable_Add("layer_background_get_vtiled", F_GetVtiled, 1);
    LayerTable_Add("layer_background_get_xscale", F_GetXscale, 1);
    LayerTable_Add("layer_background_get_yscale", F_GetYscale, 1);
    LayerTable_Add("layer_background_alpha", F_Alpha, 2);
    LayerTable_Add("layer_background_blend", F_Blend, 2);
    LayerTable_Add("layer_background_htiled", F_Htiled, 2);
    LayerTable_Add("layer_background_index", F_Index, 2);
    LayerTable_Add("layer_background_speed", F_Speed, 2);
    LayerTable_Add("layer_background_sprite", F_Sprite, 2);
    LayerTable_Add("layer_background_change", F_Sprite, 2);
    LayerTable_Add("layer_background_stretch", F_Stretch, 2);
    LayerTable_Add("layer_background_visible", F_Visible, 2);
    LayerTable_Add("layer_background_vtiled", F_Vtiled, 2);
    LayerTable_Add("layer_background_xscale", F_Xscale, 2);
    LayerTable_Add("layer_background_yscale", F_Yscale, 2);
}
