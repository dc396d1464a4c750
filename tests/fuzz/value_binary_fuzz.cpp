// Reads the binary form of a value from arbitrary bytes in every kind of buffer. Whatever the
// bytes, the value read may hold no more items than the buffer has 4-byte words (a wrap buffer
// gives one lap of them), and what was read must write and read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/buffer.h"
#include "script/array.h"
#include "script/gc.h"
#include "script/string.h"
#include "script/value.h"

namespace {

int64_t CountItems(const RValue& v)
{
    int64_t n = 1;
    if (v.Kind() == VALUE_ARRAY && v.arr != nullptr)
        for (int32_t i = 0; i < v.arr->length; ++i) n += CountItems(v.arr->elements[i]);
    return n;
}

bool Same(const RValue& a, const RValue& b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case VALUE_STRING: return std::strcmp(RValue_StringText(&a), RValue_StringText(&b)) == 0;
    case VALUE_ARRAY:
        if (a.arr->length != b.arr->length) return false;
        for (int32_t i = 0; i < a.arr->length; ++i)
            if (!Same(a.arr->elements[i], b.arr->elements[i])) return false;
        return true;
    case VALUE_REAL:
    case VALUE_BOOL: return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
    default: return a.bits == b.bits;
    }
}

// Strings are counted references; arrays belong to the collector.
void FreeTree(RValue& v)
{
    if (v.Kind() == VALUE_ARRAY && v.arr != nullptr)
        for (int32_t i = 0; i < v.arr->length; ++i) FreeTree(v.arr->elements[i]);
    RValue_FreeIfOwned(&v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the buffer's kind and alignment; the rest is its block.
    if (size < 1 || size > 1 << 16) return 0;
    const int32_t kinds[] = {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP};
    const int32_t type = kinds[data[0] % 3];
    const int32_t alignment = 1 << ((data[0] >> 2) % 4);
    const int32_t bytes = int32_t(size - 1);
    Buffer_Standard buffer(bytes, type, alignment);
    if (bytes > 0) std::memcpy(buffer.data, data + 1, size_t(bytes));
    buffer.usedSize = bytes;

    RValue first;
    RValue_Deserialise(&first, &buffer);
    if (CountItems(first) > (bytes / 4 > 0 ? bytes / 4 : 1)) std::abort();

    Buffer_Standard again(16, BUFFER_GROW, alignment);
    RValue_Serialise(&first, &again);
    again.Seek(0, 0);
    RValue second;
    RValue_Deserialise(&second, &again);
    // Kinds that carry no payload come back as they are; a pointer never comes back.
    if (!Same(first, second)) std::abort();

    FreeTree(first);
    FreeTree(second);
    GC_CollectAll();
    return 0;
}
