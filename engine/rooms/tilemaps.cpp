#include "rooms/tilemaps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "rooms/backgrounds.h"
#include "rooms/target_room.h"

CLayerTilemapElement* Tilemap_Find(CRoom* room, int32_t id)
{
    if (room == nullptr) return nullptr;
    CLayerElement* e = Layer_FindElementById(room, id, nullptr);
    return e != nullptr && e->typeWord == uint32_t(LAYER_ELEMENT_TILEMAP) ? static_cast<CLayerTilemapElement*>(e)
                                                                          : nullptr;
}

namespace {

// A zero-filled block of width x height cells; null for 0 cells or on failure.
uint32_t* NewCells(int32_t width, int32_t height, bool* failed)
{
    *failed = false;
    const size_t count = size_t(width) * size_t(height);
    if (count == 0) return nullptr;
    auto* cells = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    *failed = cells == nullptr;
    return cells;
}

} // namespace

int32_t Tilemap_Create(CRoom* room, CLayer* layer, float x, float y, int32_t tileset, int32_t width, int32_t height)
{
    if (room == nullptr || layer == nullptr || width < 0 || height < 0) return -1;
    bool failed = false;
    uint32_t* cells = NewCells(width, height, &failed);
    if (failed) return -1;
    auto* t = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    t->tileset_index = tileset;
    t->x = x;
    t->y = y;
    t->width = width;
    t->height = height;
    t->cells = cells;
    return Layer_AddElement(room, layer, t, room == Layer_CurrentRoom());
}

bool Tilemap_ResizeData(CLayerTilemapElement* t, int32_t width, int32_t height)
{
    if (t == nullptr) return false;
    if (width < 2) width = 1;
    if (height < 2) height = 1;
    if (width == t->width && height == t->height) return true;
    bool failed = false;
    uint32_t* cells = NewCells(width, height, &failed);
    if (failed) return false;
    if (t->cells != nullptr) {
        const int32_t w = width < t->width ? width : t->width;
        const int32_t h = height < t->height ? height : t->height;
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(cells + size_t(row) * size_t(width), t->cells + size_t(row) * size_t(t->width),
                        size_t(w) * sizeof(uint32_t));
        std::free(t->cells);
    }
    t->cells = cells;
    t->width = width;
    t->height = height;
    return true;
}

void Tilemap_AdvanceFrame(CLayerTilemapElement* t, float gameSpeed)
{
    const CBackground* tileset = t != nullptr ? Background_Data(t->tileset_index) : nullptr;
    if (tileset == nullptr || tileset->framesPerTile <= 0 || tileset->frameLength <= 0 || !(gameSpeed > 0)) return;
    const float step = 1000000.0f / float(tileset->frameLength) / gameSpeed;
    t->frame = std::fmod(t->frame + step, float(tileset->framesPerTile));
}

void Tilemap_Origin(const CLayerTilemapElement* t, float* x, float* y)
{
    *x = t->x + (t->layer != nullptr ? t->layer->xoffset : 0.0f);
    *y = t->y + (t->layer != nullptr ? t->layer->yoffset : 0.0f);
}

uint32_t Tilemap_CellPicture(const CLayerTilemapElement* t, const CBackground* tileset, uint32_t value)
{
    const uint32_t index = value & t->data_mask & g_TilemapGlobalMask & TILE_INDEX_MASK;
    if (index == 0 || tileset == nullptr) return 0;
    return tileset->TileId(index, int32_t(t->frame));
}
