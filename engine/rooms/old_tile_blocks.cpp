// Old-style tile lists: the list laid out in blocks of 32 tiles when the
// element is built, the blocks given back when it is released.
#include <cstdlib>
#include <new>

#include "rooms/layers.h"

LayerOldTileList* Layer_NewOldTileList(int32_t count)
{
    if (count < 0) return nullptr;
    const size_t bytes = sizeof(LayerOldTileList) + size_t(count) * (sizeof(LayerOldTile*) + sizeof(LayerOldTile));
    void* block = std::malloc(bytes);
    if (block == nullptr) return nullptr;
    auto* list = new (block) LayerOldTileList();
    list->count = count;
    list->tiles = reinterpret_cast<LayerOldTile**>(list + 1);
    auto* tiles = reinterpret_cast<LayerOldTile*>(list->tiles + count);
    for (int32_t i = 0; i < count; ++i) list->tiles[i] = new (tiles + i) LayerOldTile();
    return list;
}

void Layer_ReleaseOldTileBlocks(CLayerOldTilemapElement* e)
{
    if (e == nullptr) return;
    for (LayerTileBlock* b = e->firstBlock; b != nullptr;) {
        LayerTileBlock* next = b->next;
        Layer_FreeTileBlock(b);
        b = next;
    }
    e->firstBlock = e->lastBlock = nullptr;
    e->blockCount = 0;
    e->runtimeBuilt = 0;
}

void Layer_BuildOldTileBlocks(CRoom*, CLayer*, CLayerOldTilemapElement* e)
{
    if (e == nullptr) return;
    Layer_ReleaseOldTileBlocks(e);
    const auto* list = static_cast<const LayerOldTileList*>(e->tiles);
    const int32_t n = list != nullptr ? list->count : 0;
    e->tileCount = n;
    LayerTileBlock* block = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (i % LAYER_TILE_BLOCK_SLOTS == 0) {
            LayerTileBlock* next = Layer_NewTileBlock();
            next->previous = e->lastBlock;
            if (e->lastBlock != nullptr)
                e->lastBlock->next = next;
            else
                e->firstBlock = next;
            e->lastBlock = next;
            ++e->blockCount;
            block = next;
        }
        if (list->tiles[i] != nullptr) block->tiles[i % LAYER_TILE_BLOCK_SLOTS] = *list->tiles[i];
        ++block->count;
    }
    e->runtimeBuilt = 1;
}
