// GPU textures: every image the renderer samples or draws into. A texture is
// cheap to make and holds a CPU copy of its pixels or the encoded image it came
// from; its device objects are made on first use (GR_Texture_Ensure), remade
// when the device generation or the wanted mip chain changes, and dropped by a
// flush. Also the white texture, the frame target and the maximum texture size.
// Invariants: main thread only; a texture is resident exactly while flag 0x80
// is set; device ids in a record are only released on the device generation
// that made them; every live texture is on the global list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu.h"

// Format codes.
inline constexpr uint32_t kTexBC1 = 1, kTexBC1Alt = 2, kTexBC2 = 3, kTexBC2Alt = 4, kTexBC3 = 5, kTexRGBA8 = 6,
                          kTexDepthAlt = 7, kTexDepth = 8, kTexR16F = 9, kTexR32F = 10, kTexRGBA4 = 11, kTexR8 = 12,
                          kTexRG8 = 13, kTexRGBA16F = 14, kTexRGBA32F = 15, kTexBC7 = 16;

// Texture flags.
inline constexpr uint32_t kTexNoScale = 0x2, kTexMipsAllowed = 0x10, kTexHasMips = 0x20, kTexCanMip = 0x40,
                          kTexResident = 0x80, kTexKeep = 0x100, kTexIsDepth = 0x200, kTexOwnMips = 0x400,
                          kTexClearOnBind = 0x800;

// Creation flags of GR_Texture_Create and GR_Texture_CreateFromPixels.
inline constexpr uint32_t kTexCreateTarget = 0x2, kTexCreateDepth = 0x4, kTexCreateMipsAllowed = 0x20,
                          kTexCreateKeep = 0x40, kTexCreateRawCopy = 0x80;

// The device objects of a texture.
struct TextureD3D {
    GpuTextureDesc desc;
    GpuId texture = 0;
    GpuId multisampled = 0; // the render texture when multisampled
    GpuId rtv = 0, dsv = 0;
    uint32_t generation = 0;
    uint32_t flags = 0; // bit 0: unresolved drawing; bit 1: multisampled
};

struct GRTexture {
    uint32_t format = kTexRGBA8;
    int32_t width = 0, height = 0;
    int32_t mipCount = 0; // requested levels, 0 for the full chain
    int32_t textureIndex = -1;
    int32_t samples = 1;
    uint32_t flags = 0;
    std::unique_ptr<TextureD3D> d3d;
    std::unique_ptr<uint8_t[]> pixelBlock;
    uint8_t* pixels = nullptr; // rows of width x bytes per pixel
    const uint8_t* source = nullptr;
    uint32_t sourceLength = 0;
    GRTexture* next = nullptr;
    // Kept for the texture table.
    int32_t tableInts[4] = {-1, -1, -1, -1};
    float tableFloats[3] = {-1.0f, -1.0f, -1.0f};
    uint8_t tableByte = 1;

    // A new block of w x h 32-bit pixels (bytes as the texture stores them)
    // read back from the GPU texture, zero outside it; empty when the texture
    // cannot be read or its pixels are not 32-bit.
    std::vector<uint8_t> ReadRegion(int32_t x, int32_t y, int32_t w, int32_t h);
};

struct TextureInfo {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;
    int32_t mipCount = 0;
    uint32_t format = 0;
    uint32_t format2 = 0;
    int32_t unused = 0;
};

// The device format of a code (Unknown for codes without one) and its bytes per pixel.
GpuFormat Texture_GpuFormat(uint32_t format);
uint32_t Texture_BytesPerPixel(uint32_t format);
bool Texture_IsBlockFormat(uint32_t format);
// Bytes of one row of pixel data (a row of 4 x 4 blocks for block formats) and
// of the whole image.
size_t Texture_RowBytes(uint32_t format, int32_t width);
size_t Texture_ImageBytes(uint32_t format, int32_t width, int32_t height);

GRTexture* GR_Texture_Create(int32_t width, int32_t height, int32_t mipCount, uint32_t createFlags, uint32_t format);
GRTexture* GR_Texture_CreateFromPixels(const void* pixels, uint32_t byteCount, int32_t width, int32_t height,
                                       TextureInfo* info, uint32_t format, uint32_t createFlags);
GRTexture* GR_Texture_CreateFromImage(const uint8_t* data, uint32_t length, TextureInfo* info, bool scale);
namespace Graphics {
bool CopySurface(GRTexture* texture, int32_t width, int32_t height, const void* pixels, uint32_t byteCount,
                 uint32_t format);
}
void SetupD3DTexture(GRTexture* texture, int32_t mipMode, const void* pixels, int32_t width, int32_t height);
void GR_Texture_Ensure(GRTexture* texture, bool resolve, int32_t mipMode, const void* pixels = nullptr,
                       int32_t width = 0, int32_t height = 0);
void GR_Texture_Prefetch(GRTexture* texture);
void GR_Texture_Upload(GRTexture* texture, const void* pixels, int32_t width, int32_t height);
void GR_Texture_ReleaseD3D(GRTexture* texture);
void GR_Texture_Flush(GRTexture* texture);
void GR_Texture_Free(GRTexture* texture);
// Sends a rectangle of the CPU pixels to the device texture when it has one (clipped to the texture).
void GR_Texture_UpdateRegion(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// True while the texture has device objects of the current device.
bool GR_Texture_IsCurrent(const GRTexture* texture);

void GR_UpdateMaxTextureSize();
int32_t GR_MaxTextureSize();
bool GR_IsFormatSupported(uint32_t format);
// Every device-side texture is flushed; without force those flagged 0x100 stay.
void GR_Textures_FlushAll(bool force);
// The live textures, newest first.
GRTexture* GR_Texture_First();

void GR_WhiteTexture_Create();
GRTexture* GR_WhiteTexture();
void GR_FrameTarget_Create();
void GR_FrameTarget_Recreate();
GRTexture* GR_FrameTarget();
// The frame target's depth-stencil texture, made and freed with it.
GRTexture* GR_FrameDepth();
void GR_Textures_FreeDefaults();
void GR_Textures_RecreateDefaults();

// The texture-debug level: above 0 residency changes are written to the console.
void Texture_SetDebugLevel(int32_t level);
// Told whenever a texture's device texture is set up (true) or dropped (false);
// the texture code installs it for its debug messages and group status.
using TextureResidencyHook = void (*)(GRTexture* texture, bool setUp);
void Texture_SetResidencyHook(TextureResidencyHook hook);

// ---- Encoded images ----
// What the image code (sprites, textures and fonts) offers for one kind of
// encoded image: its size and its decoded R8G8B8A8 pixels. Kinds without a
// codec cannot be read: their textures stay 1 x 1.
enum class TextureImageKind : uint8_t { GIF, PNG, QOI, JPEG, DDS, Count };
struct TextureImageCodec {
    bool (*probe)(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height) = nullptr;
    // Pixels or null; DDS gives its stored levels one after another.
    uint8_t* (*decode)(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height,
                       bool applyScale) = nullptr;
    void (*release)(uint8_t* pixels) = nullptr;
    // DDS only: levels and format code from the header.
    bool (*readHeader)(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height, int32_t* levels,
                       uint32_t* format) = nullptr;
};
void Texture_SetImageCodec(TextureImageKind kind, const TextureImageCodec& codec);
// The global texture scale (a power of two, 1 by default): decoders told to
// apply it halve an image once per factor of two.
void Texture_SetGlobalScale(int32_t scale);
int32_t Texture_GetGlobalScale();
// The kind of an encoded image from its first bytes; Count for RAW and for data
// that is no image (see Texture_IsRawImage).
TextureImageKind Texture_ImageKind(const uint8_t* data, uint32_t length);
bool Texture_IsRawImage(const uint8_t* data, uint32_t length);
