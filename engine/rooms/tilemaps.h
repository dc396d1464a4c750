// Tilemap elements and tile values: the bits of a cell value, finding a
// tilemap by id, making one, resizing its cells and reading a cell through the
// masks and the tile set's animation table.
//
// Invariants: a tilemap's cell store is either null (0 cells) or width x height
// values, row by row, owned by the element; stored values keep all 32 bits, the
// masks apply only when a cell is drawn, tested or index-checked.
#pragma once

#include <cstdint>

#include "rooms/layers.h"

class CBackground;

// Bits of a tile value.
inline constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
inline constexpr uint32_t TILE_UPPER_MASK = 0xFFF80000;
inline constexpr uint32_t TILE_MIRROR = 0x10000000;
inline constexpr uint32_t TILE_FLIP = 0x20000000;
inline constexpr uint32_t TILE_ROTATE = 0x40000000;

// The room's tilemap of that id: its type word must be exactly a tilemap, so
// one queued for removal is not found. Null for a null room.
CLayerTilemapElement* Tilemap_Find(CRoom* room, int32_t id);
// A tilemap from the pool with zero-filled cells (none for 0 cells), added to
// the layer; its runtime is built when the room is the current one. The id, or
// -1 for a negative size or cells that cannot be had.
int32_t Tilemap_Create(CRoom* room, CLayer* layer, float x, float y, int32_t tileset, int32_t width, int32_t height);
// New size: nothing when unchanged; a size below 2 becomes 1; the cells both
// sizes share are kept, new ones are 0. False (nothing changed) when the new
// block cannot be had.
bool Tilemap_ResizeData(CLayerTilemapElement* tilemap, int32_t width, int32_t height);
// One frame of a tilemap's animation at the game speed (frames per second):
// its tile set's frames per tile, each shown for the tile set's frame length.
// Nothing without a tile set, frames, a frame length or a game speed.
void Tilemap_AdvanceFrame(CLayerTilemapElement* tilemap, float gameSpeed);
// Room pixels of cell (0, 0): the tilemap's position plus its layer's offset.
void Tilemap_Origin(const CLayerTilemapElement* tilemap, float* x, float* y);
// The picture a cell value shows at the tilemap's frame, through the
// tilemap's and the global mask; 0 when the cell is empty or the table's
// entry is 0.
uint32_t Tilemap_CellPicture(const CLayerTilemapElement* tilemap, const CBackground* tileset, uint32_t value);
