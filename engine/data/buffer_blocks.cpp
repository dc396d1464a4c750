// Range operations of buffers: copies with the grow and wrap rules, fills, files
// through the save area, base64, digests and zlib. None moves the cursor; each
// keeps the used size within the size.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "script/checksum.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "script/conversions.h"
#include "script/memory.h"
#include "script/sha1.h"
#include "script/string.h"

namespace {

int64_t Mod(int64_t value, int64_t by) { return ((value % by) + by) % by; }

void RaiseUsed(IBuffer* b, int64_t position)
{
    if (position > b->usedSize) b->usedSize = int32_t(position < b->size ? position : b->size);
}

void SetString(RValue* out, const char* text)
{
    RValue_FreeIfOwned(out);
    RValue_InitStringCopy(out, text);
}

} // namespace

int32_t Buffer_CopyMemory(IBuffer* dst, const void* source, int32_t sourceLength, int32_t sourceOffset, int32_t size,
                          int32_t dstOffset, bool grow, bool wrapDst, bool wrapSrc)
{
    if (!dst || !source || sourceLength <= 0 || sourceOffset >= sourceLength) return -1;
    int64_t n = size < 0 ? sourceLength : size;
    int64_t from = sourceOffset;
    if (wrapSrc) {
        from = Mod(from, sourceLength);
    } else {
        if (from < 0) from = 0;
        if (n > sourceLength - from) n = sourceLength - from;
    }
    int64_t to = dstOffset;
    if (to < 0) to = wrapDst && dst->size > 0 ? Mod(to, dst->size) : 0;
    if (grow && dst->type == BUFFER_GROW && dst->size < to + n) {
        if (to + n > 2147483647) return -1;
        dst->Resize(int32_t(to + n));
        if (dst->size < to + n) return -1;
    } else if (dst->size == 0) {
        return -1;
    } else if (wrapDst) {
        to = Mod(to, dst->size);
    } else {
        if (to >= dst->size) return -1;
        if (n > dst->size - to) n = dst->size - to;
    }
    const auto* src = static_cast<const uint8_t*>(source);
    if (!wrapDst && !wrapSrc) {
        std::memcpy(dst->data + to, src + from, size_t(n));
        to += n;
        RaiseUsed(dst, to);
        return int32_t(to);
    }
    for (int64_t i = 0; i < n; ++i) {
        dst->data[to] = src[from];
        RaiseUsed(dst, to + 1);
        if (++from >= sourceLength) from = 0;
        if (++to >= dst->size && wrapDst) to = 0;
    }
    return int32_t(to);
}

void IBuffer::Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset,
                   bool onlyIfUsed)
{
    if (!destination) return;
    if (onlyIfUsed) {
        const int64_t used = usedSize;
        const int64_t left = used - (sourceOffset < used ? sourceOffset : used);
        const uint32_t asked = uint32_t(count);
        if ((int64_t(asked) < left ? int64_t(asked) : left) == 0) return;
    }
    Buffer_CopyMemory(destination, data, size, sourceOffset, count, destinationOffset,
                      destination->type == BUFFER_GROW || destination->size == 0, destination->type == BUFFER_WRAP,
                      type == BUFFER_WRAP);
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t dataType, RValue* value, int32_t stride, bool zeroGaps)
{
    if (size == 0 || dataType < BUFFER_U8 || dataType > BUFFER_TEXT) return;
    uint8_t temp[8] = {};
    const uint8_t* element = temp;
    int64_t n = Buffer_SizeOf(dataType);
    std::string text;
    if (dataType == BUFFER_STRING || dataType == BUFFER_TEXT) {
        text = Buffer_ElementText(value, dataType);
        element = reinterpret_cast<const uint8_t*>(text.data());
        n = int64_t(text.size());
    } else if (dataType == BUFFER_U16 || dataType == BUFFER_U32) {
        int32_t i32 = RValue_ToInt32(value);
        std::memcpy(temp, &i32, 4);
    } else {
        RValue one = *value;
        Buffer_Standard probe(8, BUFFER_FIXED, 1);
        probe.Poke(0, dataType, &one);
        std::memcpy(temp, probe.data, 8);
    }
    int64_t from = offset;
    int64_t length = count < 0 ? size : count;
    if (type == BUFFER_WRAP) {
        from = Mod(from, size);
    } else {
        if (from < 0 || from >= size) return;
        if (length > size - from) length = size - from;
    }
    const int64_t end = from + length;
    const bool wrap = type == BUFFER_WRAP;
    auto put = [&](int64_t at, const uint8_t* bytes, int64_t k) {
        for (int64_t i = 0; i < k; ++i) {
            int64_t p = wrap ? (at + i) % size : at + i;
            data[p] = bytes ? bytes[i] : 0;
            RaiseUsed(this, p + 1);
        }
    };
    if (stride > 0) {
        const int64_t k = n < stride ? n : stride;
        for (int64_t at = from; at < end; at += stride) {
            if (at + k <= end) put(at, element, k);
            if (zeroGaps) {
                int64_t gapStart = at + k < end ? at + k : end, gapEnd = at + stride < end ? at + stride : end;
                if (at + k > end) gapStart = at;
                put(gapStart, nullptr, gapEnd - gapStart);
            }
        }
        return;
    }
    if (n == 0) return;
    int64_t at = from;
    if (at % alignment == 0 && at + n <= end) {
        put(at, element, n);
        at += n;
    }
    while (at < end) {
        int64_t next = (at + alignment - 1) / alignment * alignment;
        if (next > end) next = end;
        if (zeroGaps) put(at, nullptr, next - at);
        at = next;
        if (at >= end) break;
        if (at + n > end) {
            if (zeroGaps) put(at, nullptr, end - at);
            break;
        }
        put(at, element, n);
        at += n;
    }
}

bool IBuffer::UsedRange(int32_t* offset, int32_t* count) const
{
    if (usedSize <= 0) {
        *offset = *count = 0;
        return false;
    }
    int32_t o = *offset < 0 ? 0 : *offset >= usedSize ? usedSize - 1 : *offset;
    int32_t n = *count < 0 ? usedSize : *count;
    if (n > usedSize - o) n = usedSize - o;
    *offset = o;
    *count = n;
    return n > 0;
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t count)
{
    if (!UsedRange(&offset, &count)) return LoadSave_WriteSaveFile(name, "", 0);
    return LoadSave_WriteSaveFile(name, data + offset, count);
}

bool IBuffer::Load(const char* name, int32_t fileOffset, int32_t count, int32_t bufferOffset)
{
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    int length = 0;
    uint8_t* file = LoadSave_ReadFile(name, &length);
    if (!file) return false;
    if (length > 0 && fileOffset < length) {
        if (fileOffset < 0) fileOffset = 0;
        int32_t n = count < 0 ? length : count;
        if (n > length - fileOffset) n = length - fileOffset;
        if (bufferOffset < 0) bufferOffset = 0;
        if (n > 0) {
            if (type == BUFFER_GROW || size > 0)
                Buffer_CopyMemory(this, file, length, fileOffset, n, bufferOffset, type == BUFFER_GROW,
                                  type == BUFFER_WRAP, type == BUFFER_WRAP);
        }
    }
    LoadSave_FreeBlock(file);
    return true;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count)
{
    UsedRange(&offset, &count);
    const int room = int(int64_t(count) * 4 / 3 + 4);
    std::string text(size_t(room), '\0');
    const int written = count > 0 ? Base64_Encode(data + offset, count, text.data(), room) : 0;
    text.resize(written > 0 ? size_t(written) : 0);
    SetString(out, text.c_str());
}

bool IBuffer::Base64Decode(const char* text, int32_t bufferOffset, int32_t count)
{
    if (!text) return false;
    const int length = Base64_DecodedLength(text);
    if (length <= 0) return false;
    std::string bytes(size_t(length) + 1, '\0');
    const int got = Base64_Decode(text, length + 1, reinterpret_cast<uint8_t*>(bytes.data()), false);
    if (got <= 0) return false;
    Buffer_CopyMemory(this, bytes.data(), got, 0, count, bufferOffset, type == BUFFER_GROW || size == 0,
                      type == BUFFER_WRAP, false);
    return true;
}

template <typename F> bool IBuffer::ForEachInRange(int32_t offset, int32_t count, F take) const
{
    if (size <= 0) return false;
    int64_t n = count < 0 ? size : count;
    int64_t at = offset;
    if (type == BUFFER_WRAP) {
        at = Mod(at, size);
        while (n > 0) {
            int64_t piece = size - at < n ? size - at : n;
            take(data + at, uint32_t(piece));
            n -= piece;
            at = 0;
        }
        return true;
    }
    at = at < 0 ? 0 : at >= size ? size - 1 : at;
    if (n > size - at) n = size - at;
    take(data + at, uint32_t(n));
    return true;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count)
{
    MD5Context ctx;
    MD5_Init(&ctx);
    if (!ForEachInRange(offset, count, [&](const uint8_t* p, uint32_t n) { MD5_Update(&ctx, p, n); })) return;
    MD5_Final(&ctx);
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + i * 2, 3, "%02x", ctx.digest[i]);
    SetString(out, text);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count)
{
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    if (!ForEachInRange(offset, count, [&](const uint8_t* p, uint32_t n) { SHA1_Input(&ctx, p, n); })) return;
    char text[41] = "";
    if (SHA1_Result(&ctx)) SHA1_DigestText(&ctx, text);
    SetString(out, text);
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t count)
{
    std::string joined;
    if (!ForEachInRange(offset, count,
                        [&](const uint8_t* p, uint32_t n) { joined.append(reinterpret_cast<const char*>(p), n); }))
        return;
    const uint32_t crc = CRC32_Compute(joined.data(), int64_t(joined.size()));
    RValue_FreeIfOwned(out);
    RValue_InitReal(out, double(crc));
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* outSize)
{
    *outSize = 0;
    if (!UsedRange(&offset, &count)) return nullptr;
    uLongf room = uLongf(count) + uLongf(count) / 100 + 12;
    if (compressBound(uLong(count)) > room) room = compressBound(uLong(count));
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(room, __FILE__, __LINE__, false));
    if (!block) return nullptr;
    if (compress2(block, &room, data + offset, uLong(count), Z_DEFAULT_COMPRESSION) != Z_OK) {
        MemoryManager::Free(block);
        return nullptr;
    }
    *outSize = int32_t(room);
    return block;
}

uint8_t* IBuffer::Decompress(int32_t* outSize)
{
    *outSize = 0;
    if (usedSize <= 0) return nullptr;
    z_stream stream{};
    int rc = inflateInit(&stream);
    if (rc != Z_OK) {
        g_MainConsole->Output("inflateInit failed with error:%d\n", rc);
        return nullptr;
    }
    // Inflates straight into the result, doubling it; output beyond the largest buffer, or a
    // block that cannot be had, gives null before any more is inflated.
    constexpr size_t kLimit = 2147483647u;
    size_t capacity = usedSize * 2 > 8192 ? size_t(usedSize) * 2 : 8192;
    if (capacity > kLimit) capacity = kLimit;
    auto* block = static_cast<uint8_t*>(std::malloc(capacity));
    stream.next_in = data;
    stream.avail_in = uInt(usedSize);
    size_t produced = 0;
    while (block != nullptr) {
        if (produced == capacity) {
            if (capacity == kLimit) {
                g_MainConsole->Output("inflate failed: the data is larger than a buffer can hold\n");
                break;
            }
            const size_t grown = capacity > kLimit / 2 ? kLimit : capacity * 2;
            auto* larger = static_cast<uint8_t*>(std::realloc(block, grown));
            if (larger == nullptr) {
                g_MainConsole->Output("inflate failed: out of memory\n");
                break;
            }
            block = larger;
            capacity = grown;
        }
        stream.next_out = block + produced;
        stream.avail_out = uInt(capacity - produced);
        rc = inflate(&stream, Z_NO_FLUSH);
        produced = capacity - stream.avail_out;
        if (rc == Z_STREAM_END) {
            inflateEnd(&stream);
            auto* result =
                static_cast<uint8_t*>(MemoryManager::Alloc(produced ? produced : 1, __FILE__, __LINE__, false));
            if (result != nullptr) {
                std::memcpy(result, block, produced);
                *outSize = int32_t(produced);
            }
            std::free(block);
            return result;
        }
        if (rc != Z_OK) {
            g_MainConsole->Output("inflate failed with error:%d %s\n", rc, stream.msg ? stream.msg : "");
            break;
        }
    }
    inflateEnd(&stream);
    std::free(block);
    return nullptr;
}
