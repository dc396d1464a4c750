#include "data/buffer.h"
#include "data/buffer_value_access.h"

#include <cstring>
#include <string>

#include "script/conversions.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/value_text.h"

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

// Converts a script value into the bytes of a fixed-size element; false when
// the type has no fixed size.
bool EncodeElement(int32_t dataType, RValue* value, uint8_t* temp)
{
    switch (dataType) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_S32: {
        int32_t i32 = RValue_ToInt32(value);
        std::memcpy(temp, &i32, 4); // little-endian: the low bytes
        return true;
    }
    case BUFFER_BOOL: temp[0] = RValue_ToBool(value) ? 1 : 0; return true;
    case BUFFER_U32:
    case BUFFER_U64: {
        int64_t i64 = RValue_ToInt64(value);
        std::memcpy(temp, &i64, 8);
        return true;
    }
    case BUFFER_F16: {
        uint16_t half = Buffer_FloatToHalf(float(RValue_ToReal(value)));
        std::memcpy(temp, &half, 2);
        return true;
    }
    case BUFFER_F32: {
        float f = float(RValue_ToReal(value));
        std::memcpy(temp, &f, 4);
        return true;
    }
    case BUFFER_F64: {
        double real = RValue_ToReal(value);
        std::memcpy(temp, &real, 8);
        return true;
    }
    default: return false;
    }
}

void DecodeElement(int32_t dataType, const uint8_t* temp, RValue* out)
{
    switch (dataType) {
    case BUFFER_U8: RValue_InitInt32(out, temp[0]); break;
    case BUFFER_S8: RValue_InitInt32(out, int8_t(temp[0])); break;
    case BUFFER_U16: RValue_InitInt32(out, LoadLE<uint16_t>(temp)); break;
    case BUFFER_S16: RValue_InitInt32(out, LoadLE<int16_t>(temp)); break;
    case BUFFER_U32: RValue_InitInt64(out, LoadLE<uint32_t>(temp)); break;
    case BUFFER_S32: RValue_InitInt32(out, LoadLE<int32_t>(temp)); break;
    case BUFFER_F16: RValue_InitReal(out, Buffer_HalfToFloat(LoadLE<uint16_t>(temp))); break;
    case BUFFER_F32: RValue_InitReal(out, LoadLE<float>(temp)); break;
    case BUFFER_F64: RValue_InitReal(out, LoadLE<double>(temp)); break;
    case BUFFER_BOOL: RValue_InitInt32(out, temp[0]); break;
    case BUFFER_U64: RValue_InitInt64(out, LoadLE<int64_t>(temp)); break;
    default: RValue_InitReal(out, 0); break;
    }
}

uint8_t* AlignedData(uint8_t* block, int32_t alignment)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<uint8_t*>((p + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1));
}

} // namespace

uint16_t Buffer_FloatToHalf(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    auto sign = uint16_t((f >> 16) & 0x8000);
    int32_t exponent = int32_t((f >> 23) & 0xff);
    uint32_t mantissa = f & 0x7fffff;
    if (exponent == 0xff) return uint16_t(sign | (mantissa ? 0x7E00 : 0x7C00));
    int32_t e = exponent - 127 + 15;
    if (e >= 31) return uint16_t(sign | 0x7C00);
    if (e <= 0) {
        if (e < -10) return sign;
        uint32_t m = (mantissa | 0x800000) + 0x1000;
        return uint16_t(sign | (m >> (14 - e)));
    }
    uint32_t m = mantissa + 0x1000;
    if (m & 0x800000) {
        m = 0;
        ++e;
        if (e >= 31) return uint16_t(sign | 0x7C00);
    }
    return uint16_t(sign | uint32_t(e) << 10 | m >> 13);
}

float Buffer_HalfToFloat(uint16_t half)
{
    uint32_t sign = uint32_t(half & 0x8000) << 16;
    uint32_t e = (half >> 10) & 0x1f;
    uint32_t m = half & 0x3ff;
    uint32_t f;
    if (e == 0x1f) {
        f = sign | 0x7f800000 | m << 13;
    } else if (e == 0) {
        if (m == 0) {
            f = sign;
        } else {
            int32_t shift = 0;
            while (!(m & 0x400)) {
                m <<= 1;
                ++shift;
            }
            f = sign | uint32_t(127 - 15 + 1 - shift) << 23 | (m & 0x3ff) << 13;
        }
    } else {
        f = sign | (e + 127 - 15) << 23 | m << 13;
    }
    float out;
    std::memcpy(&out, &f, 4);
    return out;
}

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
    // Worked in 64 bits: a cursor sought near the top of the range must not
    // wrap negative when rounded up.
    int64_t c = ((int64_t(cursor) + wrapOffset + alignment - 1) & ~int64_t(alignment - 1)) - wrapOffset;
    if (c < size) {
        cursor = int32_t(c);
        return true;
    }
    if (type != BUFFER_WRAP || size == 0) {
        cursor = int32_t(c > kMaxBufferSize ? kMaxBufferSize : c);
        return false;
    }
    const int64_t laps = c / size;
    wrapOffset = int32_t((wrapOffset + (laps % alignment) * (size % alignment)) % alignment);
    cursor = int32_t(c - laps * size);
    return true;
}

// Grows to the first of size, 2 x size, 4 x size ... (from 4) that holds need.
bool IBuffer::GrowToHold(int64_t need)
{
    if (need > kMaxBufferSize) return false;
    int64_t grown = size > 0 ? size : 4;
    while (grown < need) grown *= 2;
    if (grown > kMaxBufferSize) grown = kMaxBufferSize;
    Resize(int32_t(grown));
    return size >= need;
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

std::string Buffer_ElementText(const RValue* value, int32_t dataType)
{
    std::string text = RValue_ToText(value);
    text.resize(std::strlen(text.c_str()));
    if (dataType == BUFFER_STRING) text.push_back('\0');
    return text;
}

int32_t IBuffer::Write(int32_t dataType, RValue* value)
{
    if (!AlignCursor() && type != BUFFER_GROW) return BUFFER_NO_ROOM;
    if (dataType < BUFFER_U8 || dataType > BUFFER_TEXT) return BUFFER_INVALID;

    uint8_t temp[8];
    const uint8_t* bytes = temp;
    int32_t n = Buffer_SizeOf(dataType);
    std::string text;
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        text = Buffer_ElementText(value, dataType);
        bytes = reinterpret_cast<const uint8_t*>(text.data());
        n = int32_t(text.size());
    } else {
        EncodeElement(dataType, value, temp);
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
    if (n == 0) return BUFFER_INVALID;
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
    DecodeElement(dataType, temp, out);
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
        } else if (type == BUFFER_WRAP || c < 0) {
            c = 0; // an empty wrap buffer has nowhere to go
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

bool IBuffer::GatherAt(int64_t offset, uint8_t* out, int32_t n) const
{
    if (type == BUFFER_WRAP) {
        if (size == 0) return false;
        for (int32_t i = 0; i < n; ++i) out[i] = data[(offset + i) % size];
        return true;
    }
    if (offset + n > size) return false;
    std::memcpy(out, data + offset, size_t(n));
    return true;
}

void IBuffer::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    if (offset < 0 || size == 0) return;
    int64_t at = type == BUFFER_WRAP ? offset % size : offset;
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        if (at >= size) return;
        const uint8_t* start = data + at;
        const void* end = std::memchr(start, 0, size_t(size - at));
        size_t length = end ? size_t(static_cast<const uint8_t*>(end) - start) : size_t(size - at);
        std::string text(reinterpret_cast<const char*>(start), length);
        RValue_FreeIfOwned(out);
        RValue_InitStringCopy(out, text.c_str());
        return;
    }
    uint8_t temp[8];
    int32_t n = Buffer_SizeOf(dataType);
    if (!GatherAt(at, temp, n)) return;
    RValue_FreeIfOwned(out);
    DecodeElement(n ? dataType : 0, temp, out);
}

void IBuffer::Poke(int32_t offset, int32_t dataType, RValue* value)
{
    if (offset < 0 || size == 0 || dataType < BUFFER_U8 || dataType > BUFFER_TEXT) return;
    uint8_t temp[8];
    const uint8_t* bytes = temp;
    int32_t n = Buffer_SizeOf(dataType);
    std::string text;
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        text = Buffer_ElementText(value, dataType);
        bytes = reinterpret_cast<const uint8_t*>(text.data());
        n = int32_t(text.size());
    } else {
        EncodeElement(dataType, value, temp);
    }
    if (type == BUFFER_WRAP) {
        int64_t at = offset % size;
        for (int32_t i = 0; i < n; ++i) {
            int64_t pos = (at + i) % size;
            data[pos] = bytes[i];
            if (pos + 1 > usedSize) usedSize = int32_t(pos + 1);
        }
        return;
    }
    if (int64_t(offset) + n > size) return;
    std::memcpy(data + offset, bytes, size_t(n));
    if (offset + n > usedSize) usedSize = offset + n;
}

int32_t IBuffer::WriteArray(int32_t dataType, const void* bytes, int32_t count)
{
    if (dataType != BUFFER_U8) return BUFFER_TYPE_NOT_ALLOWED;
    if (count < 0 || cursor < 0) return BUFFER_INVALID;
    int64_t need = int64_t(cursor) + count;
    if (need > size) {
        if (type != BUFFER_GROW) return BUFFER_NO_ROOM;
        if (need > kMaxBufferSize) return BUFFER_INVALID;
        int64_t doubled = int64_t(size) * 2;
        Resize(int32_t(doubled > need && doubled <= kMaxBufferSize ? doubled : need));
        if (need > size) return BUFFER_INVALID;
    }
    if (count > 0) std::memcpy(data + cursor, bytes, size_t(count));
    cursor += count;
    NoteWritten();
    return BUFFER_OK;
}

int32_t IBuffer::WriteRaw(const void* bytes, int32_t elementSize, int32_t count)
{
    if (elementSize <= 0 || count <= 0) return 0;
    int64_t n = int64_t(elementSize) * count;
    auto* src = static_cast<const uint8_t*>(bytes);
    if (type == BUFFER_WRAP) {
        if (size == 0) return 0;
        if (n > kMaxBufferSize) return 0;
        cursor = int32_t(((int64_t(cursor) % size) + size) % size);
        for (int64_t i = 0; i < n; ++i) {
            data[cursor] = src[i];
            if (cursor + 1 > usedSize) usedSize = cursor + 1;
            if (++cursor >= size) cursor = 0;
        }
        return int32_t(n);
    }
    if (cursor < 0) cursor = 0;
    if (type == BUFFER_GROW && cursor + n > size) {
        if (cursor + n > kMaxBufferSize) return 0;
        Resize(int32_t(cursor + n));
    }
    if (cursor >= size) return 0;
    if (n > size - cursor) n = size - cursor;
    std::memcpy(data + cursor, src, size_t(n));
    cursor += int32_t(n);
    NoteWritten();
    return int32_t(n);
}

int32_t IBuffer::ReadRaw(void* out, int32_t elementSize, int32_t count)
{
    if (elementSize <= 0 || count <= 0) return 0;
    int64_t n = int64_t(elementSize) * count;
    auto* dst = static_cast<uint8_t*>(out);
    if (type == BUFFER_WRAP) {
        if (size == 0 || n > kMaxBufferSize) return 0;
        cursor = int32_t(((int64_t(cursor) % size) + size) % size);
        for (int64_t i = 0; i < n; ++i) {
            dst[i] = data[cursor];
            if (++cursor >= size) cursor = 0;
        }
        return int32_t(n);
    }
    if (cursor < 0) cursor = 0;
    if (cursor >= size) return 0;
    if (n > size - cursor) n = size - cursor;
    std::memcpy(dst, data + cursor, size_t(n));
    cursor += int32_t(n);
    return int32_t(n);
}

void IBuffer::Resize(int32_t newSize)
{
    if (newSize < 0) return;
    auto* bigger =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(newSize) + size_t(alignment), __FILE__, __LINE__, true));
    if (!bigger) return;
    uint8_t* newData = AlignedData(bigger, alignment);
    int32_t keep = size < newSize ? size : newSize;
    if (data && keep > 0) std::memcpy(newData, data, size_t(keep));
    if (ownsMemory) MemoryManager::Free(block);
    block = bigger;
    blockSize = newSize + alignment;
    data = newData;
    size = newSize;
    ownsMemory = true;
    if (cursor >= size) {
        cursor = 0;
        wrapOffset = 0;
    }
    NoteWritten();
}

Buffer_Fast::~Buffer_Fast() = default;

int32_t Buffer_Fast::Write(int32_t dataType, RValue* value)
{
    if (dataType != BUFFER_U8) return BUFFER_TYPE_NOT_ALLOWED;
    if (cursor < 0 || cursor >= size) return BUFFER_NO_ROOM;
    data[cursor] = uint8_t(RValue_ToInt32(value));
    if (cursor >= usedSize) usedSize = cursor + 1;
    ++cursor;
    return BUFFER_OK;
}

int32_t Buffer_Fast::Read(int32_t dataType, RValue* out)
{
    RValue_FreeIfOwned(out);
    RValue_InitReal(out, 0);
    if (dataType != BUFFER_U8) return BUFFER_TYPE_NOT_ALLOWED;
    if (cursor < 0 || cursor >= size) return BUFFER_NO_ROOM;
    RValue_InitReal(out, data[cursor++]);
    return BUFFER_OK;
}

void Buffer_Fast::Peek(int32_t offset, int32_t dataType, RValue* out)
{
    RValue_FreeIfOwned(out);
    RValue_InitReal(out, dataType == BUFFER_U8 && offset >= 0 && offset < size ? data[offset] : 0);
}

void Buffer_Fast::Poke(int32_t offset, int32_t dataType, RValue* value)
{
    if (dataType != BUFFER_U8 || offset < 0 || offset >= size) return;
    data[offset] = uint8_t(RValue_ToInt32(value));
    if (offset >= usedSize) usedSize = offset + 1;
}

namespace {
// Wherever buffers exist, the runtime writes and reads values through them.
const bool s_valueAccessInstalled = (Buffer_InstallValueAccess(), true);
} // namespace
