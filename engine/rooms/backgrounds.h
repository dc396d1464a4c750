// The tile sets (backgrounds) by index and name, and the tile-set records the
// tilemaps read: tile size, gaps, frames per tile, the tile id table and the
// collision-mask sprite.
//
// Invariant: a record's tile id table holds tileCount x framesPerTile entries;
// entry tile x framesPerTile + frame is the picture drawn (0 draws nothing).
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_BackgroundAssets;

// The tile-set fields of a background record.
class CBackground {
public:
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t separatorX = 0, separatorY = 0; // gaps between tile pictures
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int32_t spriteIndex = -1; // the collision-mask sprite
    int64_t frameLength = 0;  // microseconds
    std::vector<uint32_t> tileIds;

    // The picture of a tile at an animation frame; 0 outside the table.
    uint32_t TileId(uint32_t tile, int32_t frame) const;
};

// The tile set's index, or -1 when no tile set has that exact name.
int32_t Background_FindByName(const char* name);
bool Background_Exists(int32_t index);
// The tile set's name, or null when no tile set has that index.
const char* Background_GetName(int32_t index);
// Appends the index of every existing tile set.
void Background_ListIds(std::vector<int32_t>& out);
// The tile-set record, or null outside the table or for an empty slot.
CBackground* Background_Data(int32_t index);
// Stores a record (the table takes it; null empties the slot).
void Background_SetData(int32_t index, CBackground* record);
// Frees every record.
void Background_ClearData();
