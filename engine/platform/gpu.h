// The GPU device contract the renderer draws through: one device with its
// immediate context, one swap chain for the main window, the adapter and its
// outputs. Shaped like the calls the renderer makes, with our own names.
//
// Conventions every backend keeps (the renderer above relies on them):
// - clip-space depth runs 0..1; row 0 of a render target or texture is its top
//   row; viewport and scissor rectangles are measured from the top-left;
// - constant buffers are byte blocks of 16-byte registers, bound per stage and slot;
// - results are HRESULT-style codes (negative = failure); a device that was lost
//   answers kGpuErrDeviceRemoved from every later call that can fail.
// Backends: recording (bytes kept on the CPU, every call logged; what tests check)
// and gl (OpenGL 3.3 core; EGL with no surface when headless, the window's GL
// surface on a desktop). Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"

using GpuResult = int32_t;
inline constexpr GpuResult kGpuOk = 0;
inline constexpr GpuResult kGpuStatusOccluded = 0x087A0001;
inline constexpr GpuResult kGpuErrInvalidCall = int32_t(0x887A0001u);
inline constexpr GpuResult kGpuErrDeviceRemoved = int32_t(0x887A0005u);
inline constexpr GpuResult kGpuErrDeviceReset = int32_t(0x887A0007u);
inline constexpr GpuResult kGpuErrWasStillDrawing = int32_t(0x887A000Au);
inline constexpr GpuResult kGpuErrNotCurrentlyAvailable = int32_t(0x887A0022u);
inline constexpr GpuResult kGpuErrUnsupported = int32_t(0x887A0004u);
inline constexpr GpuResult kGpuErrInvalidArg = int32_t(0x80070057u);
inline constexpr GpuResult kGpuErrOutOfMemory = int32_t(0x8007000Eu);
inline constexpr GpuResult kGpuErrFail = int32_t(0x80004005u);
inline bool Gpu_Failed(GpuResult r) { return r < 0; }
// A short system text for a result code, or null when there is none.
const char* Gpu_ResultText(GpuResult r);

// Every object the device makes; 0 is none.
using GpuId = uint32_t;

enum class GpuDriver : uint8_t { Hardware, Software };

// Feature levels in the usual numbering (0xB000 = 11_0).
inline constexpr uint32_t kGpuLevel11_1 = 0xB100, kGpuLevel11_0 = 0xB000, kGpuLevel10_1 = 0xA100,
                          kGpuLevel10_0 = 0xA000, kGpuLevel9_3 = 0x9300, kGpuLevel9_2 = 0x9200, kGpuLevel9_1 = 0x9100;

enum class GpuFormat : uint8_t {
    Unknown,
    R8G8B8A8, // unorm
    B8G8R8A8, // unorm, the swap chain's format
    R8,       // unorm
    R8G8,     // unorm
    R16F,
    R16G16F,
    R16G16B16A16F,
    R32F,
    R32G32F,
    R32G32B32A32F,
    D24S8, // depth 24 unorm, stencil 8
    D32F,
    BC1,
    BC2,
    BC3,
    BC7,
    B4G4R4A4, // unorm, blue in the low bits
};
// Bytes per texel (per 4 x 4 block for the block formats).
uint32_t Gpu_FormatBytes(GpuFormat format);
bool Gpu_FormatIsBlock(GpuFormat format);

// What a device can do with a format (the bits a format-support query answers).
inline constexpr uint32_t kGpuSupportTexture2D = 0x20, kGpuSupportShaderSample = 0x200,
                          kGpuSupportRenderTarget = 0x4000, kGpuSupportBlendable = 0x8000,
                          kGpuSupportDepthStencil = 0x10000;

inline constexpr uint32_t kGpuBindVertex = 0x1, kGpuBindIndex = 0x2, kGpuBindConstant = 0x4,
                          kGpuBindShaderResource = 0x8, kGpuBindRenderTarget = 0x20, kGpuBindDepthStencil = 0x40;
// The largest constant buffer a device makes: 4,096 constants of 16 bytes.
inline constexpr uint32_t kGpuMaxConstantBufferBytes = 65536;

enum class GpuUsage : uint8_t { Default, Dynamic, Immutable, Staging };

struct GpuBufferDesc {
    uint32_t size = 0;
    uint32_t bind = 0;
    GpuUsage usage = GpuUsage::Default;
};

struct GpuTextureDesc {
    uint32_t width = 0, height = 0;
    uint32_t mips = 1;
    uint32_t samples = 1;
    GpuFormat format = GpuFormat::R8G8B8A8;
    uint32_t bind = kGpuBindShaderResource;
    GpuUsage usage = GpuUsage::Default;
};

// Initial data of one mip level: rows from the top.
struct GpuSubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
};

enum class GpuStage : uint8_t { Vertex, Pixel };

enum class GpuElementFormat : uint8_t { Float1, Float2, Float3, Float4, UByte4Norm, UByte4 };
// Vertex input usages: 1 position, 2 colour, 3 normal, 4 texture coordinate.
enum GpuInputUsage : uint32_t {
    kGpuUsagePosition = 1,
    kGpuUsageColour = 2,
    kGpuUsageNormal = 3,
    kGpuUsageTexCoord = 4
};

// The attribute location a vertex shader reads {usage, semantic index} from; -1: none.
// Index 0 of the four usages is 0-3; further texture coordinates 4-10, colours 11-12,
// a second normal 13 and a second position 14.
inline int32_t Gpu_InputLocation(uint32_t usage, uint32_t index)
{
    if (index == 0) {
        switch (usage) {
        case kGpuUsagePosition: return 0;
        case kGpuUsageColour: return 1;
        case kGpuUsageTexCoord: return 2;
        case kGpuUsageNormal: return 3;
        default: return -1;
        }
    }
    if (usage == kGpuUsageTexCoord && index <= 7) return int32_t(3 + index);
    if (usage == kGpuUsageColour && index <= 2) return int32_t(10 + index);
    if (usage == kGpuUsageNormal && index == 1) return 13;
    if (usage == kGpuUsagePosition && index == 1) return 14;
    return -1;
}

// One vertex attribute: what it supplies ({usage, semantic index}), its format and offset.
struct GpuInputElement {
    uint32_t usage = kGpuUsagePosition;
    uint32_t semanticIndex = 0;
    GpuElementFormat format = GpuElementFormat::Float4;
    uint32_t offset = 0;
};

// The values below are the renderer's own numbering (blend factor 1 zero ... 15
// inverse blend factor; comparison 1 never ... 8 always; stencil op 1 keep ... 8 decrement).
struct GpuBlendDesc {
    bool enable = false;
    uint8_t srcColour = 2, dstColour = 1, colourOp = 1; // op: 1 add, 2 subtract, 3 reverse subtract, 4 min, 5 max
    uint8_t srcAlpha = 2, dstAlpha = 1, alphaOp = 1;
    uint8_t writeMask = 0xF; // 1 red, 2 green, 4 blue, 8 alpha
};

struct GpuStencilFace {
    uint8_t fail = 1, depthFail = 1, pass = 1, func = 8;
};

struct GpuDepthStencilDesc {
    bool depthEnable = true;
    bool depthWrite = true;
    uint8_t depthFunc = 2;
    bool stencilEnable = false;
    uint8_t readMask = 0xFF, writeMask = 0xFF;
    GpuStencilFace front, back;
};

enum class GpuCull : uint8_t { None, Front, Back };
struct GpuRasterizerDesc {
    bool wireframe = false;
    GpuCull cull = GpuCull::Back;
    bool frontClockwise = false;
    bool depthClip = true;
    bool scissor = false;
    bool multisample = false;
};

struct GpuSamplerDesc {
    bool minLinear = true, magLinear = true, mipLinear = true, anisotropic = false;
    bool wrapU = false, wrapV = false; // clamp otherwise
    float mipBias = 0.0f, minLod = 0.0f, maxLod = 3.402823466e+38f;
    uint32_t maxAnisotropy = 1;
};

enum class GpuTopology : uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip };

struct GpuViewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};
struct GpuRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class GpuMapMode : uint8_t { WriteDiscard, Read };
struct GpuMapped {
    void* data = nullptr;
    uint32_t rowPitch = 0;
};

inline constexpr uint32_t kGpuClearDepth = 0x1, kGpuClearStencil = 0x2;
inline constexpr uint32_t kGpuMaxRenderTargets = 4;

// The adapter and its outputs. An output's monitor is a number the window
// layer's display list gives (index + 1); 0 is none.
struct GpuAdapterDesc {
    std::string description;
    uint32_t vendorId = 0, deviceId = 0;
    uint64_t videoMemory = 0;
};
struct GpuOutputDesc {
    std::string name;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t monitor = 0;
};

enum class GpuSwapEffect : uint8_t { Discard, FlipSequential };
inline constexpr uint32_t kGpuSwapAllowModeSwitch = 0x2, kGpuSwapAllowTearing = 0x800;
inline constexpr uint32_t kGpuPresentAllowTearing = 0x200, kGpuPresentRestart = 0x4, kGpuPresentDoNotWait = 0x8;
struct GpuSwapChainDesc {
    HWND window = nullptr;
    uint32_t width = 0, height = 0;
    GpuFormat format = GpuFormat::B8G8R8A8;
    uint32_t buffers = 2;
    GpuSwapEffect effect = GpuSwapEffect::FlipSequential;
    uint32_t flags = kGpuSwapAllowModeSwitch;
    bool windowed = true;
    bool legacy = false;     // made through the older creation call
    uint32_t restrictTo = 0; // output monitor, 0 for none
};

class GpuDevice {
public:
    virtual ~GpuDevice() = default;
    virtual const char* BackendName() const = 0;
    virtual GpuDriver Driver() const = 0;
    virtual uint32_t FeatureLevel() const = 0;
    virtual GpuAdapterDesc Adapter() const = 0;
    virtual std::vector<GpuOutputDesc> Outputs() = 0;
    virtual bool TearingSupported() const = 0;
    // Quality levels of a format at a sample count; 0 when not supported.
    virtual uint32_t MultisampleQualityLevels(GpuFormat format, uint32_t samples) = 0;
    // Why the device was lost; kGpuOk while it is not.
    virtual GpuResult RemovedReason() const = 0;
    // The kGpuSupport* bits of a format; 0 when the device cannot make it at all.
    virtual uint32_t FormatSupport(GpuFormat format) = 0;

    // ---- Objects ----
    virtual GpuResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuId* out) = 0;
    // `initial` holds desc.mips entries or is null.
    virtual GpuResult CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* initial, GpuId* out) = 0;
    virtual GpuResult CreateRenderTargetView(GpuId texture, GpuId* out) = 0;
    virtual GpuResult CreateDepthStencilView(GpuId texture, GpuId* out) = 0;
    // Stage code: GLSL 3.30 source behind the 4-byte magic "GLSL".
    virtual GpuResult CreateVertexShader(const void* code, size_t size, GpuId* out) = 0;
    virtual GpuResult CreatePixelShader(const void* code, size_t size, GpuId* out) = 0;
    // Made against a vertex shader: refused (invalid argument) when an element has no location
    // or an input the shader reads is not supplied.
    virtual GpuResult CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuId vertexShader,
                                        GpuId* out) = 0;
    virtual GpuResult CreateBlendState(const GpuBlendDesc& desc, GpuId* out) = 0;
    virtual GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuId* out) = 0;
    virtual GpuResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuId* out) = 0;
    virtual GpuResult CreateSamplerState(const GpuSamplerDesc& desc, GpuId* out) = 0;
    // Releases any object; 0 and unknown ids are ignored.
    virtual void Release(GpuId id) = 0;

    // ---- The immediate context ----
    // Up to kGpuMaxRenderTargets colour views (0 leaves a slot empty) and a
    // depth view (0 for none).
    virtual void SetRenderTargetViews(uint32_t count, const GpuId* rtvs, GpuId dsv) = 0;
    // One colour view: rtv 0 unbinds the colour target; dsv 0 the depth target.
    void SetRenderTargets(GpuId rtv, GpuId dsv) { SetRenderTargetViews(1, &rtv, dsv); }
    virtual void ClearRenderTarget(GpuId rtv, const float rgba[4]) = 0;
    virtual void ClearDepthStencil(GpuId dsv, uint32_t flags, float depth, uint8_t stencil) = 0;
    virtual void SetViewport(const GpuViewport& viewport) = 0;
    virtual void SetScissor(const GpuRect& rect) = 0;
    virtual void SetBlendState(GpuId state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void SetDepthStencilState(GpuId state, uint32_t stencilRef) = 0;
    virtual void SetRasterizerState(GpuId state) = 0;
    virtual void SetSamplers(uint32_t first, uint32_t count, const GpuId* samplers) = 0;
    virtual void SetTexture(uint32_t stage, GpuId texture) = 0;
    virtual void SetConstantBuffer(GpuStage stage, uint32_t slot, GpuId buffer) = 0;
    virtual void SetShaders(GpuId vertexShader, GpuId pixelShader) = 0;
    virtual void SetInputLayout(GpuId layout) = 0;
    virtual void SetVertexBuffer(GpuId buffer, uint32_t stride, uint32_t offset) = 0;
    virtual void Draw(GpuTopology topology, uint32_t count, uint32_t start) = 0;
    // A buffer: its bytes [left, right) of the rectangle (rect null: the whole buffer), clamped to
    // the buffer; `data` holds just those bytes. A texture: a rectangle (rect null: the whole mip) of a mip.
    virtual void UpdateSubresource(GpuId resource, uint32_t mip, const GpuRect* rect, const void* data,
                                   uint32_t rowPitch) = 0;
    virtual GpuResult Map(GpuId resource, GpuMapMode mode, GpuMapped* out) = 0;
    virtual void Unmap(GpuId resource) = 0;
    virtual void CopyResource(GpuId destination, GpuId source) = 0;
    // Copies the source texture's first level over the whole destination when
    // that gives the texels a plain 1:1 textured draw of one onto the other
    // would, on devices where copying costs less than drawing; false, and
    // nothing done, otherwise (the caller then draws).
    virtual bool CopyInPlaceOfPlainDraw(GpuId /*destination*/, GpuId /*source*/) { return false; }
    virtual void ResolveSubresource(GpuId destination, GpuId source) = 0;
    // The pixels of a texture's mip as stored, rows from the top (depth: 4 bytes a texel).
    virtual GpuResult ReadTexture(GpuId texture, uint32_t mip, std::vector<uint8_t>& out) = 0;
    virtual void Flush() = 0;

    // ---- The swap chain ----
    virtual GpuResult CreateSwapChain(const GpuSwapChainDesc& desc) = 0;
    virtual void ReleaseSwapChain() = 0;
    virtual bool HasSwapChain() const = 0;
    virtual const GpuSwapChainDesc& SwapChain() const = 0;
    virtual GpuResult ResizeBuffers(uint32_t buffers, uint32_t width, uint32_t height, uint32_t flags) = 0;
    virtual GpuResult SetFullscreenState(bool fullscreen) = 0;
    virtual bool FullscreenState() const = 0;
    // The monitor of the output that holds most of the window.
    virtual GpuResult ContainingOutput(uint32_t* monitor) = 0;
    // The back buffer texture (0 without a swap chain); made again by every resize.
    virtual GpuId BackBuffer() const = 0;
    virtual GpuResult Present(uint32_t syncInterval, uint32_t flags) = 0;
};

class GpuBackend {
public:
    virtual ~GpuBackend() = default;
    virtual const char* Name() const = 0;
    // Makes a device at the highest of the levels given (highest first).
    virtual GpuResult CreateDevice(GpuDriver driver, const uint32_t* levels, uint32_t levelCount,
                                   std::unique_ptr<GpuDevice>* out) = 0;
};

// The recording backend and its test controls.
class RecordingGpuBackend final : public GpuBackend {
public:
    const char* Name() const override { return "recording"; }
    GpuResult CreateDevice(GpuDriver driver, const uint32_t* levels, uint32_t levelCount,
                           std::unique_ptr<GpuDevice>* out) override;

    // Device creation for a driver answers this (kGpuOk: works).
    void SetCreateResult(GpuDriver driver, GpuResult result) { m_create[int(driver)] = result; }
    // Only levels up to this one are offered.
    void SetMaxLevel(uint32_t level) { m_maxLevel = level; }
    // A list of levels holding 11_1 is refused with kGpuErrInvalidArg.
    void SetRefuseLevel11_1(bool on) { m_refuse11_1 = on; }
    void SetTearingSupported(bool on) { m_tearing = on; }
    // Bits 0x2 .. 0x10 for 2 .. 16 samples, per colour and depth format.
    void SetMultisampleSupport(uint32_t colourBits, uint32_t depthBits)
    {
        m_msaaColour = colourBits;
        m_msaaDepth = depthBits;
    }
    // Devices made from now on log their calls (on by default; a long run turns it off).
    void SetLogging(bool on) { m_logging = on; }
    // Back to the defaults (everything works, no tearing, 2x and 4x multisampling).
    void Reset();

    GpuResult m_create[2] = {kGpuOk, kGpuOk};
    uint32_t m_maxLevel = kGpuLevel11_1;
    bool m_refuse11_1 = false;
    bool m_tearing = false;
    uint32_t m_msaaColour = 0x6, m_msaaDepth = 0x6;
    bool m_logging = true;
};
RecordingGpuBackend& Gpu_Recording();

// What tests reach of a recording device (the device the renderer holds is one
// when the recording backend made it).
class RecordingGpuDevice : public GpuDevice {
public:
    // Every call, one line each ("Draw TriangleList 3 0").
    virtual const std::vector<std::string>& Log() const = 0;
    virtual void ClearLog() = 0;
    // Whether calls are logged from now on (a device starts as its backend was set).
    virtual void SetLogging(bool on) = 0;
    // The next call whose name matches answers `result` instead (once).
    virtual void FailNext(const std::string& call, GpuResult result) = 0;
    // The device is lost: calls that can fail answer kGpuErrDeviceRemoved and
    // RemovedReason gives `reason`.
    virtual void Lose(GpuResult reason) = 0;
    // The bytes a buffer or a texture mip holds; null for unknown ids.
    virtual const std::vector<uint8_t>* Bytes(GpuId id, uint32_t mip = 0) const = 0;
    virtual size_t LiveObjects() const = 0;
    // The window is occluded: exclusive fullscreen answers kGpuStatusOccluded.
    virtual void SetOccluded(bool on) = 0;
    // What FormatSupport answers for a format; textures of a format without
    // kGpuSupportTexture2D are refused with kGpuErrUnsupported.
    virtual void SetFormatSupport(GpuFormat format, uint32_t bits) = 0;
    // Which output holds the window: a monitor, or a failure code for the query.
    virtual void SetContainingOutput(uint32_t monitor, GpuResult result) = 0;
};

// The gl backend, or null when the engine was built without it.
GpuBackend* Gpu_GL();
// Whether the gl backend can start here (headless: an EGL display with a 3.3
// core context); `why` gets the reason when it cannot.
bool Gpu_GLAvailable(std::string* why);

// The window layer's displays as outputs, and the monitor of the one that holds
// the main window's centre (1 when none does).
std::vector<GpuOutputDesc> Gpu_WindowOutputs();
uint32_t Gpu_WindowMonitor();

// Lets Gpu_ChooseBackend pick the gl backend (the executable does; tests do not).
void Gpu_AllowGL(bool allow);
// The gl backend when it is allowed and can start, else the recording one;
// `why` gets the reason when gl was allowed but could not start.
GpuBackend& Gpu_ChooseBackend(std::string* why);

// The backend devices are made by (recording until another is set).
GpuBackend& Gpu_Backend();
void Gpu_SetBackend(GpuBackend* backend);
