// The texture table: one entry per texture page of the game data and per
// texture made at run time (surfaces, sprites added from images), by texture
// index. An entry holds its GPU texture, its size and texel sizes, where it came
// from and, while its page is not in memory, possibly a borrowed substitute.
// Also the named images of the game data, which supply the fallback texture.
// Invariants: entries never move (the table holds pointers to them); an index
// is valid while it lies in the table and its entry is in use; an entry whose
// substitute flag is set never frees its texture pointer; the GPU texture of an
// entry carries the entry's index.
#pragma once

#include <cstdint>

struct GRTexture;
class CBitmap32;
struct TexturePageEntry;

struct TextureTableEntry {
    GRTexture* texture = nullptr;  // null while the page is not in memory
    int32_t width = 0, height = 0; // size at which the texture is drawn
    float texelWidth = 1.0f, texelHeight = 1.0f;
    int32_t textureWidth = 0, textureHeight = 0; // size of the GPU texture
    int32_t mipLevels = 0;
    int32_t sourceIndex = -1; // position in the texture chunk; -1 made at run time
    int32_t groupPageIndex = 0;
    int32_t group = -1;
    int32_t loadError = 0;
    bool inUse = false;
    bool substitute = false; // the texture is a borrowed fallback, not the entry's own
    bool internalGroup = false;
    uint8_t* loadedImage = nullptr; // the encoded page the loader read, which the texture decodes from
};

// The first entry not in use, cleared, or a new one at the end.
int32_t GR_Texture_AllocEntry();
// An entry whose GPU texture reads its size from the encoded image now and
// decodes it when first used (flag bit 0: the image may be reduced by the
// global texture scale); without an image a 1 x 1 entry with no GPU texture.
int32_t GR_Texture_CreateEntry(const uint8_t* image, uint32_t byteCount, uint32_t flag);
// The same with an image, for images added at run time.
int32_t GR_Texture_AddImage(const uint8_t* image, uint32_t byteCount);
// An entry from raw pixels of the format (or, when the byte count does not
// match the size and flag 0x80 is not given, from an encoded image).
int32_t GR_Texture_CreateFromRaw(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, uint32_t format,
                                 uint32_t createFlags);
// An entry from a bitmap's pixels (rgba8unorm); -1 without a valid bitmap.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// The older name of GR_Texture_CreateFromRaw.
inline int32_t GR_Texture_CreateEntry(int32_t width, int32_t height, const void* pixels, uint32_t byteCount,
                                      uint32_t format, uint32_t createFlags)
{
    return GR_Texture_CreateFromRaw(width, height, pixels, byteCount, format, createFlags);
}
// A render-target entry (depth for formats 7 and 8) without a CPU copy; -1 for
// an empty size or a format with no device format.
int32_t GR_Texture_CreateTarget(int32_t width, int32_t height, bool renderTarget, int32_t unused, uint32_t format);

// The entry of a valid index, or null; never loads.
TextureTableEntry* GR_Texture_GetEntry(int32_t index);
TextureTableEntry* Texture_GetEntry(int32_t index);
// The residency gate: whether the page is in memory (its own texture), else
// `acceptAbsent`. With on-demand loading (or force, or an internal group) a
// page that is not resident is requested from the texture loader once: the
// whole group for pages of dynamic groups when `allowGroup`, else the page;
// queued, or run to its end when `synchronous` or the loader is synchronous.
bool Texture_RequestLoad(int32_t index, bool acceptAbsent, bool force, bool synchronous, bool allowGroup);
// The entry to draw with: its own texture when resident, else with the
// fallback sprite's first frame or the fallback texture borrowed as a
// substitute; null when neither can be had.
TextureTableEntry* GR_Texture_Get(int32_t index, bool acceptAbsent = false, bool force = false,
                                  bool synchronous = false, bool allowGroup = true);
// The entry's own GPU texture, or null (no entry, or a substitute shown).
GRTexture* GR_Texture_GetGPU(int32_t index);
// Makes the page resident and looks it up once; only the look-up for Touch.
void GR_Texture_Preload(int32_t index);
void GR_Texture_Touch(int32_t index);
// For a script texture value (-1 none, a texture index, or the address of a
// page entry): the drawn width (height) of its texture over the GPU texture's,
// 1 when there is no such texture.
float GR_Texture_GetUVWidth(intptr_t value);
float GR_Texture_GetUVHeight(intptr_t value);
// Frees the entry's own texture; an entry made at run time goes back to the
// table for reuse, a page of the game data stays (not in memory).
void GR_Texture_Unload(int32_t index);
// Frees the pages of the game data (whose images lie in its file) and hands
// their slots back for reuse.
void Texture_UnloadDataPages();
// Frees every entry's own texture and empties the table (shut-down).
void GR_Textures_FreeAll();
void TextureTable_Clear();
// Empties the table without touching GPU textures (graphics start-up).
void GR_Textures_ClearTable();

// A white texture whose alpha is the coverage bytes (width x height); -1 when
// the pixels cannot be copied in.
int32_t GR_Texture_CreateAlphaMask(int32_t width, int32_t height, const uint8_t* coverage);
bool GR_Texture_IsFormatSupported(uint32_t format);
// The group status of the entry's group, after its device texture was set up or dropped.
void Texture_UpdateGroupStatus(int32_t index);
// The texture chunk's map from position to texture index, kept by its reader.
void Texture_SetChunkMap(const int32_t* ids, int32_t count);
int32_t Texture_ChunkIndex(int32_t position);
int32_t Texture_ChunkCount();
// Hands the entry the encoded image its new texture `t` reads from; it is freed with the texture.
void Texture_AdoptLoadedImage(int32_t index, GRTexture* t, uint8_t* image);

// Named images: the game data's images by name, read from their chunk.
struct NamedImageRecord {
    const char* name = nullptr;
    TexturePageEntry* entry = nullptr;
};
// Reads the named-image chunk; false (the load fails) for another version or
// records that do not fit the file.
bool NamedImages_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// The record with exactly that name, or with the first name containing it.
const NamedImageRecord* NamedImage_Find(const char* name, bool substring);
// Picks the fallback texture: the first image whose name contains "fallbacktexture".
void NamedImages_FindFallback();
// Forgets the named images (their records lie in the game-data file).
void NamedImages_Free();
// The fallback texture's page entry, or null.
const TexturePageEntry* Texture_FallbackEntry();
