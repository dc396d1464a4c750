// The background chunk (BGND): tile sets, each an image on a texture page with
// its tile size, borders, columns, frames per tile and tile id table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct BackgroundDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    FilePlace pageEntry{-1, 0}; // chunk -1: none
    int32_t version = 2;        // below 2: no tile-set fields
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t separatorX = 0, separatorY = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    int32_t spriteIndex = -1;
    int64_t frameLengthUs = 0;
    // tileCount x framesPerTile ids; a count written different from the ids
    // given (`writtenTileCount`) makes a table that does not fit.
    std::vector<uint32_t> tileIds;
    std::optional<int32_t> writtenTileCount;
};

ChunkWriter& WriteBackgrounds(GameDataWriter& writer, const std::vector<BackgroundDesc>& backgrounds);
