// The tilemap and tile-value builtins of the layer table. Every builtin that
// names a tilemap finds it by element id in the target room; an element queued
// for removal, or of another kind, is not a tilemap. Cell values are stored and
// read with all 32 bits; the masks apply only to the index checks.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "graphics/sprites.h"
#include "rooms/backgrounds.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "rooms/tilemaps.h"
#include "script/function_registry.h"

namespace {

CLayerTilemapElement* FindArg(LayerArgs args, int index)
{
    return Tilemap_Find(Layer_GetTargetRoom(), Arg_GetInt32(args, index));
}

void SetTilemapRef(RValue& result, int32_t id) { LayerResult_Ref(result, REFTYPE_TILEMAP, id); }

bool Count(const char* name, int32_t argc, int32_t expected) { return LayerArgs_Count(name, argc, expected); }

// The masked index a value would show.
uint32_t MaskedIndex(const CLayerTilemapElement* t, uint32_t value)
{
    return t->data_mask & g_TilemapGlobalMask & value & TILE_INDEX_MASK;
}

// ---- Creating, finding, destroying ------------------------------------------------------

void F_TilemapCreate(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    SetTilemapRef(result, -1);
    if (!Count("layer_tilemap_create", argc, 6)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (room == nullptr || layer == nullptr) {
        Code_RaiseError("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const int32_t tileset = Arg_GetInt32(args, 3);
    const int32_t width = Arg_GetInt32(args, 4), height = Arg_GetInt32(args, 5);
    if (width < 0 || height < 0) {
        Code_RaiseError("layer_tilemap_create() - width and height cannot be negative (%d by %d)\n", width, height);
        return;
    }
    const int32_t id = Tilemap_Create(room, layer, x, y, tileset, width, height);
    if (id >= 0) SetTilemapRef(result, id);
}

// Only a tilemap is queued (current room) or removed (another room).
void F_TilemapDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("layer_tilemap_destroy", argc, 1)) return;
    CRoom* room = Layer_GetTargetRoom();
    const int32_t id = Arg_GetInt32(args, 0);
    if (Tilemap_Find(room, id) == nullptr) return;
    Layer_QueueElementRemoval(room, Layer_CurrentRoom(), id);
}

void F_TilemapExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!Count("layer_tilemap_exists", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        Code_Warning("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == uint32_t(LAYER_ELEMENT_TILEMAP) ? 1 : 0);
}

// The element named like the layer when it is a tilemap, else the last tilemap.
void F_TilemapGetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    SetTilemapRef(result, -1);
    if (!Count("layer_tilemap_get_id", argc, 1)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        Code_Warning("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    int32_t id = layer->name != nullptr ? Layer_ElementIdByName(layer, layer->name, LAYER_ELEMENT_TILEMAP) : -1;
    for (const CLayerElement* e = layer->lastElement; id < 0 && e != nullptr; e = e->previous)
        if (e->typeWord == uint32_t(LAYER_ELEMENT_TILEMAP)) id = e->id;
    if (id >= 0) SetTilemapRef(result, id);
}

// ---- Collision mask ---------------------------------------------------------------------

CLayerTilemapElement* FindWithCells(LayerArgs args)
{
    CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), int32_t(Arg_GetInt64(args, 0)));
    return t != nullptr && t->layer != nullptr && t->cells != nullptr ? t : nullptr;
}

void F_TilemapGetColmask(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_SPRITE, -1);
    CLayerTilemapElement* t = FindWithCells(args);
    if (t == nullptr) return;
    if (t->collisionMask >= 0) {
        LayerResult_Ref(result, REFTYPE_SPRITE, t->collisionMask);
    } else if (const CBackground* tileset = Background_Data(t->tileset_index)) {
        LayerResult_Ref(result, REFTYPE_SPRITE, tileset->spriteIndex);
    }
}

void F_TilemapSetColmask(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    Result_SetNumber(result, -1);
    CLayerTilemapElement* t = FindWithCells(args);
    if (t == nullptr) return;
    const int32_t index =
        Arg_GetRefIndex(args, 1, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    const CSprite* sprite = Sprite_Data(index);
    const CBackground* tileset = Background_Data(t->tileset_index);
    const CSprite* expected = tileset != nullptr ? Sprite_Data(tileset->spriteIndex) : nullptr;
    if (sprite == nullptr || expected == nullptr) return;
    if (sprite->width != expected->width || sprite->height != expected->height)
        Code_RaiseError("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n",
                        expected->width, expected->height, sprite->width, sprite->height);
    t->collisionMask = index;
    Result_SetNumber(result, 0);
}

// ---- Fields -----------------------------------------------------------------------------

template <typename Read> void TilemapGet(RValue& result, int32_t argc, LayerArgs args, const char* name, Read read)
{
    Result_SetNumber(result, -1);
    if (!Count(name, argc, 1)) return;
    if (CLayerTilemapElement* t = FindArg(args, 0)) Result_SetNumber(result, read(*t));
}

template <typename Write> void TilemapSet(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!Count(name, argc, 2)) return;
    if (CLayerTilemapElement* t = FindArg(args, 0)) write(*t, args);
}

#define TILEMAP_GET(fn, label, expr)                                                                                   \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        TilemapGet(result, argc, args, label, [](const CLayerTilemapElement& t) { return double(expr); });             \
    }
#define TILEMAP_SET(fn, label, stmt)                                                                                   \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        TilemapSet(result, argc, args, label, [](CLayerTilemapElement& t, LayerArgs a) { stmt; });                     \
    }

TILEMAP_GET(F_TilemapGetX, "tilemap_get_x", t.x)
TILEMAP_GET(F_TilemapGetY, "tilemap_get_y", t.y)
TILEMAP_GET(F_TilemapGetWidth, "tilemap_get_width", t.width)
TILEMAP_GET(F_TilemapGetHeight, "tilemap_get_height", t.height)
TILEMAP_SET(F_TilemapSetX, "tilemap_x", t.x = Arg_GetFloat(a, 1))
TILEMAP_SET(F_TilemapSetY, "tilemap_y", t.y = Arg_GetFloat(a, 1))
TILEMAP_SET(F_TilemapTileset, "tilemap_tileset", t.tileset_index = Arg_GetInt32(a, 1))
// Registered with one argument, but both are needed.
TILEMAP_SET(F_TilemapSetWidth, "tilemap_set_width", Tilemap_ResizeData(&t, Arg_GetInt32(a, 1), t.height))
TILEMAP_SET(F_TilemapSetHeight, "tilemap_set_height", Tilemap_ResizeData(&t, t.width, Arg_GetInt32(a, 1)))

void F_TilemapGetTileset(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_get_tileset", argc, 1)) return;
    const CLayerTilemapElement* t = FindArg(args, 0);
    LayerResult_Ref(result, REFTYPE_TILESET, t != nullptr ? t->tileset_index : -1);
}

template <bool kWidth> void F_TilemapGetTileSize(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    const char* name = kWidth ? "tilemap_get_tile_width" : "tilemap_get_tile_height";
    Result_SetNumber(result, -1);
    if (!Count(name, argc, 1)) return;
    const CLayerTilemapElement* t = FindArg(args, 0);
    if (t == nullptr) return;
    const CBackground* tileset = Background_Data(t->tileset_index);
    if (tileset == nullptr) {
        Code_RaiseError("%s() - could not find tileset for this map", name);
        return;
    }
    Result_SetNumber(result, kWidth ? tileset->tileWidth : tileset->tileHeight);
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_get_frame", argc, 1)) return;
    if (const CLayerTilemapElement* t = FindArg(args, 0))
        Result_SetNumber(result, t->frame);
    else
        Code_Warning("tilemap_get_frame() - couldn't find specified tilemap\n");
}

void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_get_mask", argc, 1)) return;
    if (const CLayerTilemapElement* t = FindArg(args, 0))
        Result_SetNumber(result, t->data_mask);
    else
        Code_Warning("tilemap_set_mask() - couldn't find specified tilemap\n");
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_set_mask", argc, 2)) return;
    if (CLayerTilemapElement* t = FindArg(args, 0))
        t->data_mask = Arg_GetUInt32(args, 1);
    else
        Code_Warning("tilemap_set_mask() - couldn't find specified tilemap\n");
}

void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs)
{
    Result_SetNumber(result, g_TilemapGlobalMask);
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_set_global_mask", argc, 1)) return;
    g_TilemapGlobalMask = Arg_GetUInt32(args, 0);
}

// ---- Cells ------------------------------------------------------------------------------

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_get", argc, 3)) return;
    const CLayerTilemapElement* t = FindArg(args, 0);
    if (t == nullptr) {
        Code_Warning("tilemap_get() - couldn't find specified tilemap\n");
        return;
    }
    if (t->cells == nullptr) {
        Code_RaiseError("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int32_t cx = Arg_GetInt32(args, 1), cy = Arg_GetInt32(args, 2);
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
    Result_SetNumber(result, t->cells[size_t(cx) + size_t(cy) * size_t(t->width)]);
}

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetBool(result, false);
    if (argc != 4) {
        Code_RaiseError("tilemap_set() - wrong number of arguments\n");
        return;
    }
    CLayerTilemapElement* t = FindArg(args, 0);
    if (t == nullptr) {
        Code_Warning("tilemap_set() - couldn't find specified tilemap\n");
        return;
    }
    if (t->cells == nullptr) {
        Code_Warning("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const uint32_t value = uint32_t(Arg_GetInt32(args, 1));
    const int32_t cx = Arg_GetInt32(args, 2), cy = Arg_GetInt32(args, 3);
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
    const CBackground* tileset = Background_Data(t->tileset_index);
    if (tileset != nullptr && MaskedIndex(t, value) >= uint32_t(tileset->tileCount)) {
        Code_Warning("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    t->cells[size_t(cx) + size_t(cy) * size_t(t->width)] = value;
    Result_SetBool(result, true);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_clear", argc, 2)) return;
    CLayerTilemapElement* t = FindArg(args, 0);
    if (t == nullptr || t->layer == nullptr) return;
    if (t->cells == nullptr) {
        Code_RaiseError("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const uint32_t value = uint32_t(Arg_GetInt32(args, 1));
    const size_t count = size_t(t->width) * size_t(t->height);
    for (size_t k = 0; k < count; ++k) t->cells[k] = value;
}

// ---- Pixel addressing ---------------------------------------------------------------------

enum class PixelOp { Get, Set, CellX, CellY };

struct PixelCell {
    CLayerTilemapElement* tilemap = nullptr;
    const CBackground* tileset = nullptr;
    int32_t column = -1, row = -1;
};

// The cell under (px, py), or a cell with no tilemap when the tilemap, its
// cells or its tile set are missing (reported) or the point is outside.
PixelCell CellAtPixel(const char* name, bool setter, LayerArgs args, float px, float py)
{
    PixelCell cell;
    CLayerTilemapElement* t = FindArg(args, 0);
    if (t == nullptr || t->layer == nullptr) {
        Code_Warning("%s() - couldn't find specified tilemap\n", name);
        return cell;
    }
    if (t->cells == nullptr) {
        Code_RaiseError(setter ? "%s() - tilemap element corrupted\n" : "%s() - tilemap element corrupted", name);
        return cell;
    }
    const CBackground* tileset = Background_Data(t->tileset_index);
    if (tileset == nullptr) {
        Code_RaiseError(setter ? "%s() - could not find tileset for this map\n"
                               : "%s() - could not find tileset for this map",
                        name);
        return cell;
    }
    float ox, oy;
    Tilemap_Origin(t, &ox, &oy);
    const float tw = float(tileset->tileWidth), th = float(tileset->tileHeight);
    const float ex = float(t->width) * tw, ey = float(t->height) * th;
    const float dx = px - ox, dy = py - oy;
    if (!(dx >= 0 && dx < ex && dy >= 0 && dy < ey)) return cell;
    int32_t column = int32_t(std::floor(dx * (1.0f / tw))), row = int32_t(std::floor(dy * (1.0f / th)));
    // Rounding at the far edge can reach the width or the height.
    column = column < 0 ? 0 : column >= t->width ? t->width - 1 : column;
    row = row < 0 ? 0 : row >= t->height ? t->height - 1 : row;
    cell.tilemap = t;
    cell.tileset = tileset;
    cell.column = column;
    cell.row = row;
    return cell;
}

template <PixelOp kOp> void F_TilemapPixel(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    const char* name = kOp == PixelOp::Get     ? "tilemap_get_at_pixel"
                       : kOp == PixelOp::Set   ? "tilemap_set_at_pixel"
                       : kOp == PixelOp::CellX ? "tilemap_get_cell_x_at_pixel"
                                               : "tilemap_get_cell_y_at_pixel";
    const int first = kOp == PixelOp::Set ? 2 : 1;
    if (kOp == PixelOp::Set)
        Result_SetBool(result, false);
    else
        Result_SetNumber(result, -1);
    if (!Count(name, argc, first + 2)) return;
    const float px = Arg_GetFloat(args, first), py = Arg_GetFloat(args, first + 1);
    const PixelCell cell = CellAtPixel(name, kOp == PixelOp::Set, args, px, py);
    CLayerTilemapElement* t = cell.tilemap;
    if (t == nullptr) return;
    uint32_t& slot = t->cells[size_t(cell.column) + size_t(cell.row) * size_t(t->width)];
    switch (kOp) {
    case PixelOp::Get: Result_SetNumber(result, slot); break;
    case PixelOp::CellX: Result_SetNumber(result, cell.column); break;
    case PixelOp::CellY: Result_SetNumber(result, cell.row); break;
    case PixelOp::Set: {
        const uint32_t value = uint32_t(Arg_GetInt32(args, 1));
        if (MaskedIndex(t, value) < uint32_t(cell.tileset->tileCount)) {
            slot = value;
            Result_SetBool(result, true);
        } else {
            Code_Warning("tilemap_set_at_pixel() - tile index outside tile set count\n");
        }
        break;
    }
    }
}

// ---- Tile values --------------------------------------------------------------------------

void F_TilemapTileGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_tile_get_index", argc, 1)) return;
    Result_SetNumber(result, uint32_t(Arg_GetInt32(args, 0)) & TILE_INDEX_MASK);
}

void F_TilemapTileGetEmpty(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tilemap_tile_get_empty", argc, 1)) return;
    Result_SetNumber(result, (uint32_t(Arg_GetInt32(args, 0)) & TILE_INDEX_MASK) == 0 ? 1 : 0);
}

template <uint32_t kBit> void F_TilemapTileGetBit(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    const char* name = kBit == TILE_MIRROR ? "tilemap_tile_get_mirror"
                       : kBit == TILE_FLIP ? "tilemap_tile_get_flip"
                                           : "tilemap_tile_get_rotate";
    Result_SetNumber(result, -1);
    if (!Count(name, argc, 1)) return;
    Result_SetNumber(result, (uint32_t(Arg_GetInt32(args, 0)) & kBit) != 0 ? 1 : 0);
}

void SetPattern(RValue& result, uint32_t pattern) { Result_SetNumber(result, int32_t(pattern)); }

void F_TilemapTileSetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tile_set_index", argc, 2)) return;
    const uint32_t value = uint32_t(Arg_GetInt32(args, 0));
    SetPattern(result, (value & TILE_UPPER_MASK) | uint32_t(Arg_GetInt32(args, 1)));
}

void F_TilemapTileSetEmpty(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!Count("tile_set_empty", argc, 1)) return;
    SetPattern(result, uint32_t(Arg_GetInt32(args, 0)) & TILE_UPPER_MASK);
}

template <uint32_t kBit> void F_TilemapTileSetBit(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    const char* name = kBit == TILE_MIRROR ? "tile_set_mirror"
                       : kBit == TILE_FLIP ? "tile_set_flip"
                                           : "tile_set_rotate";
    Result_SetNumber(result, -1);
    if (!Count(name, argc, 2)) return;
    const uint32_t value = uint32_t(Arg_GetInt32(args, 0));
    SetPattern(result, Arg_GetFloat(args, 1) > 0.5f ? value | kBit : value & ~kBit);
}

} // namespace

void LayerTilemaps_AddFunctions()
{
    LayerTable_Add("layer_tilemap_create", F_TilemapCreate, 6);
    LayerTable_Add("layer_tilemap_destroy", F_TilemapDestroy, 1);
    LayerTable_Add("layer_tilemap_exists", F_TilemapExists, 2);
    LayerTable_Add("layer_tilemap_get_id", F_TilemapGetId, 1);
    LayerTable_Add("layer_tilemap_get_colmask", F_TilemapGetColmask, 1);
    LayerTable_Add("layer_tilemap_set_colmask", F_TilemapSetColmask, 2);
    LayerTable_Add("tilemap_tileset", F_TilemapTileset, 2);
    LayerTable_Add("tilemap_x", F_TilemapSetX, 2);
    LayerTable_Add("tilemap_y", F_TilemapSetY, 2);
    LayerTable_Add("tilemap_get_x", F_TilemapGetX, 1);
    LayerTable_Add("tilemap_get_y", F_TilemapGetY, 1);
    LayerTable_Add("tilemap_get_width", F_TilemapGetWidth, 1);
    LayerTable_Add("tilemap_get_height", F_TilemapGetHeight, 1);
    LayerTable_Add("tilemap_set_width", F_TilemapSetWidth, 1);
    LayerTable_Add("tilemap_set_height", F_TilemapSetHeight, 1);
    LayerTable_Add("tilemap_get_tileset", F_TilemapGetTileset, 1);
    LayerTable_Add("tilemap_get_tile_width", F_TilemapGetTileSize<true>, 1);
    LayerTable_Add("tilemap_get_tile_height", F_TilemapGetTileSize<false>, 1);
    LayerTable_Add("tilemap_get_frame", F_TilemapGetFrame, 1);
    LayerTable_Add("tilemap_get_mask", F_TilemapGetMask, 1);
    LayerTable_Add("tilemap_set_mask", F_TilemapSetMask, 2);
    LayerTable_Add("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0);
    LayerTable_Add("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1);
    LayerTable_Add("tilemap_get", F_TilemapGet, 3);
    LayerTable_Add("tilemap_set", F_TilemapSet, 4);
    LayerTable_Add("tilemap_get_at_pixel", F_TilemapPixel<PixelOp::Get>, 3);
    LayerTable_Add("tilemap_set_at_pixel", F_TilemapPixel<PixelOp::Set>, 4);
    LayerTable_Add("tilemap_get_cell_x_at_pixel", F_TilemapPixel<PixelOp::CellX>, 3);
    LayerTable_Add("tilemap_get_cell_y_at_pixel", F_TilemapPixel<PixelOp::CellY>, 3);
    LayerTable_Add("tilemap_clear", F_TilemapClear, 2);
    LayerTable_Add("tile_get_index", F_TilemapTileGetIndex, 1);
    LayerTable_Add("tile_get_empty", F_TilemapTileGetEmpty, 1);
    LayerTable_Add("tile_get_mirror", F_TilemapTileGetBit<TILE_MIRROR>, 1);
    LayerTable_Add("tile_get_flip", F_TilemapTileGetBit<TILE_FLIP>, 1);
    LayerTable_Add("tile_get_rotate", F_TilemapTileGetBit<TILE_ROTATE>, 1);
    LayerTable_Add("tile_set_index", F_TilemapTileSetIndex, 2);
    LayerTable_Add("tile_set_empty", F_TilemapTileSetEmpty, 1);
    LayerTable_Add("tile_set_mirror", F_TilemapTileSetBit<TILE_MIRROR>, 2);
    LayerTable_Add("tile_set_flip", F_TilemapTileSetBit<TILE_FLIP>, 2);
    LayerTable_Add("tile_set_rotate", F_TilemapTileSetBit<TILE_ROTATE>, 2);
}
