#include "data/buffer_memory_copy.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t WrapInto(int64_t value, int64_t by) { return ((value % by) + by) % by; }

} // namespace

int32_t Buffer_CopyMemoryToMemory(void* destination, int32_t destinationLength, const void* source,
                                  int32_t sourceLength, int32_t sourceOffset, int32_t size, int32_t destinationOffset,
                                  bool wrapDestination, bool wrapSource)
{
    if (destination == nullptr || source == nullptr || destinationLength <= 0 || sourceLength <= 0) return -1;
    int64_t n = size < 0 ? sourceLength : size;
    int64_t from = sourceOffset;
    if (wrapSource) {
        from = WrapInto(from, sourceLength);
    } else {
        if (from >= sourceLength) return -1;
        if (from < 0) from = 0;
        if (n > sourceLength - from) n = sourceLength - from;
    }
    int64_t to = destinationOffset;
    if (wrapDestination) {
        to = WrapInto(to, destinationLength);
    } else {
        if (to < 0) to = 0;
        if (to >= destinationLength) return -1;
        if (n > destinationLength - to) n = destinationLength - to;
    }
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    // In pieces, each bounded by the room before either end.
    while (n > 0) {
        const int64_t piece = std::min({n, int64_t(sourceLength) - from, int64_t(destinationLength) - to});
        std::memcpy(out + to, in + from, size_t(piece));
        n -= piece;
        from += piece;
        to += piece;
        if (from >= sourceLength) from = 0;
        if (to >= destinationLength) {
            if (!wrapDestination) break;
            to = 0;
        }
    }
    return int32_t(to);
}
