// The memory stream. Reads never look past the size; writes grow the buffer by doubling.
#include "data/stream.h"

#include <zlib.h>

#include <cstring>

#include "platform/console.h"
#include "script/memory.h"

CStream::CStream(int64_t size)
{
    if (size > 0) {
        m_buffer = static_cast<uint8_t*>(MM_ALLOC(size_t(size)));
        if (m_buffer != nullptr) m_size = size;
    }
}

CStream::CStream(void* borrowed, int64_t size)
    : m_borrowed(true), m_size(borrowed != nullptr && size > 0 ? size : 0), m_buffer(static_cast<uint8_t*>(borrowed))
{}

CStream::~CStream()
{
    if (!m_borrowed) MM_FREE(m_buffer);
}

bool CStream::Reserve(int64_t n)
{
    if (m_position >= 0 && m_size - m_position >= n) return true;
    int64_t wanted = m_size * 2;
    if (wanted < m_position + n) wanted = m_position + n;
    uint8_t* grown;
    if (m_borrowed) {
        // Someone else's bytes are never reallocated: take a copy of them first.
        grown = static_cast<uint8_t*>(MM_ALLOC(size_t(wanted)));
        if (grown != nullptr && m_size > 0) std::memcpy(grown, m_buffer, size_t(m_size));
    } else {
        grown = static_cast<uint8_t*>(MM_REALLOC(m_buffer, size_t(wanted)));
    }
    if (grown == nullptr) return false;
    m_buffer = grown;
    m_borrowed = false;
    m_size = wanted;
    return true;
}

int64_t CStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_size + offset; break;
    default: break;
    }
    return m_position;
}

int64_t CStream::Read(void* dest, int64_t n)
{
    if (dest == nullptr || m_position < 0) return 0;
    int64_t count = m_size - m_position;
    if (n < count) count = n;
    if (count <= 0) return 0;
    std::memcpy(dest, m_buffer + m_position, size_t(count));
    m_position += count;
    return count;
}

int64_t CStream::Write(const void* src, int64_t n)
{
    if (src == nullptr || n <= 0 || m_position < 0 || !Reserve(n)) return 0;
    std::memcpy(m_buffer + m_position, src, size_t(n));
    m_position += n;
    return n;
}

template <typename T> void CStream::WriteValue(T value)
{
    if (m_position < 0 || !Reserve(sizeof(T))) return;
    std::memcpy(m_buffer + m_position, &value, sizeof(T)); // little-endian host
    m_position += sizeof(T);
}

// A value that starts inside the stream but runs past its end takes the bytes that are
// there and zeros for the rest; the position still moves past the value.
template <typename T> T CStream::ReadValue()
{
    if (m_position < 0 || m_position >= m_size) return T(0);
    uint8_t bytes[sizeof(T)] = {};
    const int64_t have = m_size - m_position < int64_t(sizeof(T)) ? m_size - m_position : int64_t(sizeof(T));
    std::memcpy(bytes, m_buffer + m_position, size_t(have));
    m_position += sizeof(T);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

void CStream::WriteInt32(int32_t value) { WriteValue(value); }
void CStream::WriteInt64(int64_t value) { WriteValue(value); }
void CStream::WriteDouble(double value) { WriteValue(value); }
int32_t CStream::ReadInt32() { return ReadValue<int32_t>(); }
int64_t CStream::ReadInt64() { return ReadValue<int64_t>(); }
double CStream::ReadDouble() { return ReadValue<double>(); }

void CStream::WriteString(const char* text)
{
    const int32_t length = text != nullptr ? int32_t(std::strlen(text)) : 0;
    WriteInt32(length);
    Write(text, length);
}

char* CStream::ReadString()
{
    const int32_t length = ReadInt32();
    if (length <= 0) return nullptr;
    char* text = new char[size_t(length) + 1]();
    Read(text, length);
    return text;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

void CStream::FromHex(const char* text)
{
    if (text == nullptr || *text == '\0') return;
    int64_t pairs = 0;
    while (HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0) ++pairs;
    uint8_t* bytes = pairs > 0 ? static_cast<uint8_t*>(MM_ALLOC(size_t(pairs))) : nullptr;
    for (int64_t i = 0; i < pairs; ++i) bytes[i] = uint8_t(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    if (!m_borrowed) MM_FREE(m_buffer);
    m_buffer = bytes;
    m_borrowed = false;
    m_size = pairs;
    m_position = 0;
}

char* CStream::ToHex() const
{
    const int64_t n = m_position < m_size ? m_position : m_size;
    if (n <= 0) return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    char* text = new char[size_t(n) * 2 + 1];
    for (int64_t i = 0; i < n; ++i) {
        text[2 * i] = kDigits[m_buffer[i] >> 4];
        text[2 * i + 1] = kDigits[m_buffer[i] & 15];
    }
    text[2 * n] = '\0';
    return text;
}

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) { return MM_ALLOC(size_t(items) * size); }
void ZFree(voidpf, voidpf block) { MM_FREE(block); }

} // namespace

int CStream::Inflate(CStream* output)
{
    constexpr int64_t kWindow = 16384;
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int result = inflateInit(&z);
    if (result != Z_OK) return result;
    uint8_t window[kWindow];
    result = Z_DATA_ERROR; // input that runs out before the end of the stream
    while (m_position >= 0 && m_position < m_size) {
        const int64_t chunk = m_size - m_position < kWindow ? m_size - m_position : kWindow;
        z.next_in = m_buffer + m_position;
        z.avail_in = uInt(chunk);
        m_position += chunk;
        int status;
        do {
            z.next_out = window;
            z.avail_out = uInt(kWindow);
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&z);
                return status;
            }
            const int64_t produced = kWindow - z.avail_out;
            if (produced > 0 && output->Write(window, produced) != produced) {
                inflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0 && status != Z_STREAM_END);
        if (status == Z_STREAM_END) {
            result = Z_OK;
            break;
        }
    }
    inflateEnd(&z);
    return result;
}

CStream* ZDecompressStream(CStream* source)
{
    const int32_t length = source->ReadInt32();
    int64_t start = 0;
    int64_t n = source->Size();
    if (length > 0) {
        // The block is used in place; a length past the end only takes what is there.
        start = source->Position();
        n = source->Size() - start;
        if (n < 0) n = 0;
        if (length < n) n = length;
        source->Seek(n, 1);
    } else {
        source->Seek(source->Size(), 0);
    }
    g_MainConsole->Output("ZDecompressStream %d\n", length);
    CStream input(source->Data() + start, n);
    CStream* output = new CStream(0);
    if (input.Inflate(output) != 0) {
        delete output;
        return nullptr;
    }
    g_MainConsole->Output("Done ZDecompressStream\n");
    output->Seek(0, 0);
    return output;
}
