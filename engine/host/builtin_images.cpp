// Draws the built-in images. Raw images are a 16-byte header {"RAW ", u32
// width, u32 height, u32 0} and RGBA rows, top row first. Images start on
// 256-byte boundaries, the first at 256, so the table has padding between
// images. Everything is computed from closed formulas and a fixed-seed noise:
// the bytes are the same on every run.
#include "host/builtin_images.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/embedded_images.h"

namespace {

constexpr int32_t kShapeSize = 64;
constexpr int32_t kShapeCount = 15;
constexpr int32_t kBannerWidth = 256, kBannerHeight = 128;
constexpr int32_t kIconSize = 32;
constexpr int32_t kRawHeaderBytes = 16;
constexpr int32_t kFirstImageOffset = 256;
constexpr int32_t kImageAlignment = 256;
constexpr int32_t kSamples = 4; // per axis, for smooth edges
constexpr float kPi = 3.14159265358979f;

struct Colour {
    float r = 1, g = 1, b = 1, a = 0;
};
// A point of the image in -1..1 on both axes (y down) to its colour.
using Painter = Colour (*)(float x, float y);

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Smooth(float edge0, float edge1, float v)
{
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}
Colour White(float alpha) { return Colour{1, 1, 1, Clamp01(alpha)}; }

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int32_t x, int32_t y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

float ValueNoise(float x, float y, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = Smooth(0, 1, x - fx), ty = Smooth(0, 1, y - fy);
    const float top = Lattice(ix, iy, seed) * (1 - tx) + Lattice(ix + 1, iy, seed) * tx;
    const float bottom = Lattice(ix, iy + 1, seed) * (1 - tx) + Lattice(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

float Fractal(float x, float y, uint32_t seed)
{
    float sum = 0, amplitude = 0.5f, frequency = 3;
    for (int32_t octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x * frequency, y * frequency, seed + uint32_t(octave));
        amplitude *= 0.5f;
        frequency *= 2;
    }
    return sum / 0.9375f;
}

float Radius(float x, float y) { return std::sqrt(x * x + y * y); }

// ---- The shapes, in table order ----

Colour Pixel(float x, float y) { return White(std::fabs(x) < 1.0f / 32 && std::fabs(y) < 1.0f / 32 ? 1 : 0); }
Colour Disk(float x, float y) { return White(1 - Smooth(0.0f, 0.95f, Radius(x, y))); }
Colour Square(float x, float y) { return White(std::fabs(x) < 0.9f && std::fabs(y) < 0.9f ? 1 : 0); }
Colour Line(float x, float y)
{
    return White((std::fabs(y) < 0.08f ? 1.0f : 0.0f) * (1 - Smooth(0.7f, 1.0f, std::fabs(x))));
}

Colour Star(float x, float y)
{
    // Five points: the boundary radius swings between the inner and outer radius with the angle.
    const float angle = std::atan2(y, x) + kPi / 2;
    const float sector = 2 * kPi / 5;
    const float local = std::fabs(std::fmod(angle + 10 * sector, sector) - sector / 2) / (sector / 2);
    const float boundary = 0.38f + (0.92f - 0.38f) * (1 - local);
    return White(Radius(x, y) < boundary ? 1 : 0);
}

Colour Circle(float x, float y) { return White(std::fabs(Radius(x, y) - 0.85f) < 0.05f ? 1 : 0); }
Colour Ring(float x, float y) { return White(1 - Smooth(0.0f, 0.2f, std::fabs(Radius(x, y) - 0.7f))); }

Colour Sphere(float x, float y)
{
    const float r = Radius(x, y);
    if (r >= 0.95f) return Colour{};
    const float z = std::sqrt(1 - (r / 0.95f) * (r / 0.95f));
    const float light = Clamp01(0.25f + 0.75f * (z * 0.8f - x * 0.3f - y * 0.3f));
    return Colour{light, light, light, 1};
}

Colour Flare(float x, float y)
{
    const float r = Radius(x, y);
    const float glow = std::pow(Clamp01(1 - r), 3.0f);
    const float rays = (1 - Smooth(0.0f, 0.06f, std::min(std::fabs(x), std::fabs(y)))) * (1 - r);
    return White(glow + rays);
}

Colour Spark(float x, float y)
{
    const float r = Radius(x, y);
    const float thin = 1 - Smooth(0.0f, 0.03f, std::min(std::fabs(x), std::fabs(y)));
    const float diagonal = 1 - Smooth(0.0f, 0.03f, std::fabs(std::fabs(x) - std::fabs(y)) * 0.7071f);
    return White((thin + 0.5f * diagonal) * (1 - Smooth(0.2f, 1.0f, r)));
}

Colour Explosion(float x, float y)
{
    const float edge = 0.6f + 0.35f * Fractal(x, y, 11);
    return White((1 - Smooth(edge - 0.25f, edge, Radius(x, y))) * (0.6f + 0.4f * Fractal(x + 5, y, 12)));
}

Colour Cloud(float x, float y) { return White((1 - Smooth(0.3f, 1.0f, Radius(x, y))) * Fractal(x, y, 21) * 1.3f); }
Colour Smoke(float x, float y)
{
    return White((1 - Smooth(0.0f, 1.0f, Radius(x, y))) * (0.4f + 0.6f * Fractal(x, y, 31)));
}

Colour Snow(float x, float y)
{
    const float r = Radius(x, y);
    if (r > 0.9f) return Colour{};
    // Six arms: distance to the nearest arm, measured across it.
    const float angle = std::atan2(y, x);
    const float arm = kPi / 3;
    const float offset = std::fmod(angle + 12 * arm, arm) - arm / 2;
    const float across = std::fabs(std::sin(arm / 2 - std::fabs(offset))) * r;
    return White(across < 0.06f || r < 0.15f ? 1 : 0);
}

// Magenta and black squares of 8 pixels: the texture a missing image stands in for.
Colour Missing(float x, float y)
{
    const int32_t cx = int32_t(std::floor((x + 1) * 4)), cy = int32_t(std::floor((y + 1) * 4));
    return ((cx + cy) & 1) == 0 ? Colour{1, 0, 1, 1} : Colour{0, 0, 0, 1};
}

const Painter kShapes[kShapeCount] = {Pixel, Disk,  Square,    Line,  Star,  Circle, Ring,   Sphere,
                                      Flare, Spark, Explosion, Cloud, Smoke, Snow,   Missing};

// A wide dark banner: a vertical gradient with a bright diamond mark on the left.
Colour Banner(float x, float y)
{
    const float shade = 0.08f + 0.12f * (y + 1) / 2;
    Colour c{shade, shade, shade * 1.4f, 1};
    const float dx = (x + 0.7f) * 2, dy = y; // the banner is twice as wide as high
    if (std::fabs(dx) + std::fabs(dy) < 0.6f) c = Colour{0.9f, 0.75f, 0.3f, 1};
    const float stripe = std::fabs(y) < 0.04f && x > -0.3f && x < 0.85f ? 0.8f : 0;
    if (stripe > 0) c = Colour{stripe, stripe, stripe, 1};
    return c;
}

Colour Icon(float x, float y)
{
    const float r = Radius(x, y);
    if (r > 0.95f) return Colour{};
    const float mark = std::fabs(x) + std::fabs(y) < 0.5f ? 1.0f : 0.0f;
    return Colour{0.9f * mark + 0.15f, 0.75f * mark + 0.15f, 0.3f * mark + 0.25f, 1};
}

uint8_t Byte(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

// RGBA rows of a painter, each pixel the average of kSamples x kSamples points.
std::vector<uint8_t> Paint(Painter painter, int32_t width, int32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    const float aspect = float(width) / float(height);
    for (int32_t py = 0; py < height; ++py) {
        for (int32_t px = 0; px < width; ++px) {
            float sum[4] = {};
            for (int32_t sy = 0; sy < kSamples; ++sy) {
                for (int32_t sx = 0; sx < kSamples; ++sx) {
                    const float fx = (float(px) + (float(sx) + 0.5f) / kSamples) / float(width);
                    const float fy = (float(py) + (float(sy) + 0.5f) / kSamples) / float(height);
                    const Colour c = painter(fx * 2 - 1, (fy * 2 - 1) * (aspect >= 1 ? 1 : 1 / aspect));
                    sum[0] += c.r * c.a;
                    sum[1] += c.g * c.a;
                    sum[2] += c.b * c.a;
                    sum[3] += c.a;
                }
            }
            uint8_t* out = &pixels[(size_t(py) * size_t(width) + size_t(px)) * 4];
            const float alpha = sum[3] / float(kSamples * kSamples);
            for (int32_t ch = 0; ch < 3; ++ch) out[ch] = Byte(sum[3] > 0 ? sum[ch] / sum[3] : 1.0f);
            out[3] = Byte(alpha);
        }
    }
    return pixels;
}

void StoreU32LE(uint8_t* p, uint32_t v)
{
    for (int32_t i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void AppendU32BE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int32_t shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

std::vector<uint8_t> RawImage(Painter painter, int32_t width, int32_t height)
{
    std::vector<uint8_t> image(kRawHeaderBytes);
    std::memcpy(image.data(), "RAW ", 4);
    StoreU32LE(&image[4], uint32_t(width));
    StoreU32LE(&image[8], uint32_t(height));
    const std::vector<uint8_t> pixels = Paint(painter, width, height);
    image.insert(image.end(), pixels.begin(), pixels.end());
    return image;
}

void AppendChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data)
{
    AppendU32BE(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    AppendU32BE(png, uint32_t(crc32(0L, &png[start], uInt(png.size() - start))));
}

// An 8-bit RGBA PNG, rows unfiltered, deflated by zlib.
std::vector<uint8_t> PngImage(Painter painter, int32_t size)
{
    const std::vector<uint8_t> pixels = Paint(painter, size, size);
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < size; ++y) {
        rows.push_back(0);
        const auto row = pixels.begin() + std::ptrdiff_t(y) * size * 4;
        rows.insert(rows.end(), row, row + size * 4);
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, rows.data(), uLong(rows.size()));
    packed.resize(packedSize);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    AppendU32BE(header, uint32_t(size));
    AppendU32BE(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // depth 8, RGBA, deflate, no filter choice, no interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> BuildTable()
{
    std::vector<std::vector<uint8_t>> images;
    for (Painter shape : kShapes) images.push_back(RawImage(shape, kShapeSize, kShapeSize));
    images.push_back(RawImage(Banner, kBannerWidth, kBannerHeight));
    images.push_back(PngImage(Icon, kIconSize));

    std::vector<uint8_t> table(kFirstImageOffset);
    StoreU32LE(&table[0], uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const size_t offset = table.size();
        StoreU32LE(&table[4 + 8 * i], uint32_t(images[i].size()));
        StoreU32LE(&table[8 + 8 * i], uint32_t(offset));
        table.insert(table.end(), images[i].begin(), images[i].end());
        if (i + 1 < images.size())
            table.resize((table.size() + kImageAlignment - 1) / kImageAlignment * kImageAlignment);
    }
    return table;
}

} // namespace

const uint8_t* BuiltinImages_Table()
{
    static const std::vector<uint8_t> table = BuildTable();
    return table.data();
}

void BuiltinImages_Register() { EmbeddedImage_Register(BuiltinImages_Table()); }
