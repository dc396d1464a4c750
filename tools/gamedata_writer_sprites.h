// The picture chunks: texture-page entries (TPAG), the texture pages with their
// encoded images (TXTR) and the sprites (SPRT) whose frames point at page
// entries. TPAG must be written before TXTR: the loader renumbers the entries'
// pages while it reads the textures. Every chunk keeps its entries on 4-byte
// boundaries, as the loader reads page entries in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

// One image placed on a texture page.
struct TexturePageDesc {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t boundingWidth = 0, boundingHeight = 0;
    int16_t texture = 0; // index of the page in the texture chunk
};
// Returns the place of each entry, for sprites' frame lists.
std::vector<FilePlace> WriteTexturePages(GameDataWriter& writer, const std::vector<TexturePageDesc>& pages);

struct TextureDesc {
    uint32_t flags = 0; // bit 0: the page may be reduced by the global texture scale
    uint32_t mipLevels = 0;
    int32_t width = 0, height = 0; // read only for a page without an image
    uint32_t groupPage = 0;
    std::vector<uint8_t> image; // encoded (PNG, ...); empty: the page lives in a file of its own
};
ChunkWriter& WriteTextures(GameDataWriter& writer, const std::vector<TextureDesc>& textures);

// A texture group (TGIN): pages by their position in the texture chunk, members by index.
// Written before the texture chunk, whose reader maps the pages to texture indices.
struct TextureGroupDesc {
    std::string name;
    std::string directory; // empty: none
    std::string extension; // with its dot; empty: none
    int32_t loadType = 0;  // 0 default, 1 dynamic (pages in files beside the game data)
    std::vector<uint32_t> pages, sprites, fonts, tilesets;
};
ChunkWriter& WriteTextureGroups(GameDataWriter& writer, const std::vector<TextureGroupDesc>& groups,
                                uint32_t version = 1);

// An encoded PNG of width x height RGBA pixels (rows top to bottom, bytes R, G, B, A).
std::vector<uint8_t> EncodePNG(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

struct SpriteDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0, collisionKind = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    // -1 writes the extended layout (version, kind, playback); 0 or 1 the legacy one,
    // 0 with its frame count in the following word.
    int32_t layout = -1;
    int32_t version = 1;
    int32_t kind = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    std::vector<FilePlace> frames; // a place with chunk -1 and offset 0 writes 0
    // Each mask is (bottom - top + 1) rows of ((right - left + 1) + 7) / 8 bytes.
    std::vector<std::vector<uint8_t>> masks;
    // The nine-slice block of a version-3 extended entry (written after the entry).
    bool hasNineSlice = false;
    int32_t nineSliceLeft = 0, nineSliceTop = 0, nineSliceRight = 0, nineSliceBottom = 0;
    bool nineSliceEnabled = false;
    int32_t nineSliceModes[5] = {0, 0, 0, 0, 0};
};
// The first entry's place is returned through `entries` when given (one per sprite, chunk -1 for absent).
ChunkWriter& WriteSprites(GameDataWriter& writer, const std::vector<SpriteDesc>& sprites,
                          std::vector<FilePlace>* entries = nullptr);
