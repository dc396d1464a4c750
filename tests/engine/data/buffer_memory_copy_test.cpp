// Copies between plain memory blocks with the buffers' wrap rules: wrap
// sources and destinations go around their ends, others clip or refuse.
#include "data/buffer_memory_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> MemCopySource(int n)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(i + 1);
    return v;
}

TEST(BufferMemoryCopy, WrapRulesOnEitherSideAndRefusals)
{
    const std::vector<uint8_t> src = MemCopySource(8);
    struct Case {
        int32_t destinationLength, sourceOffset, size, destinationOffset;
        bool wrapDestination, wrapSource;
        int32_t end;
        std::vector<uint8_t> expected;
    } cases[] = {
        {8, 2, 4, 0, false, false, 4, {3, 4, 5, 6, 0, 0, 0, 0}},
        {8, 6, 4, 0, false, false, 2, {7, 8, 0, 0, 0, 0, 0, 0}},   // the source ends first
        {8, 6, 4, 0, false, true, 4, {7, 8, 1, 2, 0, 0, 0, 0}},    // around the source's end
        {8, 14, 2, 0, false, true, 2, {7, 8, 0, 0, 0, 0, 0, 0}},   // a wrap offset taken modulo
        {8, 0, 4, 6, true, false, 2, {3, 4, 0, 0, 0, 0, 1, 2}},    // around the destination's end
        {4, 0, -1, 1, false, false, 4, {0, 1, 2, 3}},              // clipped at the destination's end
        {8, -3, 2, -5, false, false, 2, {1, 2, 0, 0, 0, 0, 0, 0}}, // negative offsets count as 0
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(size_t(c.destinationLength), 0);
        EXPECT_EQ(Buffer_CopyMemoryToMemory(dst.data(), c.destinationLength, src.data(), 8, c.sourceOffset, c.size,
                                            c.destinationOffset, c.wrapDestination, c.wrapSource),
                  c.end)
            << c.sourceOffset << " " << c.destinationOffset;
        EXPECT_EQ(dst, c.expected) << c.sourceOffset << " " << c.destinationOffset;
    }
    std::vector<uint8_t> dst(8, 0);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dst.data(), 8, src.data(), 8, 8, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dst.data(), 8, src.data(), 8, 0, 1, 8, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(nullptr, 8, src.data(), 8, 0, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemoryToMemory(dst.data(), 0, src.data(), 8, 0, 1, 0, false, false), -1);
    EXPECT_EQ(Buffer_CopyOut(dst.data(), 8, src.data(), 8, 7, 3, true), 3);
    EXPECT_EQ(dst[0], 8);
    EXPECT_EQ(dst[2], 2);
}

} // namespace
