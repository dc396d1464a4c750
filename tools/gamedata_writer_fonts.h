// The font chunk (FONT): a slot table, then each font's names, size, style,
// character range, atlas page entry and glyph records. Header version 17 and
// later writes the longer entry (float size, ascender, spread, line height).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamedata_writer.h"

struct FontGlyphDesc {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0, yoffset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning; // {preceding char, amount}, written as given
};
struct FontDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;    // asset name
    std::string faceName = "Sans";
    float size = 12; // written as an integer in the shorter entry
    bool bold = false, italic = false;
    uint32_t first = 32, charset = 0, antialias = 1; // antialias is written + 1
    uint32_t last = 127;
    FilePlace pageEntry; // chunk -1: none
    float scaleX = 1, scaleY = 1;
    int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0;
    uint32_t lineHeight = 0;
    std::vector<FontGlyphDesc> glyphs;
};
ChunkWriter& WriteFonts(GameDataWriter& writer, const std::vector<FontDesc>& fonts, uint8_t headerVersion = 17);

// Placeholder glyphs for the characters first..last: w x h boxes side by side
// on one atlas row, each advancing by w.
std::vector<FontGlyphDesc> FontBoxGlyphs(uint16_t first, uint16_t last, int16_t w, int16_t h);
