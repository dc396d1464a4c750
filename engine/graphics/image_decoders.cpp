// The image decoders (see image_decoders.h). libpng and libjpeg report errors
// by long jumps: the frames they jump through hold nothing with a destructor,
// and every block they may leave behind is a plain malloc'd pointer freed on
// the failure path.
#include "graphics/image_decoders.h"

#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "render/gpu_device.h"
#include "render/textures.h"
#include "script/jobs.h"

namespace {

// The largest image decoded: a 16384 x 16384 page.
constexpr int64_t kMaxSide = 16384;
// The most pixels one byte of encoded data can stand for: a QOI long run gives
// 8224 pixels for two bytes; a GIF code of at least 3 bits gives at most 4096.
constexpr size_t kQoiMostPixelsPerByte = 4112;
constexpr size_t kGifMostPixelsPerByte = 4096 * 8 / 3 + 1;

// Whether width x height lies within the decodable size and could come from
// `bytes` of data at `perByte` pixels a byte at best.
bool SizeFits(int64_t width, int64_t height, size_t bytes, size_t perByte)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    return size_t(width) * size_t(height) <= bytes * perByte;
}

uint32_t ImageLoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ImageLoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t kQoiPlain = 0x716F6966, kQoiBzip2 = 0x716F7A32;

uint8_t* AllocPixels(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    return static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), 4));
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size, at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->size - src->at) png_error(png, "read past the end");
    std::memcpy(out, src->data + src->at, count);
    src->at += count;
}

void PngWarning(png_structp, png_const_charp) {}
// Errors return to the failure path quietly; the decoder writes its own text.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Reads the header and sets the transformations; with pixels non-null reads
// the whole image into a new block there. False on any libpng error.
bool ReadPng(png_structp png, png_infop info, PngSource* src, int32_t* width, int32_t* height, uint8_t** pixels,
             png_bytep* volatile* rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, ReadFromMemory);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png); // palettes, low-bit greys and transparency entries
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = int32_t(w);
    *height = int32_t(h);
    if (pixels == nullptr) return true;
    if (png_get_rowbytes(png, info) != size_t(w) * 4) return false;
    *pixels = AllocPixels(w, h);
    *rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (*pixels == nullptr || *rows == nullptr) return false;
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = *pixels + size_t(y) * w * 4;
    png_read_image(png, *rows);
    png_read_end(png, nullptr);
    return true;
}

bool DecodePng(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, uint8_t** pixels)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        Render_Log("Not a PNG\n");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngSource src{data, size_t(size), 8};
    png_bytep* volatile rows = nullptr;
    uint8_t* block = nullptr;
    int32_t w = -1, h = -1;
    bool ok = info != nullptr && ReadPng(png, info, &src, &w, &h, pixels != nullptr ? &block : nullptr, &rows);
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    std::free(rows);
    if (!ok) {
        std::free(block);
        Render_Log("ReadPNG :: a PNG error occured\n");
        return false;
    }
    *width = w;
    *height = h;
    if (pixels != nullptr) *pixels = block;
    return true;
}

// ---- GIF ----

struct GifSource {
    const uint8_t* data;
    size_t size, at;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* src = static_cast<GifSource*>(gif->UserData);
    if (count < 0 || size_t(count) > src->size - src->at) return 0;
    std::memcpy(out, src->data + src->at, size_t(count));
    src->at += size_t(count);
    return count;
}

GifFileType* OpenGif(const uint8_t* data, int32_t size, GifSource* src)
{
    if (data == nullptr || size <= 0) return nullptr;
    *src = GifSource{data, size_t(size), 0};
    int error = 0;
    return DGifOpen(src, ReadGifBytes, &error);
}

// Transparent pixels take the truncated average colour of their opaque
// neighbours (3 x 3, clipped); alpha stays 0.
void BleedTransparent(uint8_t* px, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (p[3] != 0) continue;
            int32_t sum[3] = {}, n = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const uint8_t* q = px + (size_t(ny) * size_t(w) + size_t(nx)) * 4;
                    if (q[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q[c];
                    ++n;
                }
            if (n > 0)
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / n);
        }
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// Reads the header (again while it holds tables only); with pixels non-null
// decompresses into a new block. Nothing here has a destructor: the library
// jumps back into this frame.
bool ReadJpeg(jpeg_decompress_struct* info, JpegError* err, const uint8_t* data, int32_t size, int32_t* width,
              int32_t* height, uint8_t* volatile* pixels, uint8_t* volatile* row)
{
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    int state;
    while ((state = jpeg_read_header(info, TRUE)) == JPEG_HEADER_TABLES_ONLY) {}
    if (state != JPEG_HEADER_OK) return false;
    if (pixels == nullptr) {
        jpeg_calc_output_dimensions(info);
        *width = int32_t(info->output_width);
        *height = int32_t(info->output_height);
        return true;
    }
    jpeg_start_decompress(info);
    const int32_t w = int32_t(info->output_width), h = int32_t(info->output_height);
    const int comps = info->output_components;
    if (comps != 1 && comps != 3 && comps != 4) return false;
    *pixels = AllocPixels(w, h);
    *row = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(comps)));
    if (*pixels == nullptr || *row == nullptr) return false;
    while (info->output_scanline < info->output_height) {
        const size_t y = info->output_scanline;
        JSAMPROW rows[1] = {*row};
        if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
        uint8_t* out = *pixels + y * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* in = *row + size_t(x) * size_t(comps);
            uint8_t* p = out + size_t(x) * 4;
            if (comps == 1)
                p[0] = p[1] = p[2] = in[0], p[3] = 255;
            else if (comps == 3)
                p[0] = in[0], p[1] = in[1], p[2] = in[2], p[3] = 255;
            else
                std::memcpy(p, in, 4);
        }
    }
    jpeg_finish_decompress(info);
    *width = w;
    *height = h;
    return true;
}

bool DecodeJpeg(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, uint8_t** pixels)
{
    if (data == nullptr || size <= 0) return false;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.output_message = JpegQuiet;
    uint8_t* volatile block = nullptr;
    uint8_t* volatile row = nullptr;
    int32_t w = 0, h = 0;
    const bool ok = ReadJpeg(&info, &err, data, size, &w, &h, pixels != nullptr ? &block : nullptr, &row);
    jpeg_destroy_decompress(&info);
    std::free(row);
    if (!ok) {
        std::free(block);
        return false;
    }
    *width = w;
    *height = h;
    if (pixels != nullptr) *pixels = block;
    return true;
}

// ---- QOI variant ----

// Fills the block from the operation stream; pixels the stream does not reach
// stay zero.
void DecodeQoiStream(const uint8_t* in, size_t size, uint8_t* out, size_t count)
{
    uint8_t px[4] = {0, 0, 0, 255};
    uint8_t index[64][4] = {};
    size_t at = 0, emitted = 0;
    auto signedBits = [](uint32_t v, int bits) { return int32_t(v) - ((v >> (bits - 1)) & 1 ? (1 << bits) : 0); };
    auto emit = [&](size_t times) {
        for (; times > 0 && emitted < count; --times, ++emitted) std::memcpy(out + emitted * 4, px, 4);
    };
    auto store = [&] { std::memcpy(index[(px[0] ^ px[1] ^ px[2] ^ px[3]) & 63], px, 4); };
    while (emitted < count && at < size) {
        const uint8_t b1 = in[at++];
        if (b1 < 0x40) {
            std::memcpy(px, index[b1], 4);
            emit(1);
        } else if (b1 < 0x60) {
            emit(size_t(b1 & 31) + 1);
        } else if (b1 < 0x80) {
            if (at >= size) break;
            emit(size_t(b1 & 31) * 256 + in[at++] + 32 + 1);
        } else if (b1 < 0xC0) {
            px[0] = uint8_t(px[0] + signedBits((b1 >> 4) & 3, 2));
            px[1] = uint8_t(px[1] + signedBits((b1 >> 2) & 3, 2));
            px[2] = uint8_t(px[2] + signedBits(b1 & 3, 2));
            store();
            emit(1);
        } else if (b1 < 0xE0) {
            if (at >= size) break;
            const uint8_t b2 = in[at++];
            px[0] = uint8_t(px[0] + signedBits(b1 & 31, 5));
            px[1] = uint8_t(px[1] + signedBits(b2 >> 4, 4));
            px[2] = uint8_t(px[2] + signedBits(b2 & 15, 4));
            store();
            emit(1);
        } else if (b1 < 0xF0) {
            if (size - at < 2) break;
            const uint8_t b2 = in[at], b3 = in[at + 1];
            at += 2;
            px[0] = uint8_t(px[0] + signedBits(uint32_t((b1 & 15) << 1 | b2 >> 7), 5));
            px[1] = uint8_t(px[1] + signedBits((b2 >> 2) & 31, 5));
            px[2] = uint8_t(px[2] + signedBits(uint32_t((b2 & 3) << 3 | b3 >> 5), 5));
            px[3] = uint8_t(px[3] + signedBits(b3 & 31u, 5));
            store();
            emit(1);
        } else {
            for (int c = 0; c < 4; ++c)
                if ((b1 & (8 >> c)) != 0) {
                    if (at >= size) return;
                    px[c] = in[at++];
                }
            store();
            emit(1);
        }
    }
}

uint8_t* ApplyScaleIf(uint8_t* pixels, int32_t* width, int32_t* height, bool applyScale)
{
    if (pixels != nullptr && applyScale) Image_ApplyTextureScale(pixels, width, height);
    return pixels;
}

// ---- The texture codecs ----

bool Fits(uint32_t length) { return length <= uint32_t(INT32_MAX); }

bool ProbePng(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h)
{
    return Fits(n) && Image_GetPNGSize(d, int32_t(n), w, h);
}
bool ProbeGif(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h)
{
    return Fits(n) && GIF_GetSize(d, int32_t(n), w, h);
}
bool ProbeQoi(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h)
{
    return Fits(n) && QOI_GetSize(d, int32_t(n), w, h);
}
bool ProbeJpeg(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h)
{
    return Fits(n) && JPEG_GetSize(d, int32_t(n), w, h);
}

uint8_t* DecodePngTexture(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h, bool scale)
{
    return Fits(n) ? Image_DecodePNG(d, int32_t(n), w, h, scale) : nullptr;
}
uint8_t* DecodeGifTexture(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h, bool scale)
{
    return Fits(n) ? ApplyScaleIf(ReadGIF(d, int32_t(n), w, h, true), w, h, scale) : nullptr;
}
uint8_t* DecodeQoiTexture(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h, bool scale)
{
    return Fits(n) ? ApplyScaleIf(QOI_Decode(d, int32_t(n), w, h), w, h, scale) : nullptr;
}
uint8_t* DecodeJpegTexture(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h, bool scale)
{
    return Fits(n) ? ApplyScaleIf(JPEG_Decode(d, int32_t(n), w, h), w, h, scale) : nullptr;
}

bool ReadDdsTextureHeader(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h, int32_t* levels, uint32_t* format)
{
    return Fits(n) && DDS_ReadHeader(d, int32_t(n), w, h, levels, format, nullptr, nullptr);
}
// The stored levels; the size comes from the header. Data too short for the
// levels the texture will upload is refused.
uint8_t* DecodeDdsTexture(const uint8_t* d, uint32_t n, int32_t* w, int32_t* h, bool)
{
    int32_t levels = 0, bytes = 0;
    uint32_t format = 0;
    if (!ReadDdsTextureHeader(d, n, w, h, &levels, &format) || *w <= 0 || *h <= 0) return nullptr;
    uint8_t* data = DDS_CopyData(d, int32_t(n), &bytes);
    if (format == 0) format = kTexRGBA8;
    size_t needed = 0;
    int32_t lw = *w, lh = *h;
    for (int32_t level = 0; level < std::max(1, levels) && needed <= size_t(bytes); ++level) {
        needed += Texture_ImageBytes(format, lw, lh);
        lw = std::max(1, (lw + 1) / 2);
        lh = std::max(1, (lh + 1) / 2);
    }
    if (data != nullptr && needed > size_t(bytes)) {
        Image_FreePixels(data);
        return nullptr;
    }
    return data;
}

} // namespace

void Image_FreePixels(uint8_t* pixels) { std::free(pixels); }

void Image_HalveBox(int32_t dstWidth, int32_t dstHeight, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                    const uint8_t* src)
{
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || dst == nullptr || src == nullptr) return;
    const int64_t stepX = int64_t(srcWidth) * 65536 / dstWidth, stepY = int64_t(srcHeight) * 65536 / dstHeight;
    for (int32_t y = 0; y < dstHeight; ++y) {
        const int32_t y0 = int32_t(std::min<int64_t>((y * stepY) >> 16, srcHeight - 1));
        const int32_t y1 = std::min(y0 + 1, srcHeight - 1);
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int32_t x0 = int32_t(std::min<int64_t>((x * stepX) >> 16, srcWidth - 1));
            const int32_t x1 = std::min(x0 + 1, srcWidth - 1);
            auto at = [&](int32_t px, int32_t py) { return src + (size_t(py) * size_t(srcWidth) + size_t(px)) * 4; };
            const uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *e = at(x1, y1);
            uint8_t out[4];
            for (int k = 0; k < 4; ++k) out[k] = uint8_t((a[k] + b[k] + c[k] + e[k]) >> 2);
            std::memcpy(dst + (size_t(y) * size_t(dstWidth) + size_t(x)) * 4, out, 4);
        }
    }
}

void Image_ApplyTextureScale(uint8_t* pixels, int32_t* width, int32_t* height)
{
    if (pixels == nullptr) return;
    for (int32_t factor = Texture_GetGlobalScale(); factor >= 2 && *width >= 2 && *height >= 2; factor /= 2) {
        const int32_t w = *width / 2, h = *height / 2;
        Image_HalveBox(w, h, pixels, *width, *height, pixels);
        *width = w;
        *height = h;
    }
}

bool Image_GetPNGSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height)
{
    return DecodePng(data, size, width, height, nullptr);
}

uint8_t* Image_DecodePNG(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool applyScale)
{
    uint8_t* pixels = nullptr;
    int32_t w = -1, h = -1;
    if (!DecodePng(data, size, &w, &h, &pixels)) {
        *width = *height = -1;
        return nullptr;
    }
    *width = w;
    *height = h;
    return ApplyScaleIf(pixels, width, height, applyScale);
}

bool QOI_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height)
{
    if (data == nullptr || size < 12) return false;
    const uint32_t magic = ImageLoadU32(data);
    if (magic != kQoiPlain && magic != kQoiBzip2) return false;
    *width = ImageLoadU16(data + 4);
    *height = ImageLoadU16(data + 6);
    return true;
}

uint8_t* QOI_Decode(const uint8_t* data, int32_t size, int32_t* width, int32_t* height)
{
    if (data == nullptr || size < 12) return nullptr;
    const uint32_t magic = ImageLoadU32(data);
    if (magic != kQoiPlain && magic != kQoiBzip2) return nullptr;
    const uint8_t* image = data;
    size_t imageSize = size_t(size);
    char* unpacked = nullptr;
    if (magic == kQoiBzip2) {
        // At most five bytes a pixel (a colour operation with all four bytes).
        unsigned int length = ImageLoadU32(data + 8);
        const size_t most = size_t(ImageLoadU16(data + 4)) * ImageLoadU16(data + 6) * 5 + 12;
        if (length < 12 || length > most) return nullptr;
        if (!SizeFits(ImageLoadU16(data + 4), ImageLoadU16(data + 6), length - 12, kQoiMostPixelsPerByte)) {
            Render_Log("QOI_Decode :: the stream is too short for %d x %d\n", ImageLoadU16(data + 4),
                       ImageLoadU16(data + 6));
            return nullptr;
        }
        unpacked = static_cast<char*>(std::malloc(length));
        if (unpacked == nullptr) return nullptr;
        const char* packed = reinterpret_cast<const char*>(data + 12);
        if (BZ2_bzBuffToBuffDecompress(unpacked, &length, const_cast<char*>(packed), unsigned(size - 12), 1, 0) !=
                BZ_OK ||
            length < 12) {
            std::free(unpacked);
            return nullptr;
        }
        image = reinterpret_cast<const uint8_t*>(unpacked);
        imageSize = length;
    }
    const int32_t w = ImageLoadU16(image + 4), h = ImageLoadU16(image + 6);
    uint8_t* pixels = nullptr;
    // The unpacked image carries the outer header's size.
    const bool sameSize = w == ImageLoadU16(data + 4) && h == ImageLoadU16(data + 6);
    // A stream too short to reach every pixel of its size is refused before the block is made.
    if (ImageLoadU32(image) == kQoiPlain && sameSize) {
        if (SizeFits(w, h, imageSize - 12, kQoiMostPixelsPerByte))
            pixels = AllocPixels(w, h);
        else
            Render_Log("QOI_Decode :: the stream is too short for %d x %d\n", w, h);
    }
    if (pixels != nullptr) {
        DecodeQoiStream(image + 12, imageSize - 12, pixels, size_t(w) * size_t(h));
        *width = w;
        *height = h;
    }
    std::free(unpacked);
    return pixels;
}

bool GIF_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height)
{
    GifSource src;
    GifFileType* gif = OpenGif(data, size, &src);
    if (gif == nullptr) return false;
    *width = gif->SWidth;
    *height = gif->SHeight;
    int error = 0;
    DGifCloseFile(gif, &error);
    return true;
}

uint8_t* ReadGIF(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool bleed)
{
    GifSource src;
    GifFileType* gif = OpenGif(data, size, &src);
    uint8_t* pixels = nullptr;
    GifPixelType* raster = nullptr;
    int error = 0;
    // The first frame's records are read one by one, so that no block is made for a size
    // the data cannot fill: neither the screen nor the frame may claim more pixels than
    // the data could code for, nor a side beyond the decodable size.
    int transparent = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    bool found = false;
    while (gif != nullptr && SizeFits(gif->SWidth, gif->SHeight, size_t(size), kGifMostPixelsPerByte) &&
           DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            found = DGifGetImageDesc(gif) == GIF_OK;
            break;
        }
        if (record != EXTENSION_RECORD_TYPE) break;
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
        // The graphics control block: length 4, flags (bit 0: transparency), delay, index.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] == 4)
            transparent = (ext[1] & 1) != 0 ? ext[4] : -1;
        while (ext != nullptr)
            if (DGifGetExtensionNext(gif, &ext) != GIF_OK) break;
        if (ext != nullptr) break;
    }
    if (found) {
        const GifImageDesc d = gif->Image;
        const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap : d.ColorMap;
        const int32_t w = gif->SWidth, h = gif->SHeight;
        if (map != nullptr && SizeFits(d.Width, d.Height, size_t(size), kGifMostPixelsPerByte))
            raster = static_cast<GifPixelType*>(std::malloc(size_t(d.Width) * size_t(d.Height)));
        bool read = raster != nullptr;
        if (read && d.Interlace) {
            // Rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
            const int32_t starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && read; ++pass)
                for (int32_t y = starts[pass]; y < d.Height && read; y += steps[pass])
                    read = DGifGetLine(gif, raster + size_t(y) * size_t(d.Width), d.Width) == GIF_OK;
        } else {
            for (int32_t y = 0; y < d.Height && read; ++y)
                read = DGifGetLine(gif, raster + size_t(y) * size_t(d.Width), d.Width) == GIF_OK;
        }
        if (read) pixels = AllocPixels(w, h);
        if (pixels != nullptr) {
            // The frame's rectangle within the screen; the rest stays clear.
            for (int32_t y = 0; y < d.Height; ++y)
                for (int32_t x = 0; x < d.Width; ++x) {
                    const int32_t sx = d.Left + x, sy = d.Top + y;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const int i = raster[size_t(y) * size_t(d.Width) + size_t(x)];
                    uint8_t* p = pixels + (size_t(sy) * size_t(w) + size_t(sx)) * 4;
                    if (i < map->ColorCount) {
                        p[0] = map->Colors[i].Red, p[1] = map->Colors[i].Green, p[2] = map->Colors[i].Blue;
                    }
                    p[3] = i == transparent ? 0 : 255;
                }
            if (bleed) BleedTransparent(pixels, w, h);
            *width = w;
            *height = h;
        }
    }
    std::free(raster);
    if (gif != nullptr) DGifCloseFile(gif, &error);
    if (pixels == nullptr) Render_Log("ReadGIF :: a GIF error occured\n");
    return pixels;
}

bool JPEG_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height)
{
    return DecodeJpeg(data, size, width, height, nullptr);
}

uint8_t* JPEG_Decode(const uint8_t* data, int32_t size, int32_t* width, int32_t* height)
{
    uint8_t* pixels = nullptr;
    return DecodeJpeg(data, size, width, height, &pixels) ? pixels : nullptr;
}

bool DDS_ReadHeader(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    uint32_t* format, uint32_t* extra0, uint32_t* extra1)
{
    if (data == nullptr || size < 128 || ImageLoadU32(data) != 0x20534444) return false;
    if (ImageLoadU32(data + 4) != 124 || ImageLoadU32(data + 76) != 32 || ImageLoadU32(data + 80) != 4) return false;
    const uint32_t fourCC = ImageLoadU32(data + 84);
    if (fourCC == 0x35545844) { // "DXT5"
        *format = kTexBC3;
    } else if (fourCC == 0xFFFFFFFF) {
        *format = 17;
        if (extra0 != nullptr) *extra0 = ImageLoadU32(data + 32);
        if (extra1 != nullptr) *extra1 = ImageLoadU32(data + 36);
    } else if (fourCC == 0x30315844) { // "DX10"
        if (size < 148) return false;
        if (ImageLoadU32(data + 128) == 98) *format = kTexBC7;
    } else {
        return false;
    }
    *height = int32_t(ImageLoadU32(data + 12));
    *width = int32_t(ImageLoadU32(data + 16));
    *mipCount = int32_t(ImageLoadU32(data + 28));
    return true;
}

uint8_t* DDS_CopyData(const uint8_t* data, int32_t size, int32_t* outSize)
{
    if (data == nullptr || size < 128) return nullptr;
    const int32_t header = ImageLoadU32(data + 84) == 0x30315844 ? 148 : 128;
    if (size < header) return nullptr;
    const size_t bytes = size_t(size - header);
    auto* block = static_cast<uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, data + header, bytes);
    if (outSize != nullptr) *outSize = int32_t(bytes);
    return block;
}

void ImageDecoders_Install()
{
    auto set = [](TextureImageKind kind, auto probe, auto decode) {
        TextureImageCodec codec;
        codec.probe = probe;
        codec.decode = decode;
        codec.release = Image_FreePixels;
        Texture_SetImageCodec(kind, codec);
    };
    set(TextureImageKind::PNG, ProbePng, DecodePngTexture);
    set(TextureImageKind::GIF, ProbeGif, DecodeGifTexture);
    set(TextureImageKind::QOI, ProbeQoi, DecodeQoiTexture);
    set(TextureImageKind::JPEG, ProbeJpeg, DecodeJpegTexture);
    TextureImageCodec dds;
    dds.decode = DecodeDdsTexture;
    dds.release = Image_FreePixels;
    dds.readHeader = ReadDdsTextureHeader;
    Texture_SetImageCodec(TextureImageKind::DDS, dds);
}

// ---- Decoding on job-manager workers ----

namespace {

enum class DecodeKind : uint8_t { PNG, QOI, GIF, JPEG };

struct ImageDecodeJob {
    const uint8_t* data;
    int32_t size;
    bool flag;
    ImageDecodeCallback callback;
    void* user;
    DecodeKind kind;
};

// On the worker: only the job's own record, decoder state and pixel block are touched.
void RunImageDecodeJob(void* argument)
{
    auto* job = static_cast<ImageDecodeJob*>(argument);
    int32_t w = -1, h = -1;
    uint8_t* pixels = nullptr;
    bool flagOut = false;
    switch (job->kind) {
    case DecodeKind::PNG: pixels = Image_DecodePNG(job->data, job->size, &w, &h, job->flag); break;
    case DecodeKind::QOI:
        pixels = QOI_Decode(job->data, job->size, &w, &h);
        flagOut = job->flag;
        break;
    case DecodeKind::GIF: pixels = ReadGIF(job->data, job->size, &w, &h, true); break;
    case DecodeKind::JPEG:
        pixels = JPEG_Decode(job->data, job->size, &w, &h);
        flagOut = job->flag;
        break;
    }
    if (pixels == nullptr) w = h = -1;
    job->callback(pixels, w, h, job->user, flagOut);
    delete job;
}

bool QueueImageDecode(DecodeKind kind, const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user,
                      int32_t token, bool flag)
{
    if (data == nullptr || size <= 0 || callback == nullptr) return false;
    auto* job = new ImageDecodeJob{data, size, flag, callback, user, kind};
    if (JobManager_SubmitToWorker(RunImageDecodeJob, 0, job, token, nullptr, 0, false) >= 0) return true;
    delete job;
    return false;
}

} // namespace

bool Image_DecodePNGAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                          bool applyScale)
{
    return QueueImageDecode(DecodeKind::PNG, data, size, callback, user, token, applyScale);
}

bool QOI_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     bool flag)
{
    return QueueImageDecode(DecodeKind::QOI, data, size, callback, user, token, flag);
}

bool GIF_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     bool flag)
{
    return QueueImageDecode(DecodeKind::GIF, data, size, callback, user, token, flag);
}

bool JPEG_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                      bool flag)
{
    return QueueImageDecode(DecodeKind::JPEG, data, size, callback, user, token, flag);
}
