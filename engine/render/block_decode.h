// Decoding of block-compressed images (4 x 4 texel blocks) to R8G8B8A8, for
// devices that cannot sample the block formats themselves.
// Invariants: the output always holds width x height texels; texels of blocks
// past the end of the input are left zero; a BC7 block of the reserved mode
// (first byte 0) decodes to transparent black.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu.h"

// True for the block formats decoded here (BC1, BC2, BC3, BC7).
bool BlockDecode_Supported(GpuFormat format);
// Decodes one level of width x height texels stored as rows of blocks.
std::vector<uint8_t> BlockDecode_ToRGBA8(GpuFormat format, const uint8_t* blocks, size_t byteCount, int32_t width,
                                         int32_t height);
// One BC7 block (16 bytes) to its 16 texels, row by row, 4 bytes R, G, B, A each.
void BlockDecode_BC7Block(const uint8_t block[16], uint8_t texels[64]);
