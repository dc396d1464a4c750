// The run-length tile stream: runs and literals decoded into exactly the cells
// expected, never past them and never past the stream's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rooms/room_layer_data.h"

namespace {

TEST(TileData, RunsAndLiteralsDecodeIntoTheExpectedCellsOnly)
{
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        int32_t count;
        std::vector<uint32_t> cells; // then the guard cell stays untouched
        int32_t produced;
    } cases[] = {
        {"a run of four then one literal", {0x83, 5, 0, 0, 0, 0x01, 7, 0, 0, 0}, 5, {5, 5, 5, 5, 7}, 5},
        {"two literals", {0x02, 1, 0, 0, 0, 2, 0, 0, 0}, 2, {1, 2}, 2},
        {"a run longer than the cells asked", {0x85, 9, 0, 0, 0}, 3, {9, 9, 9}, 3},
        {"literals past the cells asked", {0x03, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, 2, {1, 2}, 2},
        {"a stream that ends early", {0x83, 4, 0, 0, 0, 0x02, 6, 0}, 6, {4, 4, 4, 4, 0, 0}, 4},
    };
    constexpr uint32_t kGuard = 0xDEADBEEF;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> out(size_t(c.count) + 1, 0);
        out.back() = kGuard;
        const int32_t produced =
            TileData_DecodeRLE(c.stream.data(), c.stream.data() + c.stream.size(), out.data(), c.count);
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), c.cells);
        EXPECT_EQ(out.back(), kGuard);
        EXPECT_EQ(produced, c.produced);
    }
}

} // namespace
