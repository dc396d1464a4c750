// CPU-side surface records keyed by id.
#include "render/surfaces.h"

#include <cstring>
#include <map>

namespace {

struct SurfaceRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = kSurfaceRGBA8;
    std::vector<uint8_t> pixels;
};

struct SurfaceTable {
    std::map<int32_t, SurfaceRecord> records;
    int32_t nextId = 1; // 0 is kept for the application surface
};

SurfaceTable& Table()
{
    static SurfaceTable table;
    return table;
}

int32_t BytesPerPixel(int32_t format)
{
    switch (format) {
    case kSurfaceRGBA8:
    case kSurfaceR32Float: return 4;
    case kSurfaceR16Float:
    case kSurfaceRGBA4:
    case kSurfaceRG8: return 2;
    case kSurfaceR8: return 1;
    case kSurfaceRGBA16Float: return 8;
    case kSurfaceRGBA32Float: return 16;
    default: return 0;
    }
}

const SurfaceRecord* Find(int32_t id)
{
    auto it = Table().records.find(id);
    return it == Table().records.end() ? nullptr : &it->second;
}

} // namespace

const char* GR_Surface_FormatName(int32_t format)
{
    switch (format) {
    case kSurfaceRGBA8: return "surface_rgba8unorm";
    case kSurfaceR16Float: return "surface_r16float";
    case kSurfaceR32Float: return "surface_r32float";
    case kSurfaceRGBA4: return "surface_rgba4unorm";
    case kSurfaceR8: return "surface_r8unorm";
    case kSurfaceRG8: return "surface_rg8unorm";
    case kSurfaceRGBA16Float: return "surface_rgba16float";
    case kSurfaceRGBA32Float: return "surface_rgba32float";
    default: return "unknown";
    }
}

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format)
{
    const int32_t bpp = BytesPerPixel(format);
    if (width < 1 || height < 1 || bpp == 0) return -1;
    SurfaceTable& t = Table();
    if (id < 0)
        id = t.nextId++;
    else if (id >= t.nextId)
        t.nextId = id + 1;
    SurfaceRecord& r = t.records[id];
    r.width = width;
    r.height = height;
    r.format = format;
    r.pixels.assign(size_t(width) * size_t(height) * size_t(bpp), 0);
    return id;
}

void GR_Surface_Free(int32_t id, bool force)
{
    if (id == 0 && !force) return;
    Table().records.erase(id);
}

bool GR_Surface_Exists(int32_t id) { return Find(id) != nullptr; }

int32_t GR_Surface_GetWidth(int32_t id)
{
    const SurfaceRecord* r = Find(id);
    return r ? r->width : -1;
}

int32_t GR_Surface_GetHeight(int32_t id)
{
    const SurfaceRecord* r = Find(id);
    return r ? r->height : -1;
}

int32_t GR_Surface_GetFormat(int32_t id)
{
    const SurfaceRecord* r = Find(id);
    return r ? r->format : -1;
}

bool GR_Surface_ReadPixels(int32_t id, int32_t* width, int32_t* height, std::vector<uint8_t>* pixels)
{
    const SurfaceRecord* r = Find(id);
    if (!r) return false;
    *width = r->width;
    *height = r->height;
    *pixels = r->pixels;
    return true;
}

bool GR_Surface_UploadPixels(int32_t id, const void* pixels, int32_t width, int32_t height)
{
    auto it = Table().records.find(id);
    if (it == Table().records.end()) return false;
    SurfaceRecord& r = it->second;
    if (width != r.width || height != r.height || !pixels) return false;
    std::memcpy(r.pixels.data(), pixels, r.pixels.size());
    return true;
}

void GR_Surface_FreeAll() { Table().records.clear(); }
