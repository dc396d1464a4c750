// BC1, BC2 and BC3 blocks decoded to R8G8B8A8 (see block_decode.h).
#include "render/block_decode.h"

#include <cstring>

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

} // namespace

bool BlockDecode_Supported(GpuFormat format)
{
    return format == GpuFormat::BC1 || format == GpuFormat::BC2 || format == GpuFormat::BC3;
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
            if (format == GpuFormat::BC1) {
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
