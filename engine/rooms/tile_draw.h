// Drawing tiles of a tile set: whole tilemaps (a layer's, or one drawn by
// script) and single tile words. A tile set whose picture is a resident page
// shown untrimmed (or a texture of its own) is drawn straight into the vertex
// batch, culled by whole rows and columns; any other goes tile by tile through
// the tile set's own draw.
//
// Invariants: a word is masked (element mask and global mask) before use; a
// masked index of 0, or a displayed tile id of 0, draws nothing; the
// reservations of the fast path never exceed a sixth of the batch's vertex
// limit in cells, and what a batch did not use is given back.
#pragma once

#include <cstdint>

#include "rooms/draw_events.h"

class CBackground;
class CLayer;
class CLayerTilemapElement;

// The tilemap's cells. With a layer the position is the element's plus the
// layer's offset and the depth the current draw depth; without one (x, y) and
// `depth` are used as given.
void Layer_DrawTilemap(const DrawRect& rect, const CLayer* layer, const CLayerTilemapElement* tilemap, float x, float y,
                       float depth);
// One tile word of the tile set with its top-left at (x, y), at the frame
// taken modulo the frames per tile, in the current draw colour and alpha.
void Layer_DrawTile(const DrawRect& rect, const CBackground* tileset, uint32_t word, int32_t frame, float x, float y,
                    float depth);

// Which path a tile set draws by (the fast one needs a resident, untrimmed picture).
bool Tileset_UsesFastPath(const CBackground* tileset);

// The tile builtins of the layer table: draw_tilemap, draw_tile and the four tileset_get_*.
void LayerTileDraw_AddFunctions();
