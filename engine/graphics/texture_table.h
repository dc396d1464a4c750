// The texture table: one entry per texture page and per surface texture, by
// index. An entry holds its GPU texture, its size and texel sizes; entries
// made for surfaces go back to the table when unloaded and are reused.
// Invariants: an index stays valid until the table is cleared; a free entry
// holds no texture.
#pragma once

#include <cstdint>

struct GRTexture;

struct TextureTableEntry {
    GRTexture* texture = nullptr;
    int32_t width = 0, height = 0;
    float texelWidth = 1.0f, texelHeight = 1.0f;
    int32_t group = -1;
    int32_t loaderSlot = -1;
    bool shared = false; // the texture belongs to another entry
    bool free = false;   // unloaded surface entry, open for reuse
};

// A new entry with its GPU texture from raw pixels; -1 when none could be made.
int32_t GR_Texture_CreateEntry(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, uint32_t format,
                               uint32_t createFlags);
// A render-target entry (depth for formats 7 and 8) without a CPU copy; -1 for
// an empty size or a format with no device format.
int32_t GR_Texture_CreateTarget(int32_t width, int32_t height, bool renderTarget, int32_t unused, uint32_t format);
TextureTableEntry* GR_Texture_Get(int32_t index);
TextureTableEntry* Texture_GetEntry(int32_t index);
GRTexture* GR_Texture_GetGPU(int32_t index);
// Frees the entry's texture (unless shared); the entry becomes free.
void GR_Texture_Unload(int32_t index);
void TextureTable_Clear();
