// Registration of the built-in image table and the membership test. The
// extent is the furthest end of any image, so padding between images and an
// image that does not come last in the entry list are both covered.
#include "graphics/embedded_images.h"

#include <cstring>

#include "render/textures.h"

namespace {

const uint8_t* g_table = nullptr;
int64_t g_extent = 0;

int32_t LoadI32(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

} // namespace

void EmbeddedImage_Register(const uint8_t* table)
{
    g_table = table;
    g_extent = 0;
    if (table == nullptr) return;
    const int32_t count = LoadI32(table);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t size = LoadI32(table + 4 + 8 * i);
        const int32_t offset = LoadI32(table + 8 + 8 * i);
        if (size < 0 || offset < 0) continue;
        const int64_t end = int64_t(offset) + int64_t(size);
        if (end > g_extent) g_extent = end;
    }
}

bool EmbeddedImage_Contains(const void* pointer)
{
    if (g_table == nullptr || pointer == nullptr) return false;
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    const auto start = reinterpret_cast<uintptr_t>(g_table);
    return address >= start && address - start < uint64_t(g_extent);
}

const uint8_t* EmbeddedImage_Table() { return g_table; }

int64_t EmbeddedImage_Extent() { return g_extent; }

GRTexture* EmbeddedImage_CreateTexture(int32_t index)
{
    if (g_table == nullptr || index < 0 || index >= LoadI32(g_table)) return nullptr;
    const int32_t size = LoadI32(g_table + 4 + 8 * index), offset = LoadI32(g_table + 8 + 8 * index);
    if (size <= 0 || offset < 0) return nullptr;
    return GR_Texture_CreateFromImage(g_table + offset, uint32_t(size), nullptr, true);
}
