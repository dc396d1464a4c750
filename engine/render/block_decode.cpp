// BC1, BC2, BC3 and BC7 blocks decoded to R8G8B8A8 (see block_decode.h).
#include "render/block_decode.h"

#include <cstring>
#include <utility>

namespace {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

Rgba From565(uint16_t c)
{
    Rgba out;
    out.r = uint8_t(((c >> 11) & 0x1F) * 255 / 31);
    out.g = uint8_t(((c >> 5) & 0x3F) * 255 / 63);
    out.b = uint8_t((c & 0x1F) * 255 / 31);
    return out;
}

Rgba Mix(const Rgba& a, const Rgba& b, int wa, int wb)
{
    const int sum = wa + wb;
    Rgba out;
    out.r = uint8_t((a.r * wa + b.r * wb) / sum);
    out.g = uint8_t((a.g * wa + b.g * wb) / sum);
    out.b = uint8_t((a.b * wa + b.b * wb) / sum);
    return out;
}

// The 16 colours of a colour block; `fourAlways` ignores the three-colour mode.
void ColourBlock(const uint8_t* block, bool fourAlways, Rgba out[16])
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    Rgba palette[4] = {From565(c0), From565(c1), {}, {}};
    if (fourAlways || c0 > c1) {
        palette[2] = Mix(palette[0], palette[1], 2, 1);
        palette[3] = Mix(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1);
        palette[3] = Rgba{0, 0, 0, 0};
    }
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

void ExplicitAlpha(const uint8_t* block, Rgba texels[16])
{
    for (int i = 0; i < 16; ++i) {
        const uint8_t nibble = uint8_t((block[i / 2] >> ((i & 1) * 4)) & 0xF);
        texels[i].a = uint8_t(nibble * 17);
    }
}

void InterpolatedAlpha(const uint8_t* block, Rgba texels[16])
{
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) texels[i].a = uint8_t(palette[(bits >> (3 * i)) & 7]);
}

// ---- BC7 ----

// One row per mode: subsets, partition bits, rotation bits, index-selection
// bits, colour and alpha bits per endpoint, p-bits per endpoint or shared by
// a subset's two endpoints, and the bits of the two index sets.
struct Bc7Mode {
    uint8_t subsets, partitionBits, rotationBits, selectorBits, colourBits, alphaBits, endpointPBits, sharedPBits,
        indexBits, indexBits2;
};
constexpr Bc7Mode kBc7Modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// The subset of each texel for the 64 two-subset and 64 three-subset shapes.
constexpr uint8_t kPartitions2[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1},
    {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}, {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1},
    {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0},
    {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1},
    {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1},
    {0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0},
    {0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0},
    {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},
    {0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0},
    {0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0},
    {0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1},
    {0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0},
    {0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1},
    {0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1},
};
constexpr uint8_t kPartitions3[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},
    {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2},
    {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2}, {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2},
    {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2}, {0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0},
    {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2}, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0},
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2},
    {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1},
    {0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2}, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2},
    {0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1}, {0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2}, {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},
    {0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1}, {0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2},
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1}, {0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1}, {0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2}, {0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1},
    {0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2}, {0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2}, {0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},
    {0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2},
    {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, {0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0},
};

// The anchor texel (stored with one index bit fewer) of subset 1 of a
// two-subset shape, and of subsets 1 and 2 of a three-subset shape; subset 0's
// anchor is always texel 0.
constexpr uint8_t kAnchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
constexpr uint8_t kAnchor3Second[64] = {
    3, 3,  15, 15, 8, 3,  15, 15, 8,  8, 6,  6, 6,  5,  3,  3,  3, 3,  8, 15, 3, 3, 6, 10, 5, 8,  8, 6,  8,  5,  15, 15,
    8, 15, 3,  5,  6, 10, 8,  15, 15, 3, 15, 5, 15, 15, 15, 15, 3, 15, 5, 5,  5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
};
constexpr uint8_t kAnchor3Third[64] = {
    15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

// The interpolation weights (out of 64) for 2-, 3- and 4-bit indices.
constexpr uint8_t kWeights2[4] = {0, 21, 43, 64};
constexpr uint8_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr uint8_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

const uint8_t* WeightsFor(int bits) { return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4; }

// Reads the block's bits least significant first.
class BitReader {
public:
    explicit BitReader(const uint8_t* bytes) : m_bytes(bytes) {}
    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_pos) value |= uint32_t((m_bytes[m_pos >> 3] >> (m_pos & 7)) & 1) << i;
        return value;
    }
    void Seek(int pos) { m_pos = pos; }

private:
    const uint8_t* m_bytes;
    int m_pos = 0;
};

// A quantised endpoint component widened to 8 bits by repeating its top bits.
int Widen(int value, int bits) { return bits >= 8 ? value : (value << (8 - bits)) | (value >> (2 * bits - 8)); }

int Interpolate(int e0, int e1, int weight) { return ((64 - weight) * e0 + weight * e1 + 32) >> 6; }

bool IsAnchor(const Bc7Mode& m, uint32_t partition, int texel)
{
    if (texel == 0) return true;
    if (m.subsets == 2) return texel == kAnchor2[partition];
    if (m.subsets == 3) return texel == kAnchor3Second[partition] || texel == kAnchor3Third[partition];
    return false;
}

int SubsetOf(const Bc7Mode& m, uint32_t partition, int texel)
{
    if (m.subsets == 2) return kPartitions2[partition][texel];
    if (m.subsets == 3) return kPartitions3[partition][texel];
    return 0;
}

} // namespace

bool BlockDecode_Supported(GpuFormat format)
{
    return format == GpuFormat::BC1 || format == GpuFormat::BC2 || format == GpuFormat::BC3 || format == GpuFormat::BC7;
}

void BlockDecode_BC7Block(const uint8_t block[16], uint8_t texels[64])
{
    int mode = 0;
    while (mode < 8 && (block[0] & (1 << mode)) == 0) ++mode;
    if (mode == 8) {
        std::memset(texels, 0, 64);
        return;
    }
    const Bc7Mode& m = kBc7Modes[mode];
    BitReader bits(block);
    bits.Seek(mode + 1);
    const uint32_t partition = bits.Read(m.partitionBits);
    const uint32_t rotation = bits.Read(m.rotationBits);
    const uint32_t selector = bits.Read(m.selectorBits);

    // endpoints[subset][end][channel]: all reds first, then greens, blues and alphas.
    int endpoints[3][2][4] = {};
    const int channels = m.alphaBits > 0 ? 4 : 3;
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e) endpoints[s][e][c] = int(bits.Read(c < 3 ? m.colourBits : m.alphaBits));
    int colourBits = m.colourBits, alphaBits = m.alphaBits;
    if (m.endpointPBits != 0 || m.sharedPBits != 0) {
        int pbits[3][2] = {};
        for (int s = 0; s < m.subsets; ++s) {
            if (m.endpointPBits != 0) {
                pbits[s][0] = int(bits.Read(1));
                pbits[s][1] = int(bits.Read(1));
            } else {
                pbits[s][0] = pbits[s][1] = int(bits.Read(1));
            }
        }
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e)
                for (int c = 0; c < channels; ++c) endpoints[s][e][c] = (endpoints[s][e][c] << 1) | pbits[s][e];
        ++colourBits;
        if (alphaBits > 0) ++alphaBits;
    }
    for (int s = 0; s < m.subsets; ++s)
        for (int e = 0; e < 2; ++e) {
            for (int c = 0; c < 3; ++c) endpoints[s][e][c] = Widen(endpoints[s][e][c], colourBits);
            endpoints[s][e][3] = alphaBits > 0 ? Widen(endpoints[s][e][3], alphaBits) : 255;
        }

    uint32_t primary[16] = {}, secondary[16] = {};
    for (int i = 0; i < 16; ++i) primary[i] = bits.Read(m.indexBits - (IsAnchor(m, partition, i) ? 1 : 0));
    if (m.indexBits2 != 0)
        for (int i = 0; i < 16; ++i) secondary[i] = bits.Read(m.indexBits2 - (i == 0 ? 1 : 0));

    // With two index sets the selector bit says which one the colour takes.
    const bool swapSets = selector != 0;
    const int colourIndexBits = m.indexBits2 != 0 && swapSets ? m.indexBits2 : m.indexBits;
    const int alphaIndexBits = m.indexBits2 != 0 && !swapSets ? m.indexBits2 : m.indexBits;
    const uint8_t* colourWeights = WeightsFor(colourIndexBits);
    const uint8_t* alphaWeights = WeightsFor(alphaIndexBits);
    for (int i = 0; i < 16; ++i) {
        const int(&e)[2][4] = endpoints[SubsetOf(m, partition, i)];
        uint32_t colourIndex = primary[i], alphaIndex = primary[i];
        if (m.indexBits2 != 0) {
            colourIndex = swapSets ? secondary[i] : primary[i];
            alphaIndex = swapSets ? primary[i] : secondary[i];
        }
        int rgba[4];
        for (int c = 0; c < 3; ++c) rgba[c] = Interpolate(e[0][c], e[1][c], colourWeights[colourIndex]);
        rgba[3] = Interpolate(e[0][3], e[1][3], alphaWeights[alphaIndex]);
        // Rotation 1, 2 and 3 swap alpha with red, green and blue.
        if (rotation != 0) std::swap(rgba[3], rgba[rotation - 1]);
        for (int c = 0; c < 4; ++c) texels[i * 4 + c] = uint8_t(rgba[c]);
    }
}

std::vector<uint8_t> BlockDecode_ToRGBA8(GpuFormat format, const uint8_t* blocks, size_t byteCount, int32_t width,
                                         int32_t height)
{
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4, 0);
    if (!BlockDecode_Supported(format) || blocks == nullptr) return out;
    const size_t blockBytes = format == GpuFormat::BC1 ? 8 : 16;
    const int32_t across = (width + 3) / 4, down = (height + 3) / 4;
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            const size_t offset = (size_t(by) * size_t(across) + size_t(bx)) * blockBytes;
            if (offset + blockBytes > byteCount) return out;
            const uint8_t* block = blocks + offset;
            Rgba texels[16];
            if (format == GpuFormat::BC7) {
                uint8_t rgba[64];
                BlockDecode_BC7Block(block, rgba);
                for (int i = 0; i < 16; ++i)
                    texels[i] = Rgba{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
            } else if (format == GpuFormat::BC1) {
                ColourBlock(block, false, texels);
            } else {
                ColourBlock(block + 8, true, texels);
                if (format == GpuFormat::BC2)
                    ExplicitAlpha(block, texels);
                else
                    InterpolatedAlpha(block, texels);
            }
            for (int i = 0; i < 16; ++i) {
                const int32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                if (x >= width || y >= height) continue;
                uint8_t* p = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = texels[i].r;
                p[1] = texels[i].g;
                p[2] = texels[i].b;
                p[3] = texels[i].a;
            }
        }
    return out;
}
