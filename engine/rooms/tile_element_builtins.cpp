// The tile-element builtins, the layer offset and vertical speed builtins and
// sequence_instance_exists. Accessors act only on an element whose type word
// is exactly a tile; the two-argument exists and the destroy builtin answer
// and act only for tile elements.
#include "rooms/layer_builtin_support.h"
#include "rooms/ui_layers.h"
#include "rooms/room.h"
#include "script/array.h"
#include "script/function_registry.h"

namespace {

CLayerTileElement* TileElement(LayerArgs args)
{
    return Layer_ElementOfKind<CLayerTileElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), LAYER_ELEMENT_TILE);
}

// The accessors' wrong-count message puts the name in double quotes.
bool QuotedCount(const char* name, int32_t argc, int32_t expected)
{
    if (argc == expected) return true;
    Code_RaiseError("\"%s\"() - wrong number of arguments", name);
    return false;
}

void F_TileCreate(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_tile_create", argc, 8)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (room == nullptr || layer == nullptr) {
        Code_Warning("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    e->x = Arg_GetFloat(args, 1);
    e->y = Arg_GetFloat(args, 2);
    e->sprite_index = Arg_GetInt32(args, 3);
    e->xo = Arg_GetInt32(args, 4);
    e->yo = Arg_GetInt32(args, 5);
    e->width = Arg_GetInt32(args, 6);
    e->height = Arg_GetInt32(args, 7);
    e->visible = 1;
    Layer_AddElement(room, layer, e, room == Layer_CurrentRoom());
    Result_SetNumber(result, e->id);
}

// Only a tile element is queued (current room) or removed (another room).
void F_TileDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_tile_destroy", argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (Layer_ElementOfKind<CLayerTileElement>(room, id, LAYER_ELEMENT_TILE) == nullptr) return;
    Layer_QueueElementRemoval(room, Layer_CurrentRoom(), id);
}

// One argument: the room's element of that id is a tile element; two: the
// element of the layer's list with that id is one. Other kinds answer 0.
void F_TileExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (argc != 1 && argc != 2) {
        Code_RaiseError("layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    if (argc == 1) {
        const int32_t id = Arg_GetInt32(args, 0);
        Result_SetNumber(result, Layer_ElementOfKind<CLayerTileElement>(room, id, LAYER_ELEMENT_TILE) ? 1 : 0);
        return;
    }
    CLayer* layer = Layer_FromArg(room, args, 0);
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == LAYER_ELEMENT_TILE ? 1 : 0);
}

void F_TileRegion(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_tile_region", argc, 5)) return;
    if (CLayerTileElement* e = TileElement(args)) {
        e->xo = Arg_GetInt32(args, 1);
        e->yo = Arg_GetInt32(args, 2);
        e->width = Arg_GetInt32(args, 3);
        e->height = Arg_GetInt32(args, 4);
    }
}

void F_TileGetRegion(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_tile_get_region", argc, 1)) return;
    if (CLayerTileElement* e = TileElement(args)) {
        RValue_Free(&result);
        Array_FromReals(&result, 4, double(e->xo), double(e->yo), double(e->width), double(e->height));
    }
}

template <typename Read> void TileGet(RValue& result, int32_t argc, LayerArgs args, const char* name, Read read)
{
    Result_SetNumber(result, -1);
    if (!QuotedCount(name, argc, 1)) return;
    if (CLayerTileElement* e = TileElement(args)) Result_SetNumber(result, read(*e));
}

template <typename Write> void TileSet(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!QuotedCount(name, argc, 2)) return;
    if (CLayerTileElement* e = TileElement(args)) write(*e, args);
}

#define TILE_GET(fn, label, expr)                                                                                      \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        TileGet(result, argc, args, label, [](const CLayerTileElement& e) { return double(expr); });                   \
    }
#define TILE_SET(fn, label, stmt)                                                                                      \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        TileSet(result, argc, args, label, [](CLayerTileElement& e, LayerArgs a) { stmt; });                           \
    }

TILE_SET(F_TileChange, "layer_tile_change", e.sprite_index = Arg_GetInt32(a, 1))
// Only exactly 0 hides the tile; a NaN shows it.
TILE_SET(F_TileVisible, "layer_tile_visible", e.visible = Arg_GetFloat(a, 1) == 0.0f ? 0 : 1)
TILE_SET(F_TileX, "layer_tile_x", e.x = Arg_GetFloat(a, 1))
TILE_SET(F_TileY, "layer_tile_y", e.y = Arg_GetFloat(a, 1))
TILE_SET(F_TileXscale, "layer_tile_xscale", e.image_xscale = Arg_GetFloat(a, 1))
TILE_SET(F_TileYscale, "layer_tile_yscale", e.image_yscale = Arg_GetFloat(a, 1))
TILE_SET(F_TileBlend, "layer_tile_blend", e.image_blend = uint32_t(Arg_GetInt32(a, 1)))
TILE_SET(F_TileAlpha, "layer_tile_alpha", e.image_alpha = Arg_GetFloat(a, 1))
TILE_GET(F_TileGetSprite, "layer_tile_get_sprite", e.sprite_index)
TILE_GET(F_TileGetVisible, "layer_tile_get_visible", e.visible != 0 ? 1 : 0)
TILE_GET(F_TileGetX, "layer_tile_get_x", e.x)
TILE_GET(F_TileGetY, "layer_tile_get_y", e.y)
TILE_GET(F_TileGetXscale, "layer_tile_get_xscale", e.image_xscale)
TILE_GET(F_TileGetYscale, "layer_tile_get_yscale", e.image_yscale)
TILE_GET(F_TileGetBlend, "layer_tile_get_blend", e.image_blend)
TILE_GET(F_TileGetAlpha, "layer_tile_get_alpha", e.image_alpha)

// A room layer takes the offset; no UI layer owns a layer of another kind yet.
template <bool kX> void F_TileLayerOffset(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(kX ? "layer_x" : "layer_y", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    const float v = Arg_GetFloat(args, 1);
    if (layer->kind == LAYER_KIND_ROOM) {
        (kX ? layer->xoffset : layer->yoffset) = v;
    } else if (kv::uilayer::UILayer* ui = UILayer_FindForLayer(layer)) {
        kX ? UILayer_SetOffsetX(ui, v) : UILayer_SetOffsetY(ui, v);
    }
}

void F_TileLayerVspeed(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_vspeed", argc, 2)) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) layer->vspeed = Arg_GetFloat(args, 1);
}

void F_TileSequenceInstanceExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetBool(result, false);
    if (!LayerArgs_Count("sequence_instance_exists", argc, 1)) return;
    const int32_t sequence = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    for (int32_t id : room->sequenceElementIds) {
        CLayerElement* e = Layer_FindElementById(room, id, nullptr);
        if (e != nullptr && static_cast<CLayerSequenceElement*>(e)->sequence == sequence)
            return Result_SetBool(result, true);
    }
}

} // namespace

void LayerTiles_AddFunctions()
{
    LayerTable_Add("layer_tile_create", F_TileCreate, 8);
    LayerTable_Add("layer_tile_destroy", F_TileDestroy, 1);
    LayerTable_Add("layer_tile_exists", F_TileExists, -1);
    LayerTable_Add("layer_tile_change", F_TileChange, 2);
    LayerTable_Add("layer_tile_region", F_TileRegion, 5);
    LayerTable_Add("layer_tile_visible", F_TileVisible, 2);
    LayerTable_Add("layer_tile_x", F_TileX, 2);
    LayerTable_Add("layer_tile_y", F_TileY, 2);
    LayerTable_Add("layer_tile_xscale", F_TileXscale, 2);
    LayerTable_Add("layer_tile_yscale", F_TileYscale, 2);
    LayerTable_Add("layer_tile_blend", F_TileBlend, 2);
    LayerTable_Add("layer_tile_alpha", F_TileAlpha, 2);
    LayerTable_Add("layer_tile_get_sprite", F_TileGetSprite, 1);
    LayerTable_Add("layer_tile_get_region", F_TileGetRegion, 1);
    LayerTable_Add("layer_tile_get_visible", F_TileGetVisible, 1);
    LayerTable_Add("layer_tile_get_x", F_TileGetX, 1);
    LayerTable_Add("layer_tile_get_y", F_TileGetY, 1);
    LayerTable_Add("layer_tile_get_xscale", F_TileGetXscale, 1);
    LayerTable_Add("layer_tile_get_yscale", F_TileGetYscale, 1);
    LayerTable_Add("layer_tile_get_blend", F_TileGetBlend, 1);
    LayerTable_Add("layer_tile_get_alpha", F_TileGetAlpha, 1);
    LayerTable_Add("layer_x", F_TileLayerOffset<true>, 2);
    LayerTable_Add("layer_y", F_TileLayerOffset<false>, 2);
    LayerTable_Add("layer_vspeed", F_TileLayerVspeed, 2);
    LayerTable_Add("sequence_instance_exists", F_TileSequenceInstanceExists, 1);
}
