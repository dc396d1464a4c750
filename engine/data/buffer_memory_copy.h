// Copies between two plain memory blocks with the buffers' wrap rules, for
// code that keeps its bytes outside the buffer table (vertex buffers).
#pragma once

#include <cstdint>

// Copies `size` bytes (negative: the source length) from source + sourceOffset
// to destination + destinationOffset. A wrap source takes its offset modulo
// its length and continues from its start; another source refuses an offset
// at or past its end and clips at it, a negative offset counting as 0. A wrap
// destination goes around its end; another clips at it. Nothing grows. The
// destination position after the last byte, or -1 (null blocks, lengths <= 0,
// nothing in range).
int32_t Buffer_CopyMemoryToMemory(void* destination, int32_t destinationLength, const void* source,
                                  int32_t sourceLength, int32_t sourceOffset, int32_t size, int32_t destinationOffset,
                                  bool wrapDestination, bool wrapSource);

// A script buffer's bytes into a block the caller owns (no destination wrap).
inline int32_t Buffer_CopyOut(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                              int32_t sourceOffset, int32_t size, bool wrapSource)
{
    return Buffer_CopyMemoryToMemory(destination, destinationLength, source, sourceLength, sourceOffset, size, 0, false,
                                     wrapSource);
}
