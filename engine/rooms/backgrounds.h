// The tile sets (backgrounds): the table by index with its load-time copy and
// names, the reader of the game data's background chunk, the records' textures
// and their tile draw, and the tile-set builtins.
//
// Invariants: a record's tile id table holds tileCount x framesPerTile entries;
// entry tile x framesPerTile + frame is the picture drawn (0 draws nothing); a
// table read from the game data lies in its file image, and so may the page
// entry (then not owned); every count read from the file is checked against it
// before the table is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/value.h"

struct TexturePageEntry;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    int32_t imageWidth = 0, imageHeight = 0; // the page entry's full frame size
    bool transparent = false, smooth = false, preload = false;
    bool ownsPageEntry = false;
    int32_t textureIndex = -1; // made from the bitmap
    // A picture made at run time: RGBA bytes, rows top to bottom.
    std::vector<uint8_t> bitmap;
    int32_t bitmapWidth = 0, bitmapHeight = 0;
    TexturePageEntry* pageEntry = nullptr;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t separatorX = 0, separatorY = 0; // gaps between tile pictures
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int32_t spriteIndex = -1; // the collision-mask sprite
    int64_t frameLength = 0;  // microseconds
    // The tile id table in the file image (little-endian words), or else the
    // run-time one.
    const uint8_t* fileTileIds = nullptr;
    std::vector<uint32_t> tileIds;

    // The picture of a tile at an animation frame; 0 outside the table.
    uint32_t TileId(uint32_t tile, int32_t frame) const;
    // The number of entries in the tile id table.
    uint64_t TileIdCount() const;

    // Releases the bitmap, the owned page entry and the texture; sizes,
    // flags and tile fields back to nothing.
    void Clear();
    // Fills the record from a background-chunk entry at `entry`; false (after
    // refusing the chunk) when the entry or its table does not fit the file.
    bool LoadFromChunk(uint32_t entry, uint8_t* base, int32_t index);
    int32_t GetWidth() const { return imageWidth; }
    int32_t GetHeight() const { return imageHeight; }
    // The page entry, or the texture index in its place.
    intptr_t GetTexturePageEntry() const;
    // A texture from the bitmap (-1 without one), loaded at once when preloaded.
    void CreateTexture();
    // An owned page entry over the whole bitmap's texture, unless one is held.
    void MakePageEntry();
    void FreeTexture();
    // Part of the picture (source rectangle in its full frame) at (x, y),
    // scaled and turned by `angle` degrees, with four corner colours.
    void DrawTile(float left, float top, float width, float height, float x, float y, float xScale, float yScale,
                  float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
};

// The record, or null outside the table or for an empty slot.
CBackground* Background_Data(int32_t index);
bool Background_Exists(int32_t index);
// The name, or "<undefined>" when the tile set does not exist.
const char* Background_GetName(int32_t index);
// The tile set's index, or -1 when no tile set has that exact name.
int32_t Background_FindByName(const char* name);
// Appends the index of every existing tile set.
void Background_ListIds(std::vector<int32_t>& out);
int32_t Background_GetLoadedCount();
// Gives a slot of the load-time table back its record.
void Background_Restore(int32_t index);
// Stores a record under the slot's name (the table takes it; null empties the slot).
void Background_SetData(int32_t index, CBackground* record);
// Appends a record with a name; its index.
int32_t Background_Add(const char* name, CBackground* record);
// Deletes every record and empties the tables.
void Background_Clear();
void Background_ClearData();
void Background_Delete(CBackground* record);
// Reads the background chunk (registered for the asset pass).
bool Background_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base);
// At graphics start: each record's texture and page entry, in index order.
void Tileset_InitTextures();

// The builtins' cores.
// Leaves `result` alone when the tile set does not exist.
void Tileset_GetInfo(RValue& result, int32_t index);
