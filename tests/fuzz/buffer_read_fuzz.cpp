// Reads, peeks and raw reads of every data type at arbitrary offsets in every kind of buffer,
// over arbitrary bytes. Nothing may read outside the block, and the used size stays
// within the size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/buffer.h"
#include "script/value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length < 4) return 0;
    const int32_t kind = bytes[0] % 5, alignment = 1 << (bytes[1] % 11);
    const int32_t size = int32_t((length - 4) % 97);
    IBuffer* b = kind == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(size, kind, alignment))
                                     : new Buffer_Standard(size, kind, alignment);
    if (size > 0) std::memcpy(b->data, bytes + 4, size_t(size));
    uint8_t raw[128];
    for (size_t i = 4; i + 2 < length; i += 3) {
        const int32_t dataType = bytes[i] % 15;
        const int32_t offset = int32_t(int8_t(bytes[i + 1])) * 3;
        RValue out;
        RValue_InitReal(&out, 0);
        switch (bytes[i + 2] % 4) {
        case 0: b->Seek(bytes[i + 2] % 3, offset); break;
        case 1: b->Read(dataType, &out); break;
        case 2: b->Peek(offset, dataType, &out); break;
        default: b->ReadRaw(raw, 1 + bytes[i + 1] % 4, bytes[i] % 32); break;
        }
        RValue_FreeIfOwned(&out);
        if (b->usedSize < 0 || b->usedSize > b->size) std::abort();
    }
    delete b;
    return 0;
}
