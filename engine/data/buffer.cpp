#include "data/buffer.h"

#include <cstring>

#include "script/conversions.h"
#include "script/memory.h"
#include "script/string.h"

namespace {

constexpr int64_t kMaxBufferSize = 2147483647;

int32_t AlignmentFor(int32_t alignment)
{
    int32_t a = 1;
    while (a < alignment && a < 1024) a <<= 1;
    return a;
}

template <typename T> T LoadLE(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

} // namespace

int32_t Buffer_SizeOf(int32_t dataType)
{
    static const int32_t sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    return dataType >= 1 && dataType <= 13 ? sizes[dataType] : 0;
}

IBuffer::IBuffer(int32_t size_, int32_t type_, int32_t alignment_) : alignment(AlignmentFor(alignment_)), type(type_)
{
    int64_t bytes = int64_t(size_ > 0 ? size_ : 0) + alignment;
    block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(bytes), __FILE__, __LINE__, true));
    if (!block) return;
    blockSize = int32_t(bytes);
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    data = reinterpret_cast<uint8_t*>((p + alignment - 1) & ~uintptr_t(alignment - 1));
    size = size_ > 0 ? size_ : 0;
    ownsMemory = true;
    RValue_InitReal(&scratch, 0);
}

IBuffer::IBuffer(void* memory, int32_t size_, int32_t type_, int32_t alignment_, bool owns)
    : block(static_cast<uint8_t*>(memory)), blockSize(size_), data(static_cast<uint8_t*>(memory)),
      size(memory && size_ > 0 ? size_ : 0), alignment(AlignmentFor(alignment_)), type(type_), ownsMemory(owns)
{
    RValue_InitReal(&scratch, 0);
}

IBuffer::IBuffer() { RValue_InitReal(&scratch, 0); }

IBuffer::~IBuffer()
{
    RValue_FreeIfOwned(&scratch);
    if (ownsMemory) MemoryManager::Free(block);
    block = data = nullptr;
    size = usedSize = 0;
}

Buffer_Standard::~Buffer_Standard() = default;

bool IBuffer::AlignCursor()
{
    cursor = int32_t(((int64_t(cursor) + wrapOffset + alignment - 1) & ~int64_t(alignment - 1)) - wrapOffset);
    if (cursor < size) return true;
    if (type != BUFFER_WRAP || size == 0) return false;
    while (cursor >= size) {
        wrapOffset = int32_t((int64_t(wrapOffset) + size) % alignment);
        cursor -= size;
    }
    return true;
}

// Grows to the first of size, 2 x size, 4 x size ... (from 4) that holds need.
bool IBuffer::GrowToHold(int64_t need)
{
    if (need > kMaxBufferSize) return false;
    int64_t grown = size > 0 ? size : 4;
    while (grown < need) grown *= 2;
    if (grown > kMaxBufferSize) grown = kMaxBufferSize;
    auto* bigger = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(grown + alignment), __FILE__, __LINE__, true));
    if (!bigger) return false;
    uintptr_t p = reinterpret_cast<uintptr_t>(bigger);
    auto* newData = reinterpret_cast<uint8_t*>((p + alignment - 1) & ~uintptr_t(alignment - 1));
    if (data && size > 0) std::memcpy(newData, data, size_t(size));
    if (ownsMemory) MemoryManager::Free(block);
    block = bigger;
    blockSize = int32_t(grown + alignment);
    data = newData;
    size = int32_t(grown);
    ownsMemory = true;
    return true;
}

void IBuffer::NoteWritten()
{
    int32_t high = cursor > usedSize ? cursor : usedSize;
    usedSize = high < size ? high : size;
}

void IBuffer::WriteBytes(const uint8_t* bytes, int32_t n)
{
    if (type == BUFFER_WRAP) {
        for (int32_t i = 0; i < n; ++i) {
            data[cursor++] = bytes[i];
            NoteWritten();
            if (cursor >= size) {
                cursor = 0;
                wrapOffset = int32_t((int64_t(wrapOffset) + size) % alignment);
            }
        }
        return;
    }
    std::memcpy(data + cursor, bytes, size_t(n));
    cursor += n;
    NoteWritten();
}

int32_t IBuffer::Write(int32_t dataType, RValue* value)
{
    if (!AlignCursor() && type != BUFFER_GROW) return BUFFER_NO_ROOM;
    if (dataType < BUFFER_U8 || dataType > BUFFER_TEXT) return BUFFER_INVALID;

    uint8_t temp[8];
    const uint8_t* bytes = temp;
    int32_t n = Buffer_SizeOf(dataType);
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_S32: {
        int32_t i32 = RValue_ToInt32(value);
        std::memcpy(temp, &i32, size_t(n)); // little-endian: the low bytes
        break;
    }
    case BUFFER_BOOL: temp[0] = RValue_ToBool(value) ? 1 : 0; break;
    case BUFFER_U32:
    case BUFFER_U64: {
        int64_t i64 = RValue_ToInt64(value);
        std::memcpy(temp, &i64, size_t(n));
        break;
    }
    case BUFFER_F32: {
        float f = float(RValue_ToReal(value));
        std::memcpy(temp, &f, 4);
        break;
    }
    case BUFFER_F64: {
        double real = RValue_ToReal(value);
        std::memcpy(temp, &real, 8);
        break;
    }
    case BUFFER_STRING:
    case BUFFER_TEXT: {
        const char* text = RValue_StringText(value);
        if (!text) return BUFFER_INVALID;
        bytes = reinterpret_cast<const uint8_t*>(text);
        n = int32_t(std::strlen(text)) + (dataType == BUFFER_STRING ? 1 : 0);
        break;
    }
    default: // half precision is not written by this buffer yet
        return BUFFER_INVALID;
    }

    return PutBytes(bytes, n);
}

int32_t IBuffer::PutBytes(const uint8_t* bytes, int32_t n)
{
    if (int64_t(cursor) + n > size) {
        if (type == BUFFER_GROW) {
            if (!GrowToHold(int64_t(cursor) + n)) return BUFFER_INVALID;
        } else if (type != BUFFER_WRAP || size == 0) {
            return BUFFER_NO_ROOM;
        }
    }
    WriteBytes(bytes, n);
    return BUFFER_OK;
}

int32_t IBuffer::Read(int32_t dataType, RValue* out)
{
    RValue_FreeIfOwned(out);
    RValue_InitReal(out, 0);
    if (!AlignCursor()) {
        RValue_InitReal(out, BUFFER_READ_PAST_END);
        return BUFFER_INVALID;
    }
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        char* text = ReadString();
        RValue_InitStringCopy(out, text ? text : "");
        MemoryManager::Free(text);
        return BUFFER_OK;
    }
    int32_t n = Buffer_SizeOf(dataType);
    if (n == 0 || dataType == BUFFER_F16) return BUFFER_INVALID;
    uint8_t temp[8];
    if (int64_t(cursor) + n > size) {
        if (type != BUFFER_WRAP) {
            RValue_InitReal(out, BUFFER_READ_PAST_END);
            return BUFFER_INVALID;
        }
        for (int32_t i = 0; i < n; ++i) {
            temp[i] = data[cursor++];
            if (cursor >= size) {
                cursor = 0;
                wrapOffset = int32_t((int64_t(wrapOffset) + size) % alignment);
            }
        }
    } else {
        std::memcpy(temp, data + cursor, size_t(n));
        cursor += n;
    }
    switch (dataType) {
    case BUFFER_U8: RValue_InitInt32(out, temp[0]); break;
    case BUFFER_S8: RValue_InitInt32(out, int8_t(temp[0])); break;
    case BUFFER_U16: RValue_InitInt32(out, LoadLE<uint16_t>(temp)); break;
    case BUFFER_S16: RValue_InitInt32(out, LoadLE<int16_t>(temp)); break;
    case BUFFER_U32: RValue_InitInt64(out, LoadLE<uint32_t>(temp)); break;
    case BUFFER_S32: RValue_InitInt32(out, LoadLE<int32_t>(temp)); break;
    case BUFFER_F32: RValue_InitReal(out, LoadLE<float>(temp)); break;
    case BUFFER_F64: RValue_InitReal(out, LoadLE<double>(temp)); break;
    case BUFFER_BOOL: RValue_InitInt32(out, temp[0]); break;
    case BUFFER_U64: RValue_InitInt64(out, LoadLE<int64_t>(temp)); break;
    default: break;
    }
    return BUFFER_OK;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case 0:
        cursor = offset > 0 ? offset : 0;
        wrapOffset = 0;
        break;
    case 1: {
        int64_t c = int64_t(cursor) + offset;
        if (type == BUFFER_WRAP && size > 0) {
            while (c < 0) {
                c += size;
                wrapOffset = int32_t((int64_t(wrapOffset) + alignment - size % alignment) % alignment);
            }
            while (c >= size) {
                c -= size;
                wrapOffset = int32_t((int64_t(wrapOffset) + size) % alignment);
            }
        } else if (c < 0) {
            c = 0;
        }
        cursor = int32_t(c > kMaxBufferSize ? kMaxBufferSize : c);
        break;
    }
    case 2: {
        int32_t back = offset > 0 ? offset : 0;
        cursor = size - (back < size ? back : size);
        wrapOffset = 0;
        break;
    }
    default: break;
    }
    return cursor;
}

int32_t IBuffer::WriteString(const char* text)
{
    if (!AlignCursor() && type != BUFFER_GROW) return BUFFER_NO_ROOM;
    if (!text) text = "\x04";
    return PutBytes(reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)) + 1);
}

char* IBuffer::ReadString()
{
    if (!AlignCursor()) return nullptr;
    const uint8_t* start = data + cursor;
    const void* end = std::memchr(start, 0, size_t(size - cursor));
    int32_t length = end ? int32_t(static_cast<const uint8_t*>(end) - start) : size - cursor;
    char* copy = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    if (!copy) return nullptr;
    std::memcpy(copy, start, size_t(length));
    copy[length] = 0;
    cursor += length + 1;
    return copy;
}
