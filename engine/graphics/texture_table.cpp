// The texture table and the named images (see texture_table.h).
#include "graphics/texture_table.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/bitmaps.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_groups.h"
#include "graphics/texture_loader.h"
#include "script/memory.h"
#include "script/chunk_reader.h"
#include "render/gpu_device.h"
#include "render/textures.h"

namespace {

std::vector<std::unique_ptr<TextureTableEntry>>& Table()
{
    static std::vector<std::unique_ptr<TextureTableEntry>> table;
    return table;
}

struct NamedImages {
    std::vector<NamedImageRecord> records;
    const TexturePageEntry* fallback = nullptr;
};

std::vector<int32_t>& ChunkMap()
{
    static std::vector<int32_t> map;
    return map;
}

NamedImages& Images()
{
    static NamedImages images;
    return images;
}

const ChunkReaderRegistrar g_namedImageChunk(ChunkTag("EMBI"), ChunkPass::Second, NamedImages_Load);
const bool g_fallbackStep = (GameData_RegisterLoadStep(LoadStep::AfterChunks, NamedImages_FindFallback), true);

bool Resident(const TextureTableEntry& e) { return e.texture != nullptr && !e.substitute; }

// Size, texture size and texel sizes from the entry's GPU texture.
void TakeSize(TextureTableEntry& e, const GRTexture* texture)
{
    e.width = e.textureWidth = texture->width;
    e.height = e.textureHeight = texture->height;
    e.texelWidth = texture->width > 0 ? 1.0f / float(texture->width) : 1.0f;
    e.texelHeight = texture->height > 0 ? 1.0f / float(texture->height) : 1.0f;
}

int32_t Attach(GRTexture* texture)
{
    const int32_t index = GR_Texture_AllocEntry();
    TextureTableEntry& e = *Table()[size_t(index)];
    e.texture = texture;
    texture->textureIndex = index;
    TakeSize(e, texture);
    e.inUse = true;
    return index;
}

// Lends the texture of a resident entry to `e` as its substitute.
bool Borrow(TextureTableEntry& e, int32_t from, bool acceptAbsent)
{
    if (!Texture_RequestLoad(from, acceptAbsent, true, false, false)) return false;
    const TextureTableEntry* lender = GR_Texture_GetEntry(from);
    if (lender == nullptr || !Resident(*lender)) return false;
    e.texture = lender->texture;
    e.substitute = true;
    return true;
}

} // namespace

int32_t GR_Texture_AllocEntry()
{
    std::vector<std::unique_ptr<TextureTableEntry>>& t = Table();
    for (size_t i = 0; i < t.size(); ++i)
        if (!t[i]->inUse) {
            *t[i] = TextureTableEntry{};
            return int32_t(i);
        }
    t.push_back(std::make_unique<TextureTableEntry>());
    return int32_t(t.size() - 1);
}

int32_t GR_Texture_CreateEntry(const uint8_t* image, uint32_t byteCount, uint32_t flag)
{
    GRTexture* texture =
        image != nullptr ? GR_Texture_CreateFromImage(image, byteCount, nullptr, (flag & 1) != 0) : nullptr;
    if (texture != nullptr) return Attach(texture);
    // No image (or one whose kind is unknown): a 1 x 1 entry until its page is loaded.
    const int32_t index = GR_Texture_AllocEntry();
    TextureTableEntry& e = *Table()[size_t(index)];
    e.width = e.height = e.textureWidth = e.textureHeight = 1;
    e.inUse = true;
    return index;
}

int32_t GR_Texture_AddImage(const uint8_t* image, uint32_t byteCount)
{
    return GR_Texture_CreateEntry(image, byteCount, 0);
}

int32_t GR_Texture_CreateFromRaw(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, uint32_t format,
                                 uint32_t createFlags)
{
    const size_t expected =
        size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0) * Texture_BytesPerPixel(format);
    GRTexture* texture = nullptr;
    if (size_t(byteCount) == expected || (createFlags & kTexCreateRawCopy) != 0)
        texture = GR_Texture_CreateFromPixels(pixels, byteCount, width, height, nullptr, format, createFlags);
    else
        texture = GR_Texture_CreateFromImage(static_cast<const uint8_t*>(pixels), byteCount, nullptr, true);
    if (texture == nullptr) return -1;
    const int32_t index = Attach(texture);
    TextureTableEntry& e = *Table()[size_t(index)];
    e.width = width, e.height = height;
    return index;
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (bitmap == nullptr || !bitmap->valid || bitmap->width <= 0 || bitmap->height <= 0) return -1;
    const size_t count = size_t(bitmap->width) * size_t(bitmap->height);
    if (bitmap->pixels.size() < count) return -1;
    // Bitmaps keep 0xAARRGGBB words; the texture takes bytes red, green, blue, alpha.
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = bitmap->pixels[i];
        rgba[i * 4 + 0] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    return GR_Texture_CreateFromRaw(bitmap->width, bitmap->height, rgba.data(), uint32_t(rgba.size()), kTexRGBA8, 0);
}

int32_t GR_Texture_CreateTarget(int32_t width, int32_t height, bool renderTarget, int32_t, uint32_t format)
{
    const bool depth = format == kTexDepthAlt || format == kTexDepth;
    if (width <= 0 || height <= 0 || (!depth && Texture_GpuFormat(format) == GpuFormat::Unknown)) return -1;
    (void)renderTarget;
    return Attach(GR_Texture_Create(width, height, 0, depth ? kTexCreateDepth : kTexCreateTarget, format));
}

TextureTableEntry* GR_Texture_GetEntry(int32_t index)
{
    std::vector<std::unique_ptr<TextureTableEntry>>& t = Table();
    return index >= 0 && size_t(index) < t.size() && t[size_t(index)]->inUse ? t[size_t(index)].get() : nullptr;
}

TextureTableEntry* Texture_GetEntry(int32_t index) { return GR_Texture_GetEntry(index); }

namespace {

// Runs a new request: queued on an asynchronous loader unless the caller asks
// for the page now, else run to its end and deleted.
void HandToLoader(TextureLoadManager* loader, TextureLoadRequest* request, bool synchronous)
{
    if (loader->asynchronous && !synchronous) {
        loader->ProcessTextureRequest(request, true);
        return;
    }
    loader->ProcessTextureRequest(request, false);
    delete request;
}

void HandToLoader(TextureLoadManager* loader, TextureGroupLoadRequest* request, bool synchronous)
{
    if (loader->asynchronous && !synchronous) {
        loader->ProcessGroupRequest(request, true);
        return;
    }
    loader->ProcessGroupRequest(request, false);
    delete request;
}

} // namespace

bool Texture_RequestLoad(int32_t index, bool acceptAbsent, bool force, bool synchronous, bool allowGroup)
{
    const TextureTableEntry* e = GR_Texture_GetEntry(index);
    if (e == nullptr) return false;
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (loader == nullptr || (!force && !e->internalGroup && !loader->onDemand)) return acceptAbsent || Resident(*e);
    const TextureGroup* group = allowGroup ? TextureGroup_Get(e->group) : nullptr;
    if (group != nullptr && group->loadType == kTextureGroupDynamic) {
        if (group->loaded) return true;
        loader->Lock();
        if (loader->FindGroupRequest(e->group, true) < 0)
            HandToLoader(loader, loader->NewGroupRequest(e->group, true), synchronous);
        loader->Unlock();
        return acceptAbsent || Resident(*e);
    }
    if (Resident(*e)) return true;
    loader->Lock();
    if (loader->FindPendingFetch(index) == nullptr)
        HandToLoader(loader, loader->NewTextureRequest(index, true), synchronous);
    loader->Unlock();
    return acceptAbsent || Resident(*e);
}

TextureTableEntry* GR_Texture_Get(int32_t index, bool acceptAbsent, bool force, bool synchronous, bool allowGroup)
{
    TextureTableEntry* e = GR_Texture_GetEntry(index);
    if (e == nullptr) return nullptr;
    if (Texture_RequestLoad(index, acceptAbsent, force, synchronous, allowGroup)) return e;
    if (Resident(*e)) {
        Render_Log("State error for texture %d\n", index);
        return e;
    }
    // The page is not in memory: the fallback sprite's first frame stands in, else the fallback texture.
    const TextureLoadManager* loader = g_pTextureLoadManager;
    if (const CSprite* sprite = loader != nullptr ? Sprite_Data(loader->fallbackSprite) : nullptr) {
        int32_t from = -1;
        if (!sprite->frames.empty() && sprite->frames[0] != nullptr)
            from = sprite->frames[0]->texture;
        else if (!sprite->textures.empty())
            from = sprite->textures[0];
        if (from >= 0 && from != index && Borrow(*e, from, true)) return e;
    }
    const TexturePageEntry* fallback = Images().fallback;
    if (fallback != nullptr && fallback->texture != index && Borrow(*e, fallback->texture, false)) return e;
    return nullptr;
}

GRTexture* GR_Texture_GetGPU(int32_t index)
{
    const TextureTableEntry* e = GR_Texture_Get(index);
    return e != nullptr && !e->substitute ? e->texture : nullptr;
}

void GR_Texture_Preload(int32_t index)
{
    if (Texture_RequestLoad(index, false, false, false, true)) GR_Texture_Get(index, false, true, false, true);
}

void GR_Texture_Touch(int32_t index) { GR_Texture_Get(index); }

namespace {

// The share of the GPU texture that the drawn size covers, across or down.
float UVExtent(intptr_t value, bool across)
{
    if (value == -1) return 1.0f;
    int32_t index = -1;
    if (value >= INT32_MIN && value <= INT32_MAX && Texture_RequestLoad(int32_t(value), true, false, false, true))
        index = int32_t(value);
    else if (value < intptr_t(Texture_GetCount()))
        return 1.0f;
    else if (const TexturePageEntry* page = Texture_HandedOutEntry(value))
        index = page->texture;
    else
        return 1.0f; // not an entry the engine handed out: no texture
    const TextureTableEntry* e = GR_Texture_Get(index, true, false, false, true);
    if (e == nullptr) return 1.0f;
    return across ? float(e->width) * e->texelWidth : float(e->height) * e->texelHeight;
}

} // namespace

float GR_Texture_GetUVWidth(intptr_t value) { return UVExtent(value, true); }
float GR_Texture_GetUVHeight(intptr_t value) { return UVExtent(value, false); }

void GR_Texture_Unload(int32_t index)
{
    TextureTableEntry* e = GR_Texture_GetEntry(index);
    if (e == nullptr) return;
    if (e->texture != nullptr && !e->substitute) {
        GRTexture* texture = e->texture;
        GR_Texture_Free(texture);
        // A refused free leaves the texture alive (it is still a target).
        for (GRTexture* t = GR_Texture_First(); t != nullptr; t = t->next)
            if (t == texture) return;
        e->texture = nullptr;
        MM_FREE(e->loadedImage);
        e->loadedImage = nullptr;
    }
    if (TextureGroup* group = TextureGroup_Get(e->group)) group->loaded = false;
    if (e->sourceIndex == -1) e->inUse = false;
}

void Texture_UnloadDataPages()
{
    if (g_pTextureLoadManager != nullptr) g_pTextureLoadManager->ForgetTable();
    std::vector<std::unique_ptr<TextureTableEntry>>& t = Table();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i]->inUse && t[i]->sourceIndex >= 0) {
            GR_Texture_Unload(int32_t(i));
            t[i]->inUse = false;
        }
}

void GR_Textures_FreeAll()
{
    if (g_pTextureLoadManager != nullptr) g_pTextureLoadManager->ForgetTable();
    for (const std::unique_ptr<TextureTableEntry>& e : Table()) {
        if (e->texture != nullptr && !e->substitute) GR_Texture_Free(e->texture);
        MM_FREE(e->loadedImage);
        if (TextureGroup* group = TextureGroup_Get(e->group)) group->loaded = false;
    }
    Table().clear();
}

void TextureTable_Clear() { GR_Textures_FreeAll(); }

void GR_Textures_ClearTable()
{
    if (g_pTextureLoadManager != nullptr) g_pTextureLoadManager->ForgetTable();
    Table().clear();
}

int32_t Texture_GetCount() { return int32_t(Table().size()); }

int32_t GR_Texture_CreateAlphaMask(int32_t width, int32_t height, const uint8_t* coverage)
{
    if (width <= 0 || height <= 0 || coverage == nullptr) return -1;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> pixels(count * 4, 0xFF);
    for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = coverage[i];
    const int32_t index = Attach(GR_Texture_Create(width, height, 1, 0, kTexRGBA8));
    const TextureTableEntry* e = GR_Texture_Get(index, false, false, true, true);
    if (e == nullptr || e->substitute ||
        !Graphics::CopySurface(e->texture, width, height, pixels.data(), uint32_t(pixels.size()), kTexRGBA8)) {
        GR_Texture_Unload(index);
        return -1;
    }
    return index;
}

bool GR_Texture_IsFormatSupported(uint32_t format) { return GR_IsFormatSupported(format); }

void Texture_UpdateGroupStatus(int32_t index)
{
    if (const TextureTableEntry* e = GR_Texture_GetEntry(index)) TextureGroup_UpdateStatus(e->group);
}

void Texture_SetChunkMap(const int32_t* ids, int32_t count) { ChunkMap().assign(ids, ids + (count > 0 ? count : 0)); }

int32_t Texture_ChunkIndex(int32_t position)
{
    const std::vector<int32_t>& map = ChunkMap();
    return position >= 0 && size_t(position) < map.size() ? map[size_t(position)] : -1;
}

int32_t Texture_ChunkCount() { return int32_t(ChunkMap().size()); }

void Texture_AdoptLoadedImage(int32_t index, GRTexture* t, uint8_t* image)
{
    TextureTableEntry* e = GR_Texture_GetEntry(index);
    if (e == nullptr) {
        MM_FREE(image);
        return;
    }
    if (e->loadedImage != image) MM_FREE(e->loadedImage);
    e->loadedImage = image;
    (void)t;
}

// ---- Named images ----------------------------------------------------------------

bool NamedImages_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    NamedImages& images = Images();
    images.records.clear();
    images.fallback = nullptr;
    ChunkCursor in(payload, length);
    const uint32_t version = in.U32();
    if (!in.Ok()) return false;
    if (version != 1) {
        GameData_RefuseChunk("named images of version %u, only version 1 is read", version);
        return false;
    }
    const uint32_t count = in.U32();
    if (!in.Ok() || !in.Has(count, 8)) return false;
    images.records.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        NamedImageRecord& r = images.records[i];
        r.name = in.String();
        const uint32_t entry = in.U32();
        if (GameData_Refused()) break;
        if (entry == 0) continue;
        if (!GameData_InFile(entry, 22) || (entry & 1) != 0) {
            GameData_RefuseChunk("named image %u: page entry at %u lies outside the file", i, entry);
            break;
        }
        r.entry = reinterpret_cast<TexturePageEntry*>(base + entry);
    }
    if (GameData_Refused()) images.records.clear();
    return !GameData_Refused();
}

const NamedImageRecord* NamedImage_Find(const char* name, bool substring)
{
    if (name == nullptr) return nullptr;
    for (const NamedImageRecord& r : Images().records) {
        if (r.name == nullptr) continue;
        if (substring ? std::strstr(r.name, name) != nullptr : std::strcmp(r.name, name) == 0) return &r;
    }
    return nullptr;
}

void NamedImages_Free()
{
    Images().records.clear();
    Images().fallback = nullptr;
}

void NamedImages_FindFallback()
{
    const NamedImageRecord* r = NamedImage_Find("fallbacktexture", true);
    Images().fallback = r != nullptr ? r->entry : nullptr;
}

const TexturePageEntry* Texture_FallbackEntry() { return Images().fallback; }
