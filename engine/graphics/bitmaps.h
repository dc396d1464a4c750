// CPU-side images: TBitmap, a device-independent bitmap in one image block (a
// 52-byte header and the pixel rows) in one of seven pixel formats, the loader
// that hands out TBitmap frames of a loaded image, and CBitmap32, a plain
// 0xAARRGGBB pixel array with the operations sprites need.
//
// Invariants: an invalid CBitmap32 has width and height 0 and no pixels, and
// every operation on it does nothing or gives null; a TBitmap's change count
// rises with every setter, FreePixels and CopyFrom.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The header of an image block; the pixels follow at `pixelOffset`.
struct ImageBlockHeader {
    uint8_t reserved[8];
    uint32_t pixelOffset; // 52
    uint32_t headerSize;  // 40
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint32_t compression;
    uint8_t unused[20];
};
static_assert(sizeof(ImageBlockHeader) == 52, "image block header is 52 bytes");
inline constexpr uint32_t kImageBlockHeaderSize = 52;

// Pixel formats of a TBitmap.
enum TBitmapFormat : int32_t {
    BITMAP_1BIT = 1,
    BITMAP_4BIT = 2,
    BITMAP_8BIT = 3,
    BITMAP_15BIT = 4,
    BITMAP_16BIT = 5,
    BITMAP_24BIT = 6,
    BITMAP_32BIT = 7
};
// The format of a block's bit count (any unknown count is 32-bit).
int32_t TBitmap_FormatOfBits(int32_t bits);
int32_t TBitmap_Stride(int32_t format, int32_t width);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int32_t w) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t h) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // The start of `row` and the stride; returns the pixel base (allocating a
    // zeroed block when there is none).
    virtual uint8_t* GetPixels(int32_t row, uint8_t** rowPointer, int32_t* stride) = 0;
    virtual void ReleasePixels() = 0;
    virtual void CopyFrom(IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual void* GetData() = 0;
    // Takes ownership of a block (allocated with new uint8_t[]).
    virtual void Attach(uint8_t* block, int32_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int32_t w) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t h) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* GetPixels(int32_t row, uint8_t** rowPointer, int32_t* stride) override;
    void ReleasePixels() override {}
    void CopyFrom(IBitmap* other) override;
    void FreePixels() override;
    void* GetData() override { return m_data; }
    void Attach(uint8_t* block, int32_t size) override;

    int32_t GetStride() const { return m_stride; }
    int32_t ChangeCount() const { return m_changeCount; }
    const uint8_t* Block() const { return m_block; }
    int32_t BlockSize() const { return m_blockSize; }

private:
    void Restride() { m_stride = TBitmap_Stride(m_format, m_width); }

    uint8_t* m_block = nullptr;
    void* m_data = nullptr;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = BITMAP_32BIT;
    int32_t m_width = 0, m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changeCount = -1;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    // True: every frame is an image of its own; false: the caller cuts the
    // single image into a horizontal strip.
    virtual bool IsMultiFrame() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    // A new bitmap owned by the caller, or null.
    virtual std::unique_ptr<TBitmap> CreateBitmap(int32_t frame) const = 0;
};

// One 32-bit image (bytes blue, green, red, alpha per pixel, rows top to bottom).
class BitmapLoader final : public IBitmapLoader {
public:
    BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool IsMultiFrame() const override { return false; }
    int32_t GetFrameCount() const override { return m_frameCount; }
    std::unique_ptr<TBitmap> CreateBitmap(int32_t frame) const override;

private:
    uint8_t* m_block = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_frameCount = 0;
};

// Pixels 0xAARRGGBB (blue in the low byte), rows top to bottom.
class CBitmap32 {
public:
    // Invalid and empty.
    CBitmap32() = default;
    // Filled with an opaque script colour (BGR); sizes below 1 become 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    // From a 24- or 32-bit bitmap made opaque, or with alpha kept (32-bit only).
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth);
    CBitmap32(const CBitmap32& other);
    CBitmap32& operator=(const CBitmap32&) = delete;
    // The rectangle's rows; invalid unless the rectangle lies inside a valid source.
    CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual ~CBitmap32();

    // Inclusive bounds of the pixels with non-zero alpha (left, top, right, bottom); all 0 when none.
    void GetOpaqueBounds(float out[4]) const;
    std::unique_ptr<TBitmap> ToTBitmap() const;
    // Alpha becomes min(alpha, (r + g + b) / 3 of the mask) over the shared area.
    void ApplyAlphaMask(const CBitmap32* mask);
    void Resize(int32_t w, int32_t h);
    const uint32_t* GetPixelBlock(int32_t* byteSize) const
    {
        *byteSize = int32_t(pixels.size() * 4);
        return pixels.data();
    }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // Pixels past the bitmap read as clear.
    uint32_t Alpha(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height || size_t(y) * size_t(width) + size_t(x) >= pixels.size())
            return 0;
        return pixels[size_t(y) * size_t(width) + size_t(x)] >> 24;
    }

    bool valid = false;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

private:
    void FromBitmap(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    void Invalidate();
};
