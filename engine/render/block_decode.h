// Decoding of block-compressed images (4 x 4 texel blocks) to R8G8B8A8, for
// devices that cannot sample the block formats themselves.
// Invariant: the output always holds width x height texels; texels of blocks
// past the end of the input are left zero.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu.h"

// True for the block formats decoded here (BC1, BC2, BC3).
bool BlockDecode_Supported(GpuFormat format);
// Decodes one level of width x height texels stored as rows of blocks.
std::vector<uint8_t> BlockDecode_ToRGBA8(GpuFormat format, const uint8_t* blocks, size_t byteCount, int32_t width,
                                         int32_t height);
