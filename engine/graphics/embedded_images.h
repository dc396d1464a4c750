// The built-in image table: images the executable carries for use without game
// data. Texture code asks EmbeddedImage_Contains before freeing a texture's
// source bytes: bytes inside the table belong to the executable.
#pragma once

#include <cstdint>

// Keeps the table (little-endian: i32 count, then {i32 size, i32 offset} per
// image, offsets from the table's start). The extent kept for the membership
// test reaches the end of the image that ends last; entries with a negative
// size or offset are left out of it. A null table registers nothing.
void EmbeddedImage_Register(const uint8_t* table);
// True for a pointer from the table's start up to, not including, its extent.
bool EmbeddedImage_Contains(const void* pointer);
// The registered table and its extent in bytes (0 when none).
const uint8_t* EmbeddedImage_Table();
int64_t EmbeddedImage_Extent();

struct GRTexture;
// A texture made from image `index` of the table (read in place, never freed
// through it); null for an index outside the table or when none is registered.
GRTexture* EmbeddedImage_CreateTexture(int32_t index);
