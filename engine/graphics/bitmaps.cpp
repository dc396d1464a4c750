#include "graphics/bitmaps.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

int32_t TBitmap_FormatOfBits(int32_t bits)
{
    switch (bits) {
    case 1: return BITMAP_1BIT;
    case 4: return BITMAP_4BIT;
    case 8: return BITMAP_8BIT;
    case 15: return BITMAP_15BIT;
    case 16: return BITMAP_16BIT;
    case 24: return BITMAP_24BIT;
    default: return BITMAP_32BIT;
    }
}

int32_t TBitmap_Stride(int32_t format, int32_t width)
{
    switch (format) {
    case BITMAP_1BIT: return width / 8;
    case BITMAP_4BIT: return width / 2;
    case BITMAP_8BIT: return width;
    case BITMAP_15BIT:
    case BITMAP_16BIT: return width * 2;
    case BITMAP_24BIT: return width * 3;
    default: return width * 4;
    }
}

// ---- TBitmap

TBitmap::~TBitmap() { delete[] m_block; }

void TBitmap::SetWidth(int32_t w)
{
    m_width = w;
    ++m_changeCount;
    Restride();
}

void TBitmap::SetHeight(int32_t h)
{
    m_height = h;
    ++m_changeCount;
    Restride();
}

void TBitmap::SetFormat(int32_t format)
{
    m_format = format;
    ++m_changeCount;
    Restride();
}

uint8_t* TBitmap::GetPixels(int32_t row, uint8_t** rowPointer, int32_t* stride)
{
    if (m_block == nullptr) {
        const int64_t bytes =
            int64_t(kImageBlockHeaderSize) + int64_t(std::max(m_stride, 0)) * int64_t(std::max(m_height, 0));
        m_block = new uint8_t[size_t(bytes)]();
        m_blockSize = int32_t(bytes);
        const uint32_t offset = kImageBlockHeaderSize;
        std::memcpy(m_block + offsetof(ImageBlockHeader, pixelOffset), &offset, 4);
        m_pixels = m_block + kImageBlockHeaderSize;
    }
    if (stride != nullptr) *stride = m_stride;
    if (rowPointer != nullptr) *rowPointer = m_pixels + int64_t(row) * int64_t(m_stride);
    return m_pixels;
}

void TBitmap::CopyFrom(IBitmap* other)
{
    FreePixels();
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    auto* source = dynamic_cast<TBitmap*>(other);
    if (source == nullptr || source->m_block == nullptr) {
        ++m_changeCount;
        return;
    }
    m_block = new uint8_t[size_t(source->m_blockSize)];
    std::memcpy(m_block, source->m_block, size_t(source->m_blockSize));
    m_blockSize = source->m_blockSize;
    ImageBlockHeader h;
    std::memcpy(&h, m_block, sizeof h);
    m_pixels = m_block + h.pixelOffset;
    m_width = h.width, m_height = h.height;
    m_format = TBitmap_FormatOfBits(h.bitsPerPixel);
    Restride();
    ++m_changeCount;
}

void TBitmap::FreePixels()
{
    delete[] m_block;
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
    ++m_changeCount;
}

void TBitmap::Attach(uint8_t* block, int32_t size)
{
    delete[] m_block;
    m_block = block;
    m_blockSize = size;
    ImageBlockHeader h;
    std::memcpy(&h, block, sizeof h);
    m_pixels = block + h.pixelOffset;
    m_width = h.width, m_height = h.height;
    m_format = BITMAP_32BIT;
    m_stride = m_width * 4;
}

// ---- BitmapLoader

namespace {

uint8_t* NewImageBlock(const uint8_t* pixels, int32_t width, int32_t height, int32_t* size)
{
    const size_t pixelBytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4;
    auto* block = new uint8_t[kImageBlockHeaderSize + pixelBytes]();
    ImageBlockHeader h{};
    h.pixelOffset = kImageBlockHeaderSize;
    h.headerSize = 40;
    h.width = width, h.height = height;
    h.planes = 1;
    h.bitsPerPixel = 32;
    h.compression = 0;
    std::memcpy(block, &h, sizeof h);
    if (pixels != nullptr && pixelBytes != 0) std::memcpy(block + kImageBlockHeaderSize, pixels, pixelBytes);
    *size = int32_t(kImageBlockHeaderSize + pixelBytes);
    return block;
}

} // namespace

BitmapLoader::BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height)
{
    m_block = NewImageBlock(pixels, width, height, &m_blockSize);
    m_frameCount = 1;
}

BitmapLoader::~BitmapLoader() { delete[] m_block; }

std::unique_ptr<TBitmap> BitmapLoader::CreateBitmap(int32_t frame) const
{
    if (frame < 0 || frame >= m_frameCount || m_block == nullptr) return nullptr;
    auto* copy = new uint8_t[size_t(m_blockSize)];
    std::memcpy(copy, m_block, size_t(m_blockSize));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Attach(copy, m_blockSize);
    return bitmap;
}

// ---- CBitmap32

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour)
{
    valid = true;
    width = std::max(w, 1);
    height = std::max(h, 1);
    const uint32_t argb = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    pixels.assign(size_t(width) * size_t(height), argb);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    FromBitmap(bitmap, removeBackground, smooth, keepAlpha);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth)
{
    FromBitmap(bitmap, removeBackground, smooth, true);
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    if (!other.valid) return;
    valid = true;
    width = other.width, height = other.height;
    pixels = other.pixels;
}

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!source.valid || x < 0 || y < 0 || w < 0 || h < 0 || int64_t(x) + w > source.width ||
        int64_t(y) + h > source.height)
        return;
    valid = true;
    width = w, height = h;
    pixels.resize(size_t(w) * size_t(h));
    for (int32_t row = 0; row < h; ++row)
        std::copy_n(&source.pixels[size_t(y + row) * size_t(source.width) + size_t(x)], size_t(w),
                    &pixels[size_t(row) * size_t(w)]);
}

CBitmap32::~CBitmap32() { Invalidate(); }

void CBitmap32::Invalidate()
{
    valid = false;
    width = height = 0;
    pixels.clear();
    pixels.shrink_to_fit();
}

void CBitmap32::FromBitmap(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    if (bitmap == nullptr) return;
    const int32_t format = bitmap->GetFormat();
    if (keepAlpha ? format != BITMAP_32BIT : format != BITMAP_24BIT && format != BITMAP_32BIT) return;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (w < 0 || h < 0) return;
    valid = true;
    width = w, height = h;
    pixels.assign(size_t(w) * size_t(h), 0);
    const int32_t bytesPerPixel = format == BITMAP_24BIT ? 3 : 4;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = nullptr;
        int32_t stride = 0;
        bitmap->GetPixels(y, &row, &stride);
        uint32_t* out = &pixels[size_t(y) * size_t(w)];
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + size_t(x) * size_t(bytesPerPixel);
            const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            out[x] = keepAlpha ? uint32_t(p[3]) << 24 | rgb : 0xFF000000u | rgb;
        }
        bitmap->ReleasePixels();
    }
    if (!removeBackground || pixels.empty()) return;

    // The key is the first pixel of the last row.
    const uint32_t key = pixels[size_t(h - 1) * size_t(w)] & 0xFFFFFF;
    for (uint32_t& p : pixels)
        if ((p & 0xFFFFFF) == key) p &= 0xFFFFFF;
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return pixels[size_t(y) * size_t(w) + size_t(x)]; };
    // Clear pixels take an opaque neighbour's colour, so filtering at the
    // edges does not pull in the key.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = at(x, y);
            if ((p >> 24) != 0) continue;
            const uint32_t* from = nullptr;
            if (x > 0 && (at(x - 1, y) >> 24) != 0)
                from = &at(x - 1, y);
            else if (x + 1 < w && (at(x + 1, y) >> 24) != 0)
                from = &at(x + 1, y);
            else if (y > 0 && (at(x, y - 1) >> 24) != 0)
                from = &at(x, y - 1);
            else if (y + 1 < h && (at(x, y + 1) >> 24) != 0)
                from = &at(x, y + 1);
            if (from != nullptr) p = *from & 0xFFFFFF;
        }
    if (!smooth) return;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if ((at(x, y) >> 24) != 0) continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& n = at(nx, ny);
                    if ((n >> 24) >= 0x20) n -= 0x20000000u;
                }
        }
}

void CBitmap32::GetOpaqueBounds(float out[4]) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!valid) return;
    int32_t minX = width, minY = height, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if ((pixels[size_t(y) * size_t(width) + size_t(x)] >> 24) == 0) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (maxX < 0) return;
    out[0] = float(minX), out[1] = float(minY), out[2] = float(maxX), out[3] = float(maxY);
}

std::unique_ptr<TBitmap> CBitmap32::ToTBitmap() const
{
    if (!valid) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    int32_t size = 0;
    uint8_t* block = NewImageBlock(nullptr, width, height, &size);
    uint8_t* out = block + kImageBlockHeaderSize;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        out[i * 4 + 0] = uint8_t(p), out[i * 4 + 1] = uint8_t(p >> 8);
        out[i * 4 + 2] = uint8_t(p >> 16), out[i * 4 + 3] = uint8_t(p >> 24);
    }
    bitmap->Attach(block, size);
    return bitmap;
}

void CBitmap32::ApplyAlphaMask(const CBitmap32* mask)
{
    if (!valid || mask == nullptr || !mask->valid) return;
    const int32_t w = std::min(width, mask->width), h = std::min(height, mask->height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t m = mask->pixels[size_t(y) * size_t(mask->width) + size_t(x)];
            const uint32_t grey = (((m >> 16) & 0xFF) + ((m >> 8) & 0xFF) + (m & 0xFF)) / 3;
            uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
            p = (p & 0xFFFFFF) | std::min(p >> 24, grey) << 24;
        }
}

void CBitmap32::Resize(int32_t w, int32_t h)
{
    if (!valid || (w == width && h == height) || w < 1 || h < 1) return;
    std::vector<uint32_t> resized(size_t(w) * size_t(h));
    for (int32_t j = 0; j < h; ++j) {
        const int32_t sy = int32_t(int64_t(j) * height / h);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t sx = int32_t(int64_t(i) * width / w);
            resized[size_t(j) * size_t(w) + size_t(i)] = pixels[size_t(sy) * size_t(width) + size_t(sx)];
        }
    }
    pixels = std::move(resized);
    width = w, height = h;
}
