// The recording GPU backend: every buffer and texture keeps its bytes on the
// CPU and every call is logged as one line, so tests can read which draws,
// states and bytes reached the device. Clears fill texels; draws rasterise
// nothing. Injected failures and device loss come from the test controls.
// Invariant: ids are never reused within a device, so a stale id is unknown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/gpu.h"

namespace {

// Every whole 32-bit word of the bytes becomes (word & kept) | set: a clear of
// a target's texels, done a word at a time over a copy held in a register.
void FillWords(std::vector<uint8_t>& bytes, uint32_t kept, uint32_t set)
{
    uint8_t* p = bytes.data();
    const size_t words = bytes.size() / 4;
    for (size_t i = 0; i < words; ++i) {
        uint32_t v = 0;
        if (kept != 0) std::memcpy(&v, p + 4 * i, 4);
        v = (v & kept) | set;
        std::memcpy(p + 4 * i, &v, 4);
    }
}

// The locations a GLSL vertex stage declares inputs at: "layout(location = N) in".
std::vector<int32_t> DeclaredLocations(const std::vector<uint8_t>& code)
{
    const std::string text(code.begin(), code.end());
    std::vector<int32_t> locations;
    auto skip = [&](size_t p) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')) ++p;
        return p;
    };
    auto word = [&](size_t p, const char* w) {
        const size_t n = std::strlen(w);
        return text.compare(p, n, w) == 0 ? p + n : std::string::npos;
    };
    for (size_t at = text.find("layout"); at != std::string::npos; at = text.find("layout", at + 1)) {
        size_t p = word(skip(at + 6), "(");
        if (p == std::string::npos || (p = word(skip(p), "location")) == std::string::npos ||
            (p = word(skip(p), "=")) == std::string::npos)
            continue;
        p = skip(p);
        int32_t value = 0;
        const size_t digits = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9' && value < 1000)
            value = value * 10 + (text[p++] - '0');
        if (p == digits || (p = word(skip(p), ")")) == std::string::npos ||
            (p = word(skip(p), "in")) == std::string::npos)
            continue;
        if (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n')) locations.push_back(value);
    }
    return locations;
}

enum class Kind : uint8_t {
    Buffer,
    Texture,
    Rtv,
    Dsv,
    VertexShader,
    PixelShader,
    Layout,
    Blend,
    DepthStencil,
    Rasterizer,
    Sampler
};

struct Object {
    Kind kind = Kind::Buffer;
    GpuBufferDesc buffer;
    GpuTextureDesc texture;
    GpuId view = 0; // the texture a view shows
    std::vector<std::vector<uint8_t>> bytes;
};

const char* TopologyName(GpuTopology t)
{
    switch (t) {
    case GpuTopology::PointList: return "PointList";
    case GpuTopology::LineList: return "LineList";
    case GpuTopology::LineStrip: return "LineStrip";
    case GpuTopology::TriangleList: return "TriangleList";
    case GpuTopology::TriangleStrip: return "TriangleStrip";
    }
    return "?";
}

uint32_t MipSize(uint32_t size, uint32_t mip) { return std::max(1u, size >> mip); }

size_t MipBytes(const GpuTextureDesc& d, uint32_t mip)
{
    const uint32_t w = MipSize(d.width, mip), h = MipSize(d.height, mip);
    if (Gpu_FormatIsBlock(d.format)) return size_t((w + 3) / 4) * ((h + 3) / 4) * Gpu_FormatBytes(d.format);
    return size_t(w) * h * Gpu_FormatBytes(d.format) * std::max(1u, d.samples);
}

uint32_t RowBytes(const GpuTextureDesc& d, uint32_t mip) { return MipSize(d.width, mip) * Gpu_FormatBytes(d.format); }

uint8_t Unorm8(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

class RecordingDevice final : public RecordingGpuDevice {
public:
    RecordingDevice(const RecordingGpuBackend& backend, GpuDriver driver, uint32_t level)
        : m_driver(driver), m_level(level), m_tearing(backend.m_tearing), m_msaaColour(backend.m_msaaColour),
          m_msaaDepth(backend.m_msaaDepth), m_logging(backend.m_logging)
    {}

    const char* BackendName() const override { return "recording"; }
    GpuDriver Driver() const override { return m_driver; }
    uint32_t FeatureLevel() const override { return m_level; }
    GpuAdapterDesc Adapter() const override
    {
        GpuAdapterDesc d;
        d.description = m_driver == GpuDriver::Hardware ? "Recording Adapter" : "Recording Software Adapter";
        d.vendorId = 0x1414;
        d.deviceId = m_driver == GpuDriver::Hardware ? 1 : 0x8C;
        d.videoMemory = 256u << 20;
        return d;
    }
    std::vector<GpuOutputDesc> Outputs() override { return Gpu_WindowOutputs(); }
    bool TearingSupported() const override { return m_tearing; }
    uint32_t MultisampleQualityLevels(GpuFormat format, uint32_t samples) override
    {
        if (samples == 1) return 1;
        const uint32_t bits = format == GpuFormat::D24S8 || format == GpuFormat::D32F ? m_msaaDepth : m_msaaColour;
        return (samples & bits) != 0 && samples <= 16 ? 1 : 0;
    }
    GpuResult RemovedReason() const override { return m_lost; }
    uint32_t FormatSupport(GpuFormat format) override
    {
        if (auto it = m_support.find(format); it != m_support.end()) return it->second;
        if (format == GpuFormat::Unknown) return 0;
        if (format == GpuFormat::D24S8 || format == GpuFormat::D32F)
            return kGpuSupportTexture2D | kGpuSupportDepthStencil;
        if (Gpu_FormatIsBlock(format)) return kGpuSupportTexture2D | kGpuSupportShaderSample;
        return kGpuSupportTexture2D | kGpuSupportShaderSample | kGpuSupportRenderTarget | kGpuSupportBlendable;
    }

    GpuResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuId* out) override
    {
        Note("CreateBuffer " + std::to_string(desc.size) + " bind " + std::to_string(desc.bind));
        if (GpuResult r = Check("CreateBuffer"); Gpu_Failed(r)) return r;
        if (desc.size == 0) return kGpuErrInvalidArg;
        if ((desc.bind & kGpuBindConstant) != 0 && desc.size > kGpuMaxConstantBufferBytes) return kGpuErrInvalidArg;
        Object o;
        o.kind = Kind::Buffer;
        o.buffer = desc;
        o.bytes.emplace_back(desc.size, 0);
        if (initial != nullptr) std::memcpy(o.bytes[0].data(), initial, desc.size);
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* initial, GpuId* out) override
    {
        Note("CreateTexture2D " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + " mips " +
             std::to_string(desc.mips) + " samples " + std::to_string(desc.samples) + " format " +
             std::to_string(int(desc.format)));
        if (GpuResult r = Check("CreateTexture2D"); Gpu_Failed(r)) return r;
        if (desc.width == 0 || desc.height == 0 || desc.mips == 0 || desc.format == GpuFormat::Unknown)
            return kGpuErrInvalidArg;
        if (desc.samples > 1 && MultisampleQualityLevels(desc.format, desc.samples) == 0) return kGpuErrInvalidArg;
        if ((FormatSupport(desc.format) & kGpuSupportTexture2D) == 0) return kGpuErrUnsupported;
        Object o;
        o.kind = Kind::Texture;
        o.texture = desc;
        for (uint32_t mip = 0; mip < desc.mips; ++mip) {
            o.bytes.emplace_back(MipBytes(desc, mip), 0);
            if (initial != nullptr && initial[mip].data != nullptr)
                CopyRows(o, mip, nullptr, initial[mip].data, initial[mip].rowPitch);
        }
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult CreateRenderTargetView(GpuId texture, GpuId* out) override
    {
        return MakeView(texture, Kind::Rtv, kGpuBindRenderTarget, "CreateRenderTargetView", out);
    }
    GpuResult CreateDepthStencilView(GpuId texture, GpuId* out) override
    {
        return MakeView(texture, Kind::Dsv, kGpuBindDepthStencil, "CreateDepthStencilView", out);
    }
    GpuResult CreateVertexShader(const void* code, size_t size, GpuId* out) override
    {
        return MakeShader(code, size, Kind::VertexShader, "CreateVertexShader", out);
    }
    GpuResult CreatePixelShader(const void* code, size_t size, GpuId* out) override
    {
        return MakeShader(code, size, Kind::PixelShader, "CreatePixelShader", out);
    }
    GpuResult CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuId vertexShader,
                                GpuId* out) override
    {
        Note("CreateInputLayout " + std::to_string(count));
        if (GpuResult r = Check("CreateInputLayout"); Gpu_Failed(r)) return r;
        const Object* vs = Find(vertexShader, Kind::VertexShader);
        if (vs == nullptr || count == 0) return kGpuErrInvalidArg;
        std::vector<int32_t> supplied;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t location = Gpu_InputLocation(elements[i].usage, elements[i].semanticIndex);
            if (location < 0) return kGpuErrInvalidArg;
            supplied.push_back(location);
        }
        for (int32_t location : DeclaredLocations(vs->bytes[0]))
            if (std::find(supplied.begin(), supplied.end(), location) == supplied.end()) return kGpuErrInvalidArg;
        Object o;
        o.kind = Kind::Layout;
        *out = Add(std::move(o));
        return kGpuOk;
    }
    GpuResult CreateBlendState(const GpuBlendDesc& d, GpuId* out) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "CreateBlendState enable %d colour %d %d %d alpha %d %d %d mask %d", d.enable,
                      d.srcColour, d.dstColour, d.colourOp, d.srcAlpha, d.dstAlpha, d.alphaOp, d.writeMask);
        return MakeState(Kind::Blend, text, out);
    }
    GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& d, GpuId* out) override
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "CreateDepthStencilState depth %d write %d func %d stencil %d masks %d %d ops %d %d %d func %d",
                      d.depthEnable, d.depthWrite, d.depthFunc, d.stencilEnable, d.readMask, d.writeMask, d.front.fail,
                      d.front.depthFail, d.front.pass, d.front.func);
        return MakeState(Kind::DepthStencil, text, out);
    }
    GpuResult CreateRasterizerState(const GpuRasterizerDesc& d, GpuId* out) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "CreateRasterizerState wireframe %d cull %d frontcw %d scissor %d",
                      d.wireframe, int(d.cull), d.frontClockwise, d.scissor);
        return MakeState(Kind::Rasterizer, text, out);
    }
    GpuResult CreateSamplerState(const GpuSamplerDesc& d, GpuId* out) override
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "CreateSamplerState min %d mag %d mip %d aniso %d wrap %d %d bias %g lod %g %g max %u",
                      d.minLinear, d.magLinear, d.mipLinear, d.anisotropic, d.wrapU, d.wrapV, double(d.mipBias),
                      double(d.minLod), double(d.maxLod), d.maxAnisotropy);
        return MakeState(Kind::Sampler, text, out);
    }
    void Release(GpuId id) override
    {
        if (m_objects.erase(id) != 0) Note("Release " + std::to_string(id));
    }

    void SetRenderTargetViews(uint32_t count, const GpuId* rtvs, GpuId dsv) override
    {
        // Trailing empty colour slots are left out: one target logs as "SetRenderTargets rtv dsv".
        while (count > 1 && rtvs[count - 1] == 0) --count;
        std::string line = "SetRenderTargets";
        for (uint32_t i = 0; i < count; ++i) line += " " + std::to_string(rtvs[i]);
        Note(line + " " + std::to_string(dsv));
    }
    void ClearRenderTarget(GpuId rtv, const float rgba[4]) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "ClearRenderTarget %u %g %g %g %g", rtv, double(rgba[0]), double(rgba[1]),
                      double(rgba[2]), double(rgba[3]));
        Note(text);
        Object* view = Find(rtv, Kind::Rtv);
        Object* texture = view ? Find(view->view, Kind::Texture) : nullptr;
        if (texture == nullptr) return;
        uint8_t texel[4] = {Unorm8(rgba[0]), Unorm8(rgba[1]), Unorm8(rgba[2]), Unorm8(rgba[3])};
        if (texture->texture.format == GpuFormat::B8G8R8A8) std::swap(texel[0], texel[2]);
        if (Gpu_FormatBytes(texture->texture.format) != 4) return;
        uint32_t word;
        std::memcpy(&word, texel, 4);
        FillWords(texture->bytes[0], 0, word);
    }
    void ClearDepthStencil(GpuId dsv, uint32_t flags, float depth, uint8_t stencil) override
    {
        char text[80];
        std::snprintf(text, sizeof text, "ClearDepthStencil %u %u %g %u", dsv, flags, double(depth), stencil);
        Note(text);
        Object* view = Find(dsv, Kind::Dsv);
        Object* texture = view ? Find(view->view, Kind::Texture) : nullptr;
        if (texture == nullptr || texture->texture.format != GpuFormat::D24S8) return;
        const bool clearDepth = (flags & kGpuClearDepth) != 0, clearStencil = (flags & kGpuClearStencil) != 0;
        const uint32_t depthBits = uint32_t(std::clamp(depth, 0.0f, 1.0f) * 16777215.0f + 0.5f);
        const uint32_t kept = (clearDepth ? 0u : 0x00FFFFFFu) | (clearStencil ? 0u : 0xFF000000u);
        const uint32_t set = (clearDepth ? depthBits : 0u) | (clearStencil ? uint32_t(stencil) << 24 : 0u);
        FillWords(texture->bytes[0], kept, set);
    }
    void SetViewport(const GpuViewport& v) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "SetViewport %g %g %g %g %g %g", double(v.x), double(v.y), double(v.width),
                      double(v.height), double(v.minDepth), double(v.maxDepth));
        Note(text);
    }
    void SetScissor(const GpuRect& r) override
    {
        Note("SetScissor " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
             " " + std::to_string(r.bottom));
    }
    void SetBlendState(GpuId state, const float*, uint32_t mask) override
    {
        Note("SetBlendState " + std::to_string(state) + " " + std::to_string(mask));
    }
    void SetDepthStencilState(GpuId state, uint32_t ref) override
    {
        Note("SetDepthStencilState " + std::to_string(state) + " " + std::to_string(ref));
    }
    void SetRasterizerState(GpuId state) override { Note("SetRasterizerState " + std::to_string(state)); }
    void SetSamplers(uint32_t first, uint32_t count, const GpuId*) override
    {
        Note("SetSamplers " + std::to_string(first) + " " + std::to_string(count));
    }
    void SetTexture(uint32_t stage, GpuId texture) override
    {
        Note("SetTexture " + std::to_string(stage) + " " + std::to_string(texture));
    }
    void SetConstantBuffer(GpuStage stage, uint32_t slot, GpuId buffer) override
    {
        Note(std::string("SetConstantBuffer ") + (stage == GpuStage::Vertex ? "vertex " : "pixel ") +
             std::to_string(slot) + " " + std::to_string(buffer));
    }
    void SetShaders(GpuId vs, GpuId ps) override
    {
        Note("SetShaders " + std::to_string(vs) + " " + std::to_string(ps));
    }
    void SetInputLayout(GpuId layout) override { Note("SetInputLayout " + std::to_string(layout)); }
    void SetVertexBuffer(GpuId buffer, uint32_t stride, uint32_t offset) override
    {
        Note("SetVertexBuffer " + std::to_string(buffer) + " " + std::to_string(stride) + " " + std::to_string(offset));
    }
    void Draw(GpuTopology topology, uint32_t count, uint32_t start) override
    {
        Note(std::string("Draw ") + TopologyName(topology) + " " + std::to_string(count) + " " + std::to_string(start));
    }
    void UpdateSubresource(GpuId resource, uint32_t mip, const GpuRect* rect, const void* data,
                           uint32_t rowPitch) override
    {
        Note("UpdateSubresource " + std::to_string(resource) + " " + std::to_string(mip));
        auto it = m_objects.find(resource);
        if (it == m_objects.end() || data == nullptr) return;
        Object& o = it->second;
        if (o.kind == Kind::Buffer) {
            const int64_t size = int64_t(o.bytes[0].size());
            const int64_t from = rect != nullptr ? std::clamp<int64_t>(rect->left, 0, size) : 0;
            const int64_t to = rect != nullptr ? std::clamp<int64_t>(rect->right, from, size) : size;
            if (to > from) std::memcpy(o.bytes[0].data() + from, data, size_t(to - from));
        } else if (o.kind == Kind::Texture && mip < o.bytes.size()) {
            CopyRows(o, mip, rect, data, rowPitch);
        }
    }
    GpuResult Map(GpuId resource, GpuMapMode mode, GpuMapped* out) override
    {
        Note("Map " + std::to_string(resource) + (mode == GpuMapMode::Read ? " read" : " write-discard"));
        if (GpuResult r = Check("Map"); Gpu_Failed(r)) return r;
        auto it = m_objects.find(resource);
        if (it == m_objects.end() || (it->second.kind != Kind::Buffer && it->second.kind != Kind::Texture))
            return kGpuErrInvalidArg;
        Object& o = it->second;
        out->data = o.bytes[0].data();
        out->rowPitch = o.kind == Kind::Texture ? RowBytes(o.texture, 0) : uint32_t(o.bytes[0].size());
        return kGpuOk;
    }
    void Unmap(GpuId resource) override { Note("Unmap " + std::to_string(resource)); }
    void CopyResource(GpuId destination, GpuId source) override
    {
        Note("CopyResource " + std::to_string(destination) + " " + std::to_string(source));
        auto d = m_objects.find(destination), s = m_objects.find(source);
        if (d == m_objects.end() || s == m_objects.end() || d->second.bytes.size() != s->second.bytes.size()) return;
        for (size_t i = 0; i < d->second.bytes.size(); ++i)
            if (d->second.bytes[i].size() == s->second.bytes[i].size()) d->second.bytes[i] = s->second.bytes[i];
    }
    void ResolveSubresource(GpuId destination, GpuId source) override
    {
        Note("ResolveSubresource " + std::to_string(destination) + " " + std::to_string(source));
        Object* d = Find(destination, Kind::Texture);
        Object* s = Find(source, Kind::Texture);
        if (d == nullptr || s == nullptr) return;
        // Every sample of a texel holds the same value here: take the first.
        const size_t size = d->bytes[0].size();
        if (s->bytes[0].size() >= size) std::memcpy(d->bytes[0].data(), s->bytes[0].data(), size);
    }
    GpuResult ReadTexture(GpuId texture, uint32_t mip, std::vector<uint8_t>& out) override
    {
        Object* o = Find(texture, Kind::Texture);
        if (o == nullptr || mip >= o->bytes.size()) return kGpuErrInvalidArg;
        out = o->bytes[mip];
        return kGpuOk;
    }
    void Flush() override { Note("Flush"); }

    GpuResult CreateSwapChain(const GpuSwapChainDesc& desc) override
    {
        Note(std::string("CreateSwapChain ") + std::to_string(desc.width) + "x" + std::to_string(desc.height) +
             " buffers " + std::to_string(desc.buffers) +
             (desc.effect == GpuSwapEffect::Discard ? " discard" : " flip") + " flags " + std::to_string(desc.flags) +
             (desc.windowed ? " windowed" : " fullscreen") + (desc.legacy ? " legacy" : ""));
        if (GpuResult r = Check("CreateSwapChain"); Gpu_Failed(r)) return r;
        if (m_swapChain) return kGpuErrInvalidCall;
        m_swapChain = true;
        m_swap = desc;
        m_fullscreen = !desc.windowed && !m_occluded;
        if (GpuResult r = MakeBackBuffer(); Gpu_Failed(r)) return r;
        return !desc.windowed && m_occluded ? kGpuStatusOccluded : kGpuOk;
    }
    void ReleaseSwapChain() override
    {
        if (!m_swapChain) return;
        Note("ReleaseSwapChain");
        Release(m_backBuffer);
        m_backBuffer = 0;
        m_swapChain = false;
        m_fullscreen = false;
    }
    bool HasSwapChain() const override { return m_swapChain; }
    const GpuSwapChainDesc& SwapChain() const override { return m_swap; }
    GpuResult ResizeBuffers(uint32_t buffers, uint32_t width, uint32_t height, uint32_t flags) override
    {
        Note("ResizeBuffers " + std::to_string(buffers) + " " + std::to_string(width) + "x" + std::to_string(height) +
             " flags " + std::to_string(flags));
        if (GpuResult r = Check("ResizeBuffers"); Gpu_Failed(r)) return r;
        if (!m_swapChain) return kGpuErrInvalidCall;
        m_swap.buffers = buffers;
        m_swap.width = width;
        m_swap.height = height;
        m_swap.flags = flags;
        Release(m_backBuffer);
        return MakeBackBuffer();
    }
    GpuResult SetFullscreenState(bool fullscreen) override
    {
        Note(std::string("SetFullscreenState ") + (fullscreen ? "1" : "0"));
        if (GpuResult r = Check("SetFullscreenState"); Gpu_Failed(r)) return r;
        if (fullscreen && m_occluded) return kGpuStatusOccluded;
        m_fullscreen = fullscreen;
        return kGpuOk;
    }
    bool FullscreenState() const override { return m_fullscreen; }
    GpuResult ContainingOutput(uint32_t* monitor) override
    {
        if (GpuResult r = Check("ContainingOutput"); Gpu_Failed(r)) return r;
        if (m_outputSet) {
            *monitor = m_output;
            return m_outputResult;
        }
        *monitor = Gpu_WindowMonitor();
        return kGpuOk;
    }
    GpuId BackBuffer() const override { return m_backBuffer; }
    GpuResult Present(uint32_t syncInterval, uint32_t flags) override
    {
        Note("Present " + std::to_string(syncInterval) + " " + std::to_string(flags));
        if (GpuResult r = Check("Present"); Gpu_Failed(r)) return r;
        return kGpuOk;
    }

    // ---- Test controls ----
    const std::vector<std::string>& Log() const override { return m_log; }
    void ClearLog() override { m_log.clear(); }
    void SetLogging(bool on) override { m_logging = on; }
    void FailNext(const std::string& call, GpuResult result) override { m_failures[call] = result; }
    void Lose(GpuResult reason) override { m_lost = reason; }
    const std::vector<uint8_t>* Bytes(GpuId id, uint32_t mip) const override
    {
        auto it = m_objects.find(id);
        if (it == m_objects.end() || mip >= it->second.bytes.size()) return nullptr;
        return &it->second.bytes[mip];
    }
    size_t LiveObjects() const override { return m_objects.size(); }
    void SetOccluded(bool on) override { m_occluded = on; }
    void SetFormatSupport(GpuFormat format, uint32_t bits) override { m_support[format] = bits; }
    void SetContainingOutput(uint32_t monitor, GpuResult result) override
    {
        m_outputSet = true;
        m_output = monitor;
        m_outputResult = result;
    }

private:
    void Note(std::string line)
    {
        if (m_logging) m_log.push_back(std::move(line));
    }

    GpuResult Check(const std::string& call)
    {
        if (m_lost != kGpuOk) return kGpuErrDeviceRemoved;
        auto it = m_failures.find(call);
        if (it == m_failures.end()) return kGpuOk;
        const GpuResult r = it->second;
        m_failures.erase(it);
        return r;
    }

    GpuId Add(Object o)
    {
        const GpuId id = ++m_nextId;
        m_objects.emplace(id, std::move(o));
        return id;
    }

    Object* Find(GpuId id, Kind kind)
    {
        auto it = m_objects.find(id);
        return it != m_objects.end() && it->second.kind == kind ? &it->second : nullptr;
    }

    static void CopyRows(Object& o, uint32_t mip, const GpuRect* rect, const void* data, uint32_t rowPitch)
    {
        const GpuTextureDesc& d = o.texture;
        const uint32_t texel = Gpu_FormatBytes(d.format);
        const uint32_t w = MipSize(d.width, mip), h = MipSize(d.height, mip);
        GpuRect r = rect ? *rect : GpuRect{0, 0, int32_t(w), int32_t(h)};
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, int32_t(w));
        r.bottom = std::min(r.bottom, int32_t(h));
        if (Gpu_FormatIsBlock(d.format) || r.right <= r.left || r.bottom <= r.top) {
            if (!rect) std::memcpy(o.bytes[mip].data(), data, o.bytes[mip].size());
            return;
        }
        const size_t rowBytes = size_t(r.right - r.left) * texel;
        if (rowPitch == 0) rowPitch = uint32_t(rowBytes);
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(&o.bytes[mip][(size_t(y) * w + size_t(r.left)) * texel],
                        static_cast<const uint8_t*>(data) + size_t(y - r.top) * rowPitch, rowBytes);
    }

    GpuResult MakeView(GpuId texture, Kind kind, uint32_t bind, const char* call, GpuId* out)
    {
        Note(std::string(call) + " " + std::to_string(texture));
        if (GpuResult r = Check(call); Gpu_Failed(r)) return r;
        Object* t = Find(texture, Kind::Texture);
        if (t == nullptr || (t->texture.bind & bind) == 0) return kGpuErrInvalidArg;
        Object o;
        o.kind = kind;
        o.view = texture;
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult MakeShader(const void* code, size_t size, Kind kind, const char* call, GpuId* out)
    {
        Note(std::string(call) + " " + std::to_string(size));
        if (GpuResult r = Check(call); Gpu_Failed(r)) return r;
        if (code == nullptr || size < 4 || std::memcmp(code, "GLSL", 4) != 0) return kGpuErrInvalidArg;
        Object o;
        o.kind = kind;
        o.bytes.emplace_back(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size);
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult MakeState(Kind kind, const std::string& text, GpuId* out)
    {
        Note(text);
        const std::string call = text.substr(0, text.find(' '));
        if (GpuResult r = Check(call); Gpu_Failed(r)) return r;
        Object o;
        o.kind = kind;
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult MakeBackBuffer()
    {
        GpuTextureDesc desc;
        desc.width = m_swap.width;
        desc.height = m_swap.height;
        desc.format = m_swap.format;
        desc.bind = kGpuBindRenderTarget | kGpuBindShaderResource;
        Object o;
        o.kind = Kind::Texture;
        o.texture = desc;
        o.bytes.emplace_back(MipBytes(desc, 0), 0);
        m_backBuffer = Add(std::move(o));
        return kGpuOk;
    }

    GpuDriver m_driver;
    uint32_t m_level;
    bool m_tearing;
    uint32_t m_msaaColour, m_msaaDepth;
    bool m_logging;
    GpuResult m_lost = kGpuOk;
    std::map<GpuId, Object> m_objects;
    GpuId m_nextId = 0;
    std::vector<std::string> m_log;
    std::map<std::string, GpuResult> m_failures;
    std::map<GpuFormat, uint32_t> m_support;
    bool m_swapChain = false, m_fullscreen = false, m_occluded = false;
    GpuSwapChainDesc m_swap;
    GpuId m_backBuffer = 0;
    bool m_outputSet = false;
    uint32_t m_output = 0;
    GpuResult m_outputResult = kGpuOk;
};

} // namespace

GpuResult RecordingGpuBackend::CreateDevice(GpuDriver driver, const uint32_t* levels, uint32_t levelCount,
                                            std::unique_ptr<GpuDevice>* out)
{
    out->reset();
    if (GpuResult r = m_create[int(driver)]; Gpu_Failed(r)) return r;
    for (uint32_t i = 0; i < levelCount; ++i)
        if (m_refuse11_1 && levels[i] == kGpuLevel11_1) return kGpuErrInvalidArg;
    for (uint32_t i = 0; i < levelCount; ++i)
        if (levels[i] <= m_maxLevel) {
            *out = std::make_unique<RecordingDevice>(*this, driver, levels[i]);
            return kGpuOk;
        }
    return kGpuErrUnsupported;
}

void RecordingGpuBackend::Reset() { *this = RecordingGpuBackend(); }

RecordingGpuBackend& Gpu_Recording()
{
    static RecordingGpuBackend backend;
    return backend;
}
