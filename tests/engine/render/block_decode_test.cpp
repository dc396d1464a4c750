// BC7 blocks built field by field, decoded on the CPU: single colours with
// p-bits, the 4-bit weights, a two-subset block with its anchor, three
// subsets, the rotation and index-selection bits, and the reserved mode.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/block_decode.h"

namespace {

// Writes fields into a block least significant bit first, as the decoder reads them.
class BlockWriter {
public:
    BlockWriter& Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i, ++m_pos)
            if ((value >> i) & 1) m_bytes[size_t(m_pos >> 3)] |= uint8_t(1u << (m_pos & 7));
        return *this;
    }
    // The mode's prefix: `mode` zero bits, then a one.
    BlockWriter& Mode(int mode) { return Put(1u << mode, mode + 1); }
    int Position() const { return m_pos; }
    std::array<uint8_t, 16> Bytes() const { return m_bytes; }

private:
    std::array<uint8_t, 16> m_bytes{};
    int m_pos = 0;
};

using BlockTexel = std::array<uint8_t, 4>;
using Texels = std::array<BlockTexel, 16>;

Texels Decode(const std::array<uint8_t, 16>& block)
{
    uint8_t raw[64];
    BlockDecode_BC7Block(block.data(), raw);
    Texels out;
    for (int i = 0; i < 16; ++i) std::memcpy(out[size_t(i)].data(), raw + i * 4, 4);
    return out;
}

Texels All(BlockTexel t)
{
    Texels out;
    out.fill(t);
    return out;
}

// Mode 6, one colour: endpoints R 0x7F, G 0x40, B 0, A 0x7F with p-bits 1 and 0.
// Every index is 0, so each texel is endpoint 0: (0x7F<<1|1, 0x40<<1|1, 0<<1|1, 0xFF).
std::array<uint8_t, 16> Mode6Single()
{
    BlockWriter w;
    w.Mode(6);
    for (uint32_t v : {0x7Fu, 0x40u, 0x00u, 0x7Fu}) w.Put(v, 7).Put(v, 7);
    w.Put(1, 1).Put(0, 1); // p-bits of endpoints 0 and 1
    return w.Bytes();
}

// Mode 6 from black (p 0) to white (p 1) with texel i taking index i:
// the 16 weights of 4-bit indices, each (w * 255 + 32) >> 6.
std::array<uint8_t, 16> Mode6Ramp()
{
    BlockWriter w;
    w.Mode(6);
    for (int c = 0; c < 4; ++c) w.Put(0, 7).Put(0x7F, 7);
    w.Put(0, 1).Put(1, 1);
    w.Put(0, 3); // texel 0 is the anchor: one bit fewer
    for (uint32_t i = 1; i < 16; ++i) w.Put(i, 4);
    EXPECT_EQ(w.Position(), 128);
    return w.Bytes();
}

Texels Mode6RampTexels()
{
    const uint8_t ramp[16] = {0, 16, 36, 52, 68, 84, 104, 120, 135, 151, 171, 187, 203, 219, 239, 255};
    Texels out;
    for (size_t i = 0; i < 16; ++i) out[i] = {ramp[i], ramp[i], ramp[i], ramp[i]};
    return out;
}

// Mode 1, partition 0 (columns 0-1 subset 0, columns 2-3 subset 1; subset 1's
// anchor is texel 15). Subset 0: red to blue, shared p-bit 1, so 6-bit 63 widens
// to 255 and 0 to 2. Subset 1: green (63, p 0: 126 widens to 253) to black.
// BlockTexel 1 index 7, texel 2 index 0, texel 3 index 7, texel 15 index 3 (weight 27:
// (37 * 253 + 32) >> 6 = 146), every other index 0.
std::array<uint8_t, 16> Mode1TwoSubsets()
{
    BlockWriter w;
    w.Mode(1).Put(0, 6);
    const uint32_t ends[4][3] = {{63, 0, 0}, {0, 0, 63}, {0, 63, 0}, {0, 0, 0}};
    for (int c = 0; c < 3; ++c)
        for (const auto& e : ends) w.Put(e[c], 6);
    w.Put(1, 1).Put(0, 1); // shared p-bits of subsets 0 and 1
    for (int i = 0; i < 16; ++i) {
        const uint32_t index = i == 1 || i == 3 ? 7 : i == 15 ? 3 : 0;
        w.Put(index, i == 0 || i == 15 ? 2 : 3);
    }
    EXPECT_EQ(w.Position(), 128);
    return w.Bytes();
}

Texels Mode1TwoSubsetsTexels()
{
    Texels out = All({255, 2, 2, 255}); // subset 0 at index 0
    for (size_t i : {6, 7, 10, 11, 14, 2}) out[i] = {0, 253, 0, 255};
    out[1] = {2, 2, 255, 255};
    out[3] = {0, 0, 0, 255};
    out[15] = {0, 146, 0, 255};
    return out;
}

// Mode 0, partition 13 (column 0 subset 0, column 1 subset 1, columns 2-3
// subset 2): single colours of 4 bits with p-bit 0, 15 << 1 = 30 widening to 247.
std::array<uint8_t, 16> Mode0ThreeSubsets()
{
    BlockWriter w;
    w.Mode(0).Put(13, 4);
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 3; ++s) w.Put(s == c ? 15 : 0, 4).Put(s == c ? 15 : 0, 4);
    return w.Bytes(); // p-bits and indices all 0
}

Texels Mode0ThreeSubsetsTexels()
{
    Texels out;
    for (size_t i = 0; i < 16; ++i) {
        const size_t column = i & 3;
        out[i] = column == 0   ? BlockTexel{247, 0, 0, 255}
                 : column == 1 ? BlockTexel{0, 247, 0, 255}
                               : BlockTexel{0, 0, 247, 255};
    }
    return out;
}

// Mode 4: colour red (31) to black, alpha 0 to 63; 2-bit indices all 0, 3-bit
// indices all 3 (weight 27). Selector 0: colour by the 2-bit set, alpha by the
// 3-bit one, (27 * 255 + 32) >> 6 = 108. Selector 1: colour by the 3-bit set,
// (37 * 255 + 32) >> 6 = 147, alpha by the 2-bit one, 0.
std::array<uint8_t, 16> Mode4(uint32_t rotation, uint32_t selector)
{
    BlockWriter w;
    w.Mode(4).Put(rotation, 2).Put(selector, 1);
    w.Put(31, 5).Put(0, 5).Put(0, 5).Put(0, 5).Put(0, 5).Put(0, 5);
    w.Put(0, 6).Put(63, 6);
    w.Put(0, 31);
    w.Put(3, 2);
    for (int i = 1; i < 16; ++i) w.Put(3, 3);
    EXPECT_EQ(w.Position(), 128);
    return w.Bytes();
}

// Mode 5: colour 127 red to black, alpha 200 at both ends, every index 0.
std::array<uint8_t, 16> Mode5(uint32_t rotation)
{
    BlockWriter w;
    w.Mode(5).Put(rotation, 2);
    w.Put(127, 7).Put(0, 7).Put(0, 7).Put(0, 7).Put(0, 7).Put(0, 7);
    w.Put(200, 8).Put(200, 8);
    return w.Bytes();
}

} // namespace

TEST(BlockDecodeBC7, HandBuiltBlocksDecodeToTheirTexels)
{
    const struct {
        std::string name;
        std::array<uint8_t, 16> block;
        Texels want;
    } cases[] = {
        {"mode 6 single colour with p-bits", Mode6Single(), All({255, 129, 1, 255})},
        {"mode 6 ramp through the 4-bit weights", Mode6Ramp(), Mode6RampTexels()},
        {"mode 1 two subsets, shared p-bits, anchor 15", Mode1TwoSubsets(), Mode1TwoSubsetsTexels()},
        {"mode 0 three subsets of partition 13", Mode0ThreeSubsets(), Mode0ThreeSubsetsTexels()},
        {"mode 4 no rotation", Mode4(0, 0), All({255, 0, 0, 108})},
        {"mode 4 alpha swapped with red", Mode4(1, 0), All({108, 0, 0, 255})},
        {"mode 4 alpha swapped with green", Mode4(2, 0), All({255, 108, 0, 0})},
        {"mode 4 alpha swapped with blue", Mode4(3, 0), All({255, 0, 108, 0})},
        {"mode 4 colour from the 3-bit indices", Mode4(0, 1), All({147, 0, 0, 0})},
        {"mode 5 no rotation", Mode5(0), All({255, 0, 0, 200})},
        {"mode 5 alpha swapped with blue", Mode5(3), All({255, 0, 200, 0})},
        {"reserved mode", {}, All({0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        const Texels got = Decode(c.block);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(got[i], c.want[i]) << c.name << ", texel " << i << ": " << int(got[i][0]) << " " << int(got[i][1])
                                         << " " << int(got[i][2]) << " " << int(got[i][3]);
    }
}

TEST(BlockDecodeBC7, AnImageOfBlocksIsPlacedRowByRowAndCutAtItsEdges)
{
    // A 6 x 5 image: 2 x 2 blocks, the last column and row cut.
    std::vector<uint8_t> blocks;
    const std::array<uint8_t, 16> kinds[4] = {Mode6Single(), Mode5(0), Mode0ThreeSubsets(), {}};
    for (const auto& b : kinds) blocks.insert(blocks.end(), b.begin(), b.end());
    const std::vector<uint8_t> image = BlockDecode_ToRGBA8(GpuFormat::BC7, blocks.data(), blocks.size(), 6, 5);
    ASSERT_EQ(image.size(), 6u * 5u * 4u);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &image[size_t(y * 6 + x) * 4];
        return BlockTexel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(3, 3), (BlockTexel{255, 129, 1, 255}));
    EXPECT_EQ(at(5, 0), (BlockTexel{255, 0, 0, 200}));
    EXPECT_EQ(at(1, 4), (BlockTexel{0, 247, 0, 255}));
    EXPECT_EQ(at(5, 4), (BlockTexel{0, 0, 0, 0}));
    // Input that stops short leaves the missing blocks zero.
    const std::vector<uint8_t> short_ = BlockDecode_ToRGBA8(GpuFormat::BC7, blocks.data(), 16, 6, 5);
    EXPECT_EQ(short_[(0 * 6 + 5) * 4 + 3], 0);
    EXPECT_EQ(short_[3], 255);
}
