// The vertex format registry and builder (see vertex_formats.h).
#include "render/vertex_formats.h"

#include <list>
#include <memory>

#include "render/vertex_batch.h"

namespace {

constexpr int32_t kBuckets = 128;

struct Registry {
    std::list<std::unique_ptr<VertexFormat>> buckets[kBuckets];
    int32_t count = 0;
    uint32_t counter = 0;
    VertexFormat* cache = nullptr;
    std::unique_ptr<VertexFormat> building;
    uint32_t nextBit = 0;
};
Registry g_formats;

GpuElementFormat ElementFormat(int32_t type)
{
    switch (type) {
    case kVertexFloat1: return GpuElementFormat::Float1;
    case kVertexFloat2: return GpuElementFormat::Float2;
    case kVertexFloat3: return GpuElementFormat::Float3;
    case kVertexColour: return GpuElementFormat::UByte4Norm;
    case kVertexUByte4: return GpuElementFormat::UByte4;
    default: return GpuElementFormat::Float4;
    }
}

} // namespace

int32_t VertexElement_Size(int32_t type)
{
    switch (type) {
    case kVertexFloat1: return 4;
    case kVertexFloat2: return 8;
    case kVertexFloat3: return 12;
    case kVertexFloat4: return 16;
    case kVertexColour:
    case kVertexUByte4: return 4;
    default: return 0;
    }
}

void VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit)
{
    VertexElement e;
    e.offset = stride;
    e.type = type;
    e.usage = usage;
    e.bit = bit;
    elements.push_back(e);
    allElements |= bit;
    stride += VertexElement_Size(type);
    usageMask |= 1u << uint32_t(usage);
}

VertexFormat* VertexFormat_Find(uint32_t id)
{
    if (g_formats.cache != nullptr && g_formats.cache->id == id) return g_formats.cache;
    VertexFormat* found = nullptr;
    for (auto& f : g_formats.buckets[id & (kBuckets - 1)])
        if (f->id == id) found = f.get();
    g_formats.cache = found;
    return found;
}

void VertexFormat_BuildInputElements(VertexFormat* format)
{
    format->inputElements.clear();
    int32_t perUsage[16] = {};
    for (const VertexElement& e : format->elements) {
        VertexInputElement d;
        d.usage = e.usage;
        d.semanticIndex = perUsage[e.usage & 15]++;
        d.format = ElementFormat(e.type);
        d.offset = uint32_t(e.offset);
        format->inputElements.push_back(d);
    }
}

void VertexFormat_ReleaseInputElements(VertexFormat* format) { format->inputElements.clear(); }

bool VertexFormat_Building() { return g_formats.building != nullptr; }

void VertexFormat_BeginBuild()
{
    g_formats.building = std::make_unique<VertexFormat>();
    g_formats.nextBit = 1;
}

uint32_t VertexFormat_NextBit() { return g_formats.nextBit; }

void VertexFormat_AddToBuild(int32_t type, int32_t usage)
{
    if (g_formats.building == nullptr) return;
    g_formats.building->AddElement(type, usage, g_formats.nextBit);
    g_formats.nextBit <<= 1;
}

uint32_t VertexFormat_EndBuild()
{
    std::unique_ptr<VertexFormat> f = std::move(g_formats.building);
    f->id = g_formats.counter++ | kVertexFormatIdBit;
    VertexFormat_BuildInputElements(f.get());
    const uint32_t id = f->id;
    g_formats.buckets[id & (kBuckets - 1)].push_back(std::move(f));
    ++g_formats.count;
    g_formats.nextBit = 0;
    return id;
}

void VertexFormat_Delete(uint32_t id)
{
    VertexBuilder_Flush();
    auto& bucket = g_formats.buckets[id & (kBuckets - 1)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if ((*it)->id != id) continue;
        VertexFormat_ReleaseInputElements(it->get());
        VertexBuilder_ForgetFormat(id);
        if (g_formats.cache == it->get()) g_formats.cache = nullptr;
        bucket.erase(it);
        --g_formats.count;
        return;
    }
}

int32_t VertexFormat_Count() { return g_formats.count; }

void VertexFormat_FreeAll()
{
    for (auto& bucket : g_formats.buckets)
        for (auto& f : bucket) VertexBuilder_ForgetFormat(f->id);
    for (auto& bucket : g_formats.buckets) bucket.clear();
    g_formats.count = 0;
    g_formats.counter = 0;
    g_formats.cache = nullptr;
    g_formats.building.reset();
    g_formats.nextBit = 0;
}
