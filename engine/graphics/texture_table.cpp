// The texture table (see texture_table.h).
#include "graphics/texture_table.h"

#include <vector>

#include "graphics/graphics_assets.h"
#include "render/textures.h"

namespace {

std::vector<TextureTableEntry>& Table()
{
    static std::vector<TextureTableEntry> table;
    return table;
}

int32_t Take()
{
    std::vector<TextureTableEntry>& t = Table();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].free) {
            t[i] = TextureTableEntry{};
            return int32_t(i);
        }
    t.emplace_back();
    return int32_t(t.size() - 1);
}

void Fill(TextureTableEntry& e, GRTexture* texture)
{
    e.texture = texture;
    e.width = texture->width;
    e.height = texture->height;
    e.texelWidth = texture->width > 0 ? 1.0f / float(texture->width) : 1.0f;
    e.texelHeight = texture->height > 0 ? 1.0f / float(texture->height) : 1.0f;
}

} // namespace

int32_t GR_Texture_CreateEntry(int32_t width, int32_t height, const void* pixels, uint32_t byteCount, uint32_t format,
                               uint32_t createFlags)
{
    GRTexture* texture = GR_Texture_CreateFromPixels(pixels, byteCount, width, height, nullptr, format, createFlags);
    if (texture == nullptr) return -1;
    const int32_t index = Take();
    texture->textureIndex = index;
    Fill(Table()[size_t(index)], texture);
    return index;
}

int32_t GR_Texture_CreateTarget(int32_t width, int32_t height, bool renderTarget, int32_t, uint32_t format)
{
    const bool depth = format == kTexDepthAlt || format == kTexDepth;
    if (width <= 0 || height <= 0 || (!depth && Texture_GpuFormat(format) == GpuFormat::Unknown)) return -1;
    (void)renderTarget;
    GRTexture* texture = GR_Texture_Create(width, height, 0, depth ? kTexCreateDepth : kTexCreateTarget, format);
    const int32_t index = Take();
    texture->textureIndex = index;
    Fill(Table()[size_t(index)], texture);
    return index;
}

TextureTableEntry* GR_Texture_Get(int32_t index)
{
    std::vector<TextureTableEntry>& t = Table();
    return index >= 0 && size_t(index) < t.size() && !t[size_t(index)].free ? &t[size_t(index)] : nullptr;
}

TextureTableEntry* Texture_GetEntry(int32_t index) { return GR_Texture_Get(index); }

GRTexture* GR_Texture_GetGPU(int32_t index)
{
    TextureTableEntry* e = GR_Texture_Get(index);
    return e != nullptr ? e->texture : nullptr;
}

void GR_Texture_Unload(int32_t index)
{
    TextureTableEntry* e = GR_Texture_Get(index);
    if (e == nullptr) return;
    GRTexture* texture = e->texture;
    if (!e->shared) {
        GR_Texture_Free(texture);
        // A refused free leaves the texture alive (it is still a target).
        for (GRTexture* t = GR_Texture_First(); t != nullptr; t = t->next)
            if (t == texture) return;
    }
    *e = TextureTableEntry{};
    e->free = true;
}

void TextureTable_Clear()
{
    for (TextureTableEntry& e : Table())
        if (!e.free && !e.shared) GR_Texture_Free(e.texture);
    Table().clear();
}

int32_t Texture_GetCount() { return int32_t(Table().size()); }
