// GPU textures: creation, the CPU copy, lazy device set-up with CPU mips,
// flushing, freeing and the built-in textures (see textures.h).
#include "render/textures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/block_decode.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/render_states.h"
#include "render/render_targets.h"
#include "render/texture_stages.h"
#include "render/vertex_batch.h"
#include "script/errors.h"

namespace {

constexpr int32_t kSetupLimit = 16384;
constexpr uint32_t kTextureRecordUnresolved = 0x1, kTextureRecordMultisampled = 0x2;
constexpr int32_t kTextureMipEnableState = 9;

struct TextureGlobals {
    GRTexture* first = nullptr;
    int32_t maxSize = 16384;
    GRTexture* white = nullptr;
    GRTexture* frameTarget = nullptr;
    GRTexture* frameDepth = nullptr;
    int32_t debugLevel = 0;
    int32_t globalScale = 1;
    TextureResidencyHook residencyHook = nullptr;
    TextureImageCodec codecs[size_t(TextureImageKind::Count)];
};
TextureGlobals g_t;

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

constexpr uint32_t Magic(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

void Link(GRTexture* t)
{
    t->next = g_t.first;
    g_t.first = t;
}

void Unlink(GRTexture* t)
{
    for (GRTexture** p = &g_t.first; *p != nullptr; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            return;
        }
}

// Levels of a full chain: 1 + the halvings of the larger side down to 1.
int32_t FullChain(int32_t width, int32_t height)
{
    int32_t size = std::max(width, height), levels = 1;
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

// The next level of an R8G8B8A8 chain: 2 x 2 floor averages while both sides
// exceed 1, pairs along the longer side after that.
void HalveRGBA8(const uint8_t* in, int32_t w, int32_t h, std::vector<uint8_t>& out, int32_t* nw, int32_t* nh)
{
    *nw = std::max(w / 2, 1);
    *nh = std::max(h / 2, 1);
    out.resize(size_t(*nw) * size_t(*nh) * 4);
    for (int32_t y = 0; y < *nh; ++y)
        for (int32_t x = 0; x < *nw; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                auto at = [&](int32_t px, int32_t py) {
                    return int32_t(in[(size_t(py) * size_t(w) + size_t(px)) * 4 + size_t(c)]);
                };
                int32_t v;
                if (w > 1 && h > 1)
                    v = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
                else if (w > 1)
                    v = (at(2 * x, 0) + at(2 * x + 1, 0)) / 2;
                else
                    v = (at(0, 2 * y) + at(0, 2 * y + 1)) / 2;
                out[(size_t(y) * size_t(*nw) + size_t(x)) * 4 + size_t(c)] = uint8_t(v);
            }
}

// Decoded pixels of a texture's source and who frees them.
struct Decoded {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    uint8_t* owned = nullptr;
    void (*release)(uint8_t*) = nullptr;
    ~Decoded()
    {
        if (owned != nullptr && release != nullptr) release(owned);
    }
};

void DecodeSource(const GRTexture* t, Decoded* d)
{
    const uint8_t* data = t->source;
    const uint32_t length = t->sourceLength;
    if (Texture_IsRawImage(data, length)) {
        d->width = int32_t(ReadU32(data + 4));
        d->height = int32_t(ReadU32(data + 8));
        // Raw pixels are used in place: the data must hold every one of them.
        const size_t need = size_t(std::max(d->width, 0)) * size_t(std::max(d->height, 0)) *
                            Texture_BytesPerPixel(ReadU32(data + 12) == 1 ? kTexRGBA4 : kTexRGBA8);
        if (d->width <= 0 || d->height <= 0 || need > length - 16) {
            Render_Log("Texture data of %u bytes is too short for a %d x %d image\n", length - 16, d->width, d->height);
            return;
        }
        d->pixels = data + 16;
        return;
    }
    const TextureImageKind kind = Texture_ImageKind(data, length);
    if (kind == TextureImageKind::Count) return;
    const TextureImageCodec& codec = g_t.codecs[size_t(kind)];
    if (codec.decode == nullptr) return;
    d->owned = codec.decode(data, length, &d->width, &d->height, (t->flags & kTexNoScale) == 0);
    d->release = codec.release;
    d->pixels = d->owned;
}

// The texture-debug message of a texture leaving the device (no groups yet).
void DebugFlushed(GRTexture* t)
{
    if (g_t.residencyHook != nullptr) {
        g_t.residencyHook(t, false);
        return;
    }
    if (g_t.debugLevel <= 1) return;
    Render_Log("Texture flushed - Group: None, Texture ID: %d, Width: %d, Height %d\n", t->textureIndex, t->width,
               t->height);
}

void ReleaseRecordObjects(TextureD3D& r)
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr || r.generation != GR_D3D_DeviceGeneration()) return;
    device->Release(r.rtv);
    device->Release(r.texture);
    device->Release(r.dsv);
    device->Release(r.multisampled);
}

// Level data for CreateTexture2D: the block-compressed stored levels, the CPU
// chain, or level 0 alone.
struct LevelData {
    std::vector<GpuSubresourceData> levels;
    std::vector<std::vector<uint8_t>> owned;
};

void StoredLevels(const uint8_t* pixels, uint32_t format, int32_t w, int32_t h, int32_t count, LevelData* out)
{
    const uint8_t* p = pixels;
    for (int32_t level = 0; level < count; ++level) {
        out->levels.push_back(GpuSubresourceData{p, uint32_t(Texture_RowBytes(format, w))});
        p += Texture_ImageBytes(format, w, h);
        w = std::max(1, (w + 1) / 2);
        h = std::max(1, (h + 1) / 2);
    }
}

// Every level is kept until the device texture is made from all of them.
void CpuChain(const uint8_t* pixels, int32_t w, int32_t h, int32_t count, LevelData* out)
{
    out->owned.reserve(size_t(count));
    out->levels.push_back(GpuSubresourceData{pixels, uint32_t(w) * 4});
    const uint8_t* previous = pixels;
    for (int32_t level = 1; level < count && (w > 1 || h > 1); ++level) {
        int32_t nw = 0, nh = 0;
        out->owned.emplace_back();
        HalveRGBA8(previous, w, h, out->owned.back(), &nw, &nh);
        previous = out->owned.back().data();
        out->levels.push_back(GpuSubresourceData{previous, uint32_t(nw) * 4});
        w = nw;
        h = nh;
    }
}

} // namespace

// ---- Formats ----

GpuFormat Texture_GpuFormat(uint32_t format)
{
    switch (format) {
    case kTexBC1:
    case kTexBC1Alt: return GpuFormat::BC1;
    case kTexBC2:
    case kTexBC2Alt: return GpuFormat::BC2;
    case kTexBC3: return GpuFormat::BC3;
    case kTexRGBA8: return GpuFormat::R8G8B8A8;
    case kTexDepth: return GpuFormat::D24S8;
    case kTexR16F: return GpuFormat::R16F;
    case kTexR32F: return GpuFormat::R32F;
    case kTexRGBA4: return GpuFormat::B4G4R4A4;
    case kTexR8: return GpuFormat::R8;
    case kTexRG8: return GpuFormat::R8G8;
    case kTexRGBA16F: return GpuFormat::R16G16B16A16F;
    case kTexRGBA32F: return GpuFormat::R32G32B32A32F;
    case kTexBC7: return GpuFormat::BC7;
    default: return GpuFormat::Unknown;
    }
}

bool Texture_IsBlockFormat(uint32_t format) { return Gpu_FormatIsBlock(Texture_GpuFormat(format)); }

uint32_t Texture_BytesPerPixel(uint32_t format)
{
    const GpuFormat f = Texture_GpuFormat(format);
    if (f == GpuFormat::Unknown || Gpu_FormatIsBlock(f)) return f == GpuFormat::Unknown ? 1 : 0;
    return Gpu_FormatBytes(f);
}

size_t Texture_RowBytes(uint32_t format, int32_t width)
{
    if (Texture_IsBlockFormat(format)) return size_t((width + 3) / 4) * Gpu_FormatBytes(Texture_GpuFormat(format));
    return size_t(width) * Texture_BytesPerPixel(format);
}

size_t Texture_ImageBytes(uint32_t format, int32_t width, int32_t height)
{
    const size_t rows = Texture_IsBlockFormat(format) ? size_t((height + 3) / 4) : size_t(height);
    return Texture_RowBytes(format, width) * rows;
}

// ---- Creation ----

GRTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipCount, uint32_t createFlags, uint32_t format)
{
    auto* t = new GRTexture;
    Link(t);
    t->format = format;
    if ((createFlags & kTexCreateMipsAllowed) != 0) t->flags |= kTexMipsAllowed;
    if ((createFlags & kTexCreateKeep) != 0) t->flags |= kTexKeep;
    if (width <= 0 || height <= 0) return t;
    if ((createFlags & (kTexCreateTarget | kTexCreateDepth)) != 0) {
        if ((createFlags & kTexCreateTarget) == 0) t->flags |= kTexIsDepth;
        t->width = width;
        t->height = height;
        return t;
    }
    t->width = std::min(width, g_t.maxSize);
    t->height = std::min(height, g_t.maxSize);
    t->mipCount = mipCount;
    const size_t bytes = Texture_ImageBytes(format, width, height);
    t->pixelBlock = std::make_unique<uint8_t[]>(bytes);
    t->pixels = t->pixelBlock.get();
    return t;
}

GRTexture* GR_Texture_CreateFromPixels(const void* pixels, uint32_t byteCount, int32_t width, int32_t height,
                                       TextureInfo* info, uint32_t format, uint32_t createFlags)
{
    if (info != nullptr) {
        info->width = std::min(width, g_t.maxSize);
        info->height = std::min(height, g_t.maxSize);
        info->bitsPerPixel = int32_t(8 * Texture_BytesPerPixel(format));
        info->mipCount = 0;
        info->format = format;
        info->format2 = format;
        info->unused = -1;
    }
    GRTexture* t = GR_Texture_Create(width, height, 0, createFlags, format);
    if ((createFlags & kTexCreateRawCopy) != 0) {
        if (t->pixels != nullptr && pixels != nullptr)
            std::memcpy(t->pixels, pixels,
                        std::min<size_t>(byteCount, Texture_ImageBytes(format, t->width, t->height)));
    } else {
        Graphics::CopySurface(t, width, height, pixels, byteCount, format);
    }
    return t;
}

bool Texture_IsRawImage(const uint8_t* data, uint32_t length)
{
    return data != nullptr && length >= 16 && ReadU32(data) == Magic("RAW ");
}

TextureImageKind Texture_ImageKind(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length < 4) return TextureImageKind::Count;
    const uint32_t magic = ReadU32(data);
    if (magic == Magic("GIF8")) return TextureImageKind::GIF;
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return TextureImageKind::PNG;
    if (magic == Magic("fioq") || magic == Magic("2zoq")) return TextureImageKind::QOI;
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return TextureImageKind::JPEG;
    if (magic == Magic("DDS ")) return TextureImageKind::DDS;
    return TextureImageKind::Count;
}

void Texture_SetImageCodec(TextureImageKind kind, const TextureImageCodec& codec)
{
    if (kind != TextureImageKind::Count) g_t.codecs[size_t(kind)] = codec;
}

void Texture_SetGlobalScale(int32_t scale) { g_t.globalScale = scale; }
int32_t Texture_GetGlobalScale() { return g_t.globalScale; }

GRTexture* GR_Texture_CreateFromImage(const uint8_t* data, uint32_t length, TextureInfo* info, bool scale)
{
    TextureInfo local;
    if (info == nullptr) info = &local;
    GRTexture* t = nullptr;
    if (Texture_IsRawImage(data, length)) {
        const bool sixteen = ReadU32(data + 12) == 1;
        t = GR_Texture_Create(0, 0, 0, 0, sixteen ? kTexRGBA4 : kTexRGBA8);
        t->width = int32_t(ReadU32(data + 4));
        t->height = int32_t(ReadU32(data + 8));
    } else {
        const TextureImageKind kind = Texture_ImageKind(data, length);
        if (kind == TextureImageKind::Count) return nullptr;
        const TextureImageCodec& codec = g_t.codecs[size_t(kind)];
        if (kind == TextureImageKind::DDS) {
            t = GR_Texture_Create(1, 1, 0, kTexCreateTarget, kTexRGBA8);
            int32_t w = 0, h = 0, levels = 0;
            uint32_t format = 0;
            if (codec.readHeader != nullptr && codec.readHeader(data, length, &w, &h, &levels, &format)) {
                t->width = w;
                t->height = h;
                t->format = format == 0 ? kTexRGBA8 : format;
                if (levels > 1) {
                    t->flags |= kTexOwnMips;
                    t->mipCount = levels;
                }
            } else {
                Render_Log("an error occured\n");
            }
        } else {
            t = GR_Texture_Create(1, 1, 0, kTexCreateTarget, kTexRGBA8);
            if (!scale) t->flags |= kTexNoScale;
            int32_t w = 0, h = 0;
            if (codec.probe != nullptr && codec.probe(data, length, &w, &h)) {
                t->width = w;
                t->height = h;
                t->format = kTexRGBA8;
            } else {
                Render_Log("an error occured\n");
            }
        }
    }
    t->source = data;
    t->sourceLength = length;
    info->width = t->width;
    info->height = t->height;
    info->mipCount = (t->flags & kTexOwnMips) != 0 ? t->mipCount : 0;
    info->format = t->format;
    info->bitsPerPixel = t->format == kTexRGBA8 ? 32 : 16;
    return t;
}

bool Graphics::CopySurface(GRTexture* t, int32_t w, int32_t h, const void* pixels, uint32_t byteCount, uint32_t format)
{
    if (t == nullptr) return false;
    const int32_t W = t->width, H = t->height;
    if (W == 0 || H == 0 || w == 0 || h == 0) return true;
    if (format != t->format) {
        Render_Log("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const size_t b = Texture_BytesPerPixel(format);
    const int32_t n = std::min(H, h);
    if (pixels == nullptr || size_t(byteCount) < b * size_t(n) * size_t(w)) {
        Render_Log("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (t->pixels == nullptr || b == 0) return false;
    const auto* src = static_cast<const uint8_t*>(pixels);
    const size_t dstPitch = size_t(W) * b, srcPitch = size_t(w) * b;
    const size_t copy = b * size_t(std::min(W, w));
    for (int32_t i = 0; i < n; ++i) std::memcpy(t->pixels + size_t(i) * dstPitch, src + size_t(i) * srcPitch, copy);
    if (w < W)
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(t->pixels + size_t(i) * dstPitch + size_t(w) * b,
                        src + size_t(i) * srcPitch + size_t(w - 1) * b, b);
    if (h < H)
        std::memcpy(t->pixels + size_t(h) * dstPitch, src + size_t(h - 1) * srcPitch, b * size_t(std::min(W, w)));
    if (w < W && h < H)
        std::memcpy(t->pixels + size_t(h) * dstPitch + size_t(w) * b,
                    src + size_t(h - 1) * srcPitch + size_t(w - 1) * b, b);
    if ((t->flags & kTexResident) != 0 && GR_Texture_IsCurrent(t))
        GR_D3D_Device()->UpdateSubresource(t->d3d->texture, 0, nullptr, t->pixels, uint32_t(dstPitch));
    return true;
}

// ---- Device set-up ----

namespace {

bool RefuseOversized(const GRTexture* t, int32_t width, int32_t height)
{
    if (width <= kSetupLimit && height <= kSetupLimit) return false;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                  "maximum allowable dimension (%d)\n",
                  t->width, t->height, kSetupLimit);
    Render_ShowMessageBox(text);
    return true;
}

} // namespace

void SetupD3DTexture(GRTexture* t, int32_t mipMode, const void* given, int32_t givenWidth, int32_t givenHeight)
{
    GpuDevice* device = GR_D3D_Device();
    if (t == nullptr || device == nullptr) return;
    t->flags &= ~kTexHasMips;
    Decoded decoded;
    if (t->source == nullptr) {
        decoded.pixels = t->pixels;
        decoded.width = t->width;
        decoded.height = t->height;
    } else if (given != nullptr) {
        decoded.pixels = static_cast<const uint8_t*>(given);
        decoded.width = givenWidth;
        decoded.height = givenHeight;
    } else {
        // The size from the image's header is checked before anything is decoded.
        if (RefuseOversized(t, t->width, t->height)) return;
        DecodeSource(t, &decoded);
        if (decoded.pixels == nullptr) return;
    }
    const int32_t width = decoded.width, height = decoded.height;
    if (RefuseOversized(t, width, height)) return;
    if (width <= 0 || height <= 0) return;
    const bool isDepth = (t->flags & kTexIsDepth) != 0;
    const bool isTarget = decoded.pixels == nullptr && !isDepth;
    auto record = std::make_unique<TextureD3D>();
    GpuTextureDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.mips = 1;
    desc.format = Texture_GpuFormat(t->format);
    desc.bind = kGpuBindShaderResource;
    if (t->format == kTexRGBA8 && !isTarget) t->flags |= kTexCanMip;

    int32_t levels = 1;
    if (((t->flags & kTexCanMip) != 0 && mipMode == 1) || (mipMode == 2 && (t->flags & kTexMipsAllowed) != 0)) {
        levels = FullChain(width, height);
        if (t->mipCount > 0) levels = std::min(levels, t->mipCount + 1);
    }
    if ((t->flags & kTexOwnMips) != 0)
        levels = std::max(1, t->mipCount);
    else if ((t->flags & kTexCanMip) == 0)
        levels = 1; // only R8G8B8A8 chains are made here
    const int32_t multisample = GR_GetMultisampleLevel();
    const char* failedCall = nullptr;
    GpuResult hr = kGpuOk;

    if (isTarget) {
        desc.bind = kGpuBindShaderResource | kGpuBindRenderTarget;
        if (multisample >= 1 && device->MultisampleQualityLevels(desc.format, uint32_t(multisample)) > 0) {
            GpuTextureDesc ms = desc;
            ms.samples = uint32_t(multisample);
            ms.bind = kGpuBindRenderTarget;
            hr = device->CreateTexture2D(ms, nullptr, &record->multisampled);
            if (Gpu_Failed(hr)) failedCall = "GR_D3D_Device->CreateTexture2D";
            record->flags |= kTextureRecordMultisampled;
            t->samples = multisample;
        }
        if (failedCall == nullptr && Gpu_Failed(hr = device->CreateTexture2D(desc, nullptr, &record->texture)))
            failedCall = "GR_D3D_Device->CreateTexture2D";
        if (failedCall == nullptr) {
            const GpuId on = record->multisampled != 0 ? record->multisampled : record->texture;
            if (Gpu_Failed(hr = device->CreateRenderTargetView(on, &record->rtv)))
                failedCall = "GR_D3D_Device->CreateRenderTargetView";
        }
    } else if (isDepth) {
        desc.format = GpuFormat::D24S8;
        desc.bind = kGpuBindDepthStencil | kGpuBindShaderResource;
        if (multisample >= 1 && device->MultisampleQualityLevels(desc.format, uint32_t(multisample)) > 0) {
            desc.samples = uint32_t(multisample);
            record->flags |= kTextureRecordMultisampled;
            t->samples = multisample;
        }
        if (Gpu_Failed(hr = device->CreateTexture2D(desc, nullptr, &record->texture)))
            failedCall = "GR_D3D_Device->CreateTexture2D";
        else if (Gpu_Failed(hr = device->CreateDepthStencilView(record->texture, &record->dsv)))
            failedCall = "GR_D3D_Device->CreateDepthStencilView";
    } else {
        LevelData data;
        std::vector<std::vector<uint8_t>> expanded;
        if ((t->flags & kTexOwnMips) != 0)
            StoredLevels(decoded.pixels, t->format, width, height, levels, &data);
        else if (levels > 1)
            CpuChain(decoded.pixels, width, height, levels, &data);
        else
            data.levels.push_back(GpuSubresourceData{decoded.pixels, uint32_t(Texture_RowBytes(t->format, width))});
        levels = int32_t(data.levels.size());
        // Block formats the device cannot sample are expanded to R8G8B8A8 here.
        if (Gpu_FormatIsBlock(desc.format) && (device->FormatSupport(desc.format) & kGpuSupportTexture2D) == 0 &&
            BlockDecode_Supported(desc.format)) {
            int32_t w = width, h = height;
            for (GpuSubresourceData& level : data.levels) {
                const size_t bytes = Texture_ImageBytes(t->format, w, h);
                expanded.push_back(
                    BlockDecode_ToRGBA8(desc.format, static_cast<const uint8_t*>(level.data), bytes, w, h));
                level = GpuSubresourceData{expanded.back().data(), uint32_t(w) * 4};
                w = std::max(1, (w + 1) / 2);
                h = std::max(1, (h + 1) / 2);
            }
            desc.format = GpuFormat::R8G8B8A8;
        }
        desc.mips = uint32_t(levels);
        if (Gpu_Failed(hr = device->CreateTexture2D(desc, data.levels.data(), &record->texture)))
            failedCall = "GR_D3D_Device->CreateTexture2D";
        if (levels > 1) t->flags |= kTexHasMips;
    }
    record->desc = desc;
    record->generation = GR_D3D_DeviceGeneration();
    if (failedCall != nullptr) {
        D3D_ReportFailure(hr, failedCall, "VO_Ziriro/Files/Graphics_API/DirectX11/TexturesM", __LINE__);
        ReleaseRecordObjects(*record);
        t->flags &= ~kTexHasMips;
        return;
    }
    t->d3d = std::move(record);
    t->flags |= kTexResident;
    if (g_t.residencyHook != nullptr) g_t.residencyHook(t, true);
}

bool GR_Texture_IsCurrent(const GRTexture* t)
{
    return t != nullptr && t->d3d != nullptr && GR_D3D_Device() != nullptr &&
           t->d3d->generation == GR_D3D_DeviceGeneration();
}

void GR_Texture_Ensure(GRTexture* t, bool resolve, int32_t mode, const void* pixels, int32_t width, int32_t height)
{
    GpuDevice* device = GR_D3D_Device();
    if (t == nullptr || device == nullptr) return;
    bool rebuild = !GR_Texture_IsCurrent(t);
    if (!rebuild) {
        const uint32_t f = t->flags;
        const bool has = (f & kTexHasMips) != 0;
        // A texture with stored levels always carries them: no mode asks it to drop them.
        if (mode == 0) rebuild = has && (f & kTexOwnMips) == 0;
        if (mode == 1) rebuild = !has && (f & kTexCanMip) != 0;
        if (mode == 2)
            rebuild = ((f & kTexMipsAllowed) != 0 && !has && (f & kTexCanMip) != 0) ||
                      (has && (f & kTexMipsAllowed) == 0 && (f & kTexOwnMips) == 0);
    }
    if (rebuild) {
        GR_Texture_ReleaseD3D(t);
        SetupD3DTexture(t, mode, pixels, width, height);
    }
    TextureD3D* r = t->d3d.get();
    if (resolve && r != nullptr && (r->flags & kTextureRecordMultisampled) != 0 &&
        (r->flags & kTextureRecordUnresolved) != 0) {
        device->ResolveSubresource(r->texture, r->multisampled);
        r->flags &= ~kTextureRecordUnresolved;
    }
}

void GR_Texture_Prefetch(GRTexture* t)
{
    GR_Texture_Ensure(t, true, int32_t(RenderStateManager::GetSamplerState(0, kTextureMipEnableState)));
}

void GR_Texture_Upload(GRTexture* t, const void* pixels, int32_t width, int32_t height)
{
    if (t == nullptr || pixels == nullptr) return;
    GR_Texture_Ensure(t, true, int32_t(RenderStateManager::GetSamplerState(0, kTextureMipEnableState)), pixels, width,
                      height);
}

void GR_Texture_ReleaseD3D(GRTexture* t)
{
    if (t == nullptr || t->d3d == nullptr) return;
    if ((t->flags & kTexResident) != 0) {
        t->flags &= ~kTexResident;
        DebugFlushed(t);
    }
    ReleaseRecordObjects(*t->d3d);
    t->d3d.reset();
}

void GR_Texture_Flush(GRTexture* t)
{
    if (t == nullptr) return;
    VertexBuilder_ForgetTexture(t);
    GR_TargetStack_ForgetTexture(t);
    GR_Texture_ReleaseD3D(t);
}

void GR_Texture_UpdateRegion(GRTexture* t, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (t == nullptr || t->pixels == nullptr || (t->flags & kTexResident) == 0 || !GR_Texture_IsCurrent(t)) return;
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + width, t->width), bottom = std::min(y + height, t->height);
    if (right <= left || bottom <= top) return;
    const size_t b = Texture_BytesPerPixel(t->format), pitch = size_t(t->width) * b;
    const GpuRect rect{left, top, right, bottom};
    GR_D3D_Device()->UpdateSubresource(t->d3d->texture, 0, &rect, t->pixels + size_t(top) * pitch + size_t(left) * b,
                                       uint32_t(pitch));
}

void GR_Texture_Free(GRTexture* t)
{
    if (t == nullptr) return;
    VertexBuilder_ForgetTexture(t);
    RenderStateManager::ForgetTexture(t);
    if (t != g_t.frameTarget && GR_TargetStack_IsColourTarget(t)) {
        Code_RaiseError("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return;
    }
    GR_TargetStack_ForgetTexture(t);
    GR_TextureStages_Forget(t);
    GR_Texture_ReleaseD3D(t);
    // The encoded source belongs to whoever handed it over (game data, the
    // built-in images or a loader that frees it after the texture).
    t->pixelBlock.reset();
    t->pixels = nullptr;
    if (t == g_t.white) g_t.white = nullptr;
    if (t == g_t.frameTarget) g_t.frameTarget = nullptr;
    if (t == g_t.frameDepth) g_t.frameDepth = nullptr;
    Unlink(t);
    delete t;
}

// ---- Limits and formats ----

void GR_UpdateMaxTextureSize()
{
    const uint32_t level = GR_D3D_FeatureLevel();
    if (level >= kGpuLevel11_0)
        g_t.maxSize = 16384;
    else if (level >= kGpuLevel10_0)
        g_t.maxSize = 8192;
    else if (level == kGpuLevel9_3)
        g_t.maxSize = 4096;
    else
        g_t.maxSize = 2048;
}

int32_t GR_MaxTextureSize() { return g_t.maxSize; }

bool GR_IsFormatSupported(uint32_t format)
{
    if (GpuDevice* device = GR_D3D_Device()) {
        const GpuFormat f = Texture_GpuFormat(format);
        if (f == GpuFormat::Unknown) return false;
        const uint32_t wanted =
            kGpuSupportTexture2D | kGpuSupportShaderSample | kGpuSupportRenderTarget | kGpuSupportBlendable;
        return (device->FormatSupport(f) & wanted) == wanted;
    }
    return format == kTexRGBA8 || (format >= kTexR16F && format <= kTexRGBA32F && format != kTexRGBA4);
}

void GR_Textures_FlushAll(bool force)
{
    for (GRTexture* t = g_t.first; t != nullptr; t = t->next)
        if (force || (t->flags & kTexKeep) == 0) GR_Texture_Flush(t);
}

GRTexture* GR_Texture_First() { return g_t.first; }

// ---- Built-in textures ----

void GR_WhiteTexture_Create()
{
    g_t.white = GR_Texture_Create(16, 16, 1, 0, kTexRGBA8);
    std::vector<uint8_t> white(1024, 0xFF);
    Graphics::CopySurface(g_t.white, 16, 16, white.data(), 1024, kTexRGBA8);
}

GRTexture* GR_WhiteTexture() { return g_t.white; }

void GR_FrameTarget_Create()
{
    const int32_t width = std::max(1, GR_D3D_SwapChainWidth()), height = std::max(1, GR_D3D_SwapChainHeight());
    g_t.frameTarget =
        GR_Texture_Create(width, height, 0, kTexCreateTarget | kTexCreateDepth | kTexCreateKeep, kTexRGBA8);
    GR_Texture_Ensure(g_t.frameTarget, true, -1);
    g_t.frameDepth = GR_Texture_Create(width, height, 0, kTexCreateDepth | kTexCreateKeep, kTexRGBA8);
    GR_Texture_Ensure(g_t.frameDepth, true, -1);
}

void GR_FrameTarget_Recreate()
{
    GR_Texture_Free(g_t.frameTarget);
    GR_Texture_Free(g_t.frameDepth);
    GR_FrameTarget_Create();
}

GRTexture* GR_FrameTarget() { return g_t.frameTarget; }
GRTexture* GR_FrameDepth() { return g_t.frameDepth; }

void GR_Textures_FreeDefaults()
{
    GR_Texture_Free(g_t.white);
    GR_Texture_Free(g_t.frameTarget);
    GR_Texture_Free(g_t.frameDepth);
}

void GR_Textures_RecreateDefaults()
{
    GR_Textures_FreeDefaults();
    GR_WhiteTexture_Create();
    GR_FrameTarget_Create();
}

void Texture_SetDebugLevel(int32_t level) { g_t.debugLevel = level; }

void Texture_SetResidencyHook(TextureResidencyHook hook) { g_t.residencyHook = hook; }
