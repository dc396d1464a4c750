// The vertex batch, its staging memory and ring of GPU buffers, and the draw
// call shared with frozen vertex buffers (see vertex_batch.h).
#include "render/vertex_batch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/builtin_shaders.h"
#include "render/gpu_device.h"
#include "render/render_states.h"
#include "render/shaders.h"
#include "render/state_objects.h"
#include "render/texture_stages.h"
#include "render/vertex_formats.h"

namespace {

constexpr int32_t kMaxVertices = 0x4000;
constexpr int32_t kMaxBytes = 0x90000;
constexpr uint32_t kBatchBufferFlags = 2;
constexpr int32_t kLightingState = 21;

struct LayoutCacheEntry {
    uint32_t formatId = 0;
    GpuId layout = 0;
};
struct LayoutCache {
    std::vector<LayoutCacheEntry> entries;
    int32_t lastHit = -1;
};

struct Batch {
    int32_t kind = -1;
    GRTexture* texture = nullptr;
    uint32_t formatId = 0;
    int32_t stride = 0;
    int32_t pending = 0;
    bool noAppend = true;
    std::vector<uint8_t> staging;
    std::vector<uint8_t> fanTriangles; // a fan's triangle list on its way to the device
    int32_t capacityVertices = 0;
    int32_t beginCalls = 0, batches = 0;
    uint64_t frame = 0;
    GPUVertexBuffer* ring = nullptr;
    GPUVertexBuffer* current = nullptr;
    LayoutCache layouts[4];
    VertexBatchSink sink = nullptr;
};
Batch g_b;

int32_t NextPowerOfTwo(int32_t bytes)
{
    int32_t size = 1;
    while (size < bytes) size <<= 1;
    return size;
}

bool NoAppendKind(int32_t kind)
{
    return kind == kPrimitiveLineStrip || kind == kPrimitiveTriangleStrip || kind == kPrimitiveTriangleFan;
}

GpuTopology Topology(int32_t kind)
{
    switch (kind) {
    case kPrimitiveLineList: return GpuTopology::LineList;
    case kPrimitiveLineStrip: return GpuTopology::LineStrip;
    case kPrimitiveTriangleList: return GpuTopology::TriangleList;
    case kPrimitiveTriangleStrip: return GpuTopology::TriangleStrip;
    default: return GpuTopology::PointList;
    }
}

// The pair's layout for a script format, made on first use from the format's
// first element of each usage the pair reads.
GpuId CustomLayout(BuiltinShader pair, const VertexFormat& format)
{
    LayoutCache& cache = g_b.layouts[int(pair)];
    if (cache.lastHit >= 0 && cache.entries[size_t(cache.lastHit)].formatId == format.id)
        return cache.entries[size_t(cache.lastHit)].layout;
    for (size_t i = 0; i < cache.entries.size(); ++i)
        if (cache.entries[i].formatId == format.id) {
            cache.lastHit = int32_t(i);
            return cache.entries[i].layout;
        }
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return 0;
    std::vector<GpuInputElement> elements;
    const uint32_t wanted = pair == BuiltinShader::Colour ? 0x6u : pair == BuiltinShader::Textured ? 0x16u : 0x1Eu;
    for (const VertexInputElement& e : format.inputElements) {
        if (e.semanticIndex != 0 || (wanted & (1u << uint32_t(e.usage))) == 0) continue;
        elements.push_back(GpuInputElement{uint32_t(e.usage), 0, e.format, e.offset});
    }
    GpuId layout = 0;
    if (GpuResult hr = device->CreateInputLayout(elements.data(), uint32_t(elements.size()),
                                                 BuiltinShaders_Get(pair).vertexShader, &layout);
        Gpu_Failed(hr)) {
        D3D_REPORT(hr, "GR_D3D_Device->CreateInputLayout");
        return 0;
    }
    cache.entries.push_back(LayoutCacheEntry{format.id, layout});
    cache.lastHit = int32_t(cache.entries.size() - 1);
    return layout;
}

// The applied user shader's layout for a format, from its cache; a refused one is cached as 0.
GpuId UserShaderLayout(CompiledShader& shader, uint32_t formatId)
{
    if (shader.lastLayout >= 0 && shader.layouts[size_t(shader.lastLayout)].first == formatId)
        return shader.layouts[size_t(shader.lastLayout)].second;
    for (size_t i = 0; i < shader.layouts.size(); ++i)
        if (shader.layouts[i].first == formatId) {
            shader.lastLayout = int32_t(i);
            return shader.layouts[i].second;
        }
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return 0;
    // What the format supplies: {usage, semantic index, format, offset}.
    std::vector<VertexInputElement> supplied;
    switch (formatId) {
    case kFormatColour:
        supplied = {{kUsagePosition, 0, GpuElementFormat::Float3, 0},
                    {kUsageColour, 0, GpuElementFormat::UByte4Norm, 12}};
        break;
    case kFormatTextured:
        supplied = {{kUsageTexCoord, 0, GpuElementFormat::Float2, 0},
                    {kUsageColour, 0, GpuElementFormat::UByte4Norm, 8},
                    {kUsagePosition, 0, GpuElementFormat::Float3, 12}};
        break;
    case kFormatNormal:
        supplied = {{kUsagePosition, 0, GpuElementFormat::Float3, 0},
                    {kUsageNormal, 0, GpuElementFormat::Float3, 12},
                    {kUsageColour, 0, GpuElementFormat::UByte4Norm, 24},
                    {kUsageTexCoord, 0, GpuElementFormat::Float2, 28}};
        break;
    default:
        if (const VertexFormat* format = VertexFormat_Find(formatId)) supplied = format->inputElements;
        break;
    }
    // One element per shader input {usage, semantic index} the format supplies; the device
    // refuses the layout when an input the vertex shader reads is left out.
    std::vector<GpuInputElement> elements;
    for (const auto& [usage, index] : shader.inputUsages) {
        if (VertexUsage_Location(usage, int32_t(index)) < 0) continue;
        for (const VertexInputElement& e : supplied)
            if (e.usage == usage && uint32_t(e.semanticIndex) == index) {
                elements.push_back(GpuInputElement{uint32_t(usage), index, e.format, e.offset});
                break;
            }
    }
    GpuId layout = 0;
    if (!elements.empty() && Gpu_Failed(device->CreateInputLayout(elements.data(), uint32_t(elements.size()),
                                                                  shader.vertexShader, &layout))) {
        Render_Log("Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
        layout = 0;
    }
    shader.layouts.emplace_back(formatId, layout);
    shader.lastLayout = int32_t(shader.layouts.size() - 1);
    return layout;
}

// Binds the batch's texture to the applied shader's base-texture stage (none: stage -1).
void BindBaseTexture(GRTexture* texture)
{
    const int32_t stage = Shader_BaseTextureStage();
    if (stage >= 0) GR_SetTexture(stage, texture);
}

BuiltinShader LitOrUnlit()
{
    return RenderStateManager::GetRenderState(kLightingState) != 0 ? BuiltinShader::Lit : BuiltinShader::Unlit;
}

// The shaders and layout for a format; false when no built-in pair draws it.
bool ChoosePair(uint32_t formatId, BuiltinShader* pair, GpuId* layout)
{
    switch (formatId) {
    case kFormatColour: *pair = BuiltinShader::Colour; break;
    case kFormatTextured: *pair = BuiltinShader::Textured; break;
    case kFormatNormal: *pair = LitOrUnlit(); break;
    default: {
        const VertexFormat* format = VertexFormat_Find(formatId);
        if (format == nullptr) return false;
        if (format->usageMask == 0x6)
            *pair = BuiltinShader::Colour;
        else if (format->usageMask == 0x16)
            *pair = BuiltinShader::Textured;
        else if (format->usageMask == 0x1E)
            *pair = LitOrUnlit();
        else
            return false;
        *layout = CustomLayout(*pair, *format);
        return *layout != 0;
    }
    }
    // The lit pair draws with the unlit pair's layout.
    *layout = BuiltinShaders_Get(*pair == BuiltinShader::Lit ? BuiltinShader::Unlit : *pair).inputLayout;
    return *layout != 0;
}

// A ring buffer with room for `bytes` at its append position, made current.
GPUVertexBuffer* ChooseBuffer(int32_t bytes)
{
    if (GPUVertexBuffer* b = g_b.current) {
        const int32_t aligned = (b->bytesUsed + g_b.stride - 1) / g_b.stride * g_b.stride;
        if (aligned + bytes <= b->byteSize) {
            b->bytesUsed = aligned;
            return b;
        }
    }
    GPUVertexBuffer* start = g_b.current != nullptr && g_b.current->next != nullptr ? g_b.current->next : g_b.ring;
    GPUVertexBuffer* b = start;
    while (b != nullptr) {
        if (b->byteSize >= bytes && b->lastUse + 1 <= g_b.frame) {
            b->bytesUsed = 0;
            g_b.current = b;
            return b;
        }
        b = b->next != nullptr ? b->next : g_b.ring;
        if (b == start) break;
    }
    auto* fresh = new GPUVertexBuffer;
    const int32_t count = std::max(bytes, kMaxBytes) / g_b.stride;
    if (!fresh->Create(g_b.formatId, count, kBatchBufferFlags)) {
        delete fresh;
        return nullptr;
    }
    GPUVertexBuffer** tail = &g_b.ring;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = fresh;
    g_b.current = fresh;
    return fresh;
}

// A fan p0 .. p(k-1) becomes the triangles (p0, pi, pi+1).
void CopyFan(uint8_t* out, const uint8_t* in, int32_t k, int32_t stride)
{
    const size_t s = size_t(stride);
    for (int32_t i = 1; i + 1 < k; ++i) {
        std::memcpy(out, in, s);
        std::memcpy(out + s, in + size_t(i) * s, 2 * s);
        out += 3 * s;
    }
}

void ResetPending()
{
    g_b.pending = 0;
    g_b.kind = -1;
    g_b.noAppend = true;
}

void Submit()
{
    if (g_b.sink != nullptr) g_b.sink(g_b.kind, g_b.texture, g_b.formatId, g_b.staging.data(), g_b.pending);
    GpuDevice* device = GR_D3D_Device();
    const bool fan = g_b.kind == kPrimitiveTriangleFan;
    const int32_t vertices = fan ? 3 * g_b.pending - 6 : g_b.pending;
    // A fan of fewer than three vertices has no triangle: nothing is drawn.
    if (device == nullptr || vertices <= 0) return;
    const int32_t bytes = vertices * g_b.stride;
    GPUVertexBuffer* buffer = ChooseBuffer(bytes);
    if (buffer == nullptr) return;
    buffer->lastUse = g_b.frame;
    const uint8_t* source = g_b.staging.data();
    if (fan) {
        g_b.fanTriangles.resize(size_t(bytes));
        CopyFan(g_b.fanTriangles.data(), g_b.staging.data(), g_b.pending, g_b.stride);
        source = g_b.fanTriangles.data();
    }
    // Only the bytes of this batch go to the device, not the whole ring buffer.
    const GpuRect range{buffer->bytesUsed, 0, buffer->bytesUsed + bytes, 1};
    device->UpdateSubresource(buffer->buffer, 0, &range, source, uint32_t(bytes));
    // Without a user shader the base texture is stage 0; none binds the white texture.
    BindBaseTexture(g_b.texture);
    VertexBuilder_DrawPrimitives(fan ? kPrimitiveTriangleList : g_b.kind, vertices, uint32_t(buffer->bytesUsed),
                                 g_b.formatId, buffer->buffer);
    buffer->bytesUsed += bytes;
    ++g_b.batches;
}

} // namespace

int32_t VertexBuilder_Stride(uint32_t formatId)
{
    if (formatId == kFormatColour || formatId == kFormatTextured || formatId == kFormatNormal) return int32_t(formatId);
    if (const VertexFormat* format = VertexFormat_Find(formatId)) return std::max(format->stride, 1);
    Render_Log("Invalid vertex format: 0x%x\n", formatId);
    return 1;
}

void* VertexBuilder_Begin(int32_t kind, GRTexture* texture, uint32_t formatId, int32_t n)
{
    ++g_b.beginCalls;
    int32_t growth = g_b.pending + n;
    if (texture != g_b.texture || kind != g_b.kind || formatId != g_b.formatId || RenderStateManager::AnyDirty() != 0 ||
        g_b.noAppend || g_b.pending + n > g_b.capacityVertices) {
        const int32_t before = g_b.pending;
        VertexBuilder_Flush();
        g_b.kind = kind;
        g_b.texture = texture;
        g_b.formatId = formatId;
        g_b.stride = VertexBuilder_Stride(formatId);
        g_b.noAppend = NoAppendKind(kind);
        growth = before + n > g_b.capacityVertices && before + n <= kMaxVertices ? before + n : n;
    }
    const size_t needed = size_t(g_b.stride) * size_t(growth);
    if (needed > g_b.staging.size()) {
        g_b.staging.resize(size_t(NextPowerOfTwo(int32_t(needed))));
        g_b.capacityVertices = int32_t(g_b.staging.size()) / g_b.stride;
    } else if (g_b.capacityVertices * g_b.stride > int32_t(g_b.staging.size()) || g_b.capacityVertices == 0) {
        g_b.capacityVertices = int32_t(g_b.staging.size()) / g_b.stride;
    }
    uint8_t* out = g_b.staging.data() + size_t(g_b.pending) * size_t(g_b.stride);
    g_b.pending += n;
    return out;
}

void VertexBuilder_Flush()
{
    if (g_b.kind != -1) {
        if (g_b.pending > 0) Submit();
        ResetPending();
    }
    if (GR_D3D_Device() != nullptr) RenderStateManager::ApplyDirty();
}

void VertexBuilder_Unreserve(int32_t n) { g_b.pending = std::max(0, g_b.pending - n); }
int32_t VertexBuilder_GetMaxVertices() { return kMaxVertices; }
int32_t VertexBuilder_GetMaxBytes() { return kMaxBytes; }
bool VertexBuilder_CanDrawKindFromBuffer(int32_t kind) { return kind != kPrimitiveTriangleFan; }
bool VertexBuilder_GPUBuffersPersist() { return true; }

void VertexBuilder_DrawPrimitives(int32_t kind, int32_t count, uint32_t byteOffset, uint32_t formatId, GpuId buffer)
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    const int32_t stride = VertexBuilder_Stride(formatId);
    if (CompiledShader* user = Shader_AppliedCompiled()) {
        const GpuId layout = UserShaderLayout(*user, formatId);
        if (layout == 0) return;
        device->SetVertexBuffer(buffer, uint32_t(stride), byteOffset);
        device->SetInputLayout(layout);
        device->SetShaders(user->vertexShader, user->pixelShader);
        CompiledShader_CommitConstantBuffers(*user);
        // The shader's buffers took the built-in ones' slots: those go again at the next
        // built-in draw, and are not sent over the shader's now.
        StateManager_MarkConstantBuffersDirty();
        StateManager_Apply(false);
        device->Draw(Topology(kind), uint32_t(count), 0);
        return;
    }
    BuiltinShader pair = BuiltinShader::Colour;
    GpuId layout = 0;
    if (!ChoosePair(formatId, &pair, &layout)) {
        Render_Log("Draw failed due to invalid input layout\n");
        return;
    }
    const BuiltinShaderObjects& shaders = BuiltinShaders_Get(pair);
    device->SetVertexBuffer(buffer, uint32_t(stride), byteOffset);
    device->SetInputLayout(layout);
    device->SetShaders(shaders.vertexShader, shaders.pixelShader);
    StateManager_Apply(true);
    device->Draw(Topology(kind), uint32_t(count), 0);
}

bool GPUVertexBuffer::Create(uint32_t format, int32_t count, uint32_t createFlags)
{
    formatId = format;
    stride = VertexBuilder_Stride(format);
    flags = createFlags;
    byteSize = count * stride;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return false;
    GpuBufferDesc desc;
    desc.size = uint32_t(byteSize);
    desc.bind = kGpuBindVertex;
    desc.usage = (createFlags & 2) != 0 ? GpuUsage::Dynamic : GpuUsage::Default;
    if (GpuResult hr = device->CreateBuffer(desc, nullptr, &buffer); Gpu_Failed(hr)) {
        D3D_REPORT(hr, "GR_D3D_Device->CreateBuffer");
        buffer = 0;
    }
    return true;
}

void GPUVertexBuffer::Upload(const void* data, int32_t bytes)
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || buffer == 0) return;
    const int32_t size = std::min(bytes, byteSize);
    GpuRect range{0, 0, size, 1};
    device->UpdateSubresource(buffer, 0, &range, data, uint32_t(size));
}

void GPUVertexBuffer::Release()
{
    if (buffer != 0 && GR_D3D_Device() != nullptr) GR_D3D_Device()->Release(buffer);
    buffer = 0;
}

void VertexBuilder_DrawBuffer(int32_t kind, int32_t count, uint32_t byteOffset, uint32_t formatId, GRTexture* texture,
                              GPUVertexBuffer* buffer)
{
    VertexBuilder_Flush();
    if (buffer == nullptr || buffer->buffer == 0) return;
    BindBaseTexture(texture);
    VertexBuilder_DrawPrimitives(kind, count, byteOffset, formatId, buffer->buffer);
    ++g_b.batches;
}

void VertexBuilder_EndFrame()
{
    ++g_b.frame;
    g_b.kind = -1;
    g_b.pending = 0;
}

void VertexBuilder_CreateDeviceObjects()
{
    VertexBuilder_ReleaseDeviceObjects();
    BuiltinShaders_Create();
}

void VertexBuilder_ReleaseDeviceObjects()
{
    while (GPUVertexBuffer* b = g_b.ring) {
        g_b.ring = b->next;
        b->Release();
        delete b;
    }
    g_b.current = nullptr;
    GpuDevice* device = GR_D3D_Device();
    for (LayoutCache& cache : g_b.layouts) {
        if (device != nullptr)
            for (const LayoutCacheEntry& e : cache.entries) device->Release(e.layout);
        cache = LayoutCache{};
    }
    if (device != nullptr) BuiltinShaders_Release();
}

void VertexBuilder_Reset()
{
    VertexBuilder_ReleaseDeviceObjects();
    g_b = Batch{};
}

void VertexBuilder_ForgetTexture(const GRTexture* texture)
{
    if (texture == nullptr || g_b.texture != texture) return;
    VertexBuilder_Flush(); // what is pending still draws with it
    g_b.texture = nullptr;
}

void VertexBuilder_ForgetFormat(uint32_t formatId)
{
    GpuDevice* device = GR_D3D_Device();
    for (LayoutCache& cache : g_b.layouts) {
        auto it = std::find_if(cache.entries.begin(), cache.entries.end(),
                               [&](const LayoutCacheEntry& e) { return e.formatId == formatId; });
        if (it == cache.entries.end()) continue;
        if (device != nullptr) device->Release(it->layout);
        cache.entries.erase(it);
        cache.lastHit = -1;
    }
}

int32_t VertexBuilder_BeginCount() { return g_b.beginCalls; }
int32_t VertexBuilder_BatchCount() { return g_b.batches; }
void VertexBuilder_ResetCounters() { g_b.beginCalls = g_b.batches = 0; }
uint64_t VertexBuilder_Frame() { return g_b.frame; }
int32_t VertexBuilder_StagingCapacity() { return g_b.capacityVertices; }
void VertexBuilder_SetSink(VertexBatchSink sink) { g_b.sink = sink; }

int32_t VertexBuilder_RingSize()
{
    int32_t n = 0;
    for (GPUVertexBuffer* b = g_b.ring; b != nullptr; b = b->next) ++n;
    return n;
}
