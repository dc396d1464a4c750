// Stream chunks and the WAVE image loader. The loader trusts nothing in the image: every chunk
// header and body is checked against the image's end before it is read.
#include "audio/dval_buffer_chunk.h"

#include <cstring>

#include "audio/dval_al.h"
#include "audio/dval_context.h"
#include "audio/dval_platform.h"

void BufferChunk::SetFormat(int32_t rate, int32_t channels, int32_t bytesPerSample)
{
    // Rows 1, 2, 4, 6, 7, 8 channels; columns 1, 2, 4, 8 bytes; -1 where no format exists.
    static const int32_t kTable[6][4] = {
        {0x1100, 0x1101, 0x10010, 0x10012}, {0x1102, 0x1103, 0x10011, 0x10013}, {0x1204, 0x1205, 0x1206, -1},
        {0x120A, 0x120B, 0x120C, -1},       {0x120D, 0x120E, 0x120F, -1},       {0x1210, 0x1211, 0x1212, -1},
    };
    frequency = rate;
    int row = -1;
    switch (channels) {
    case 1: row = 0; break;
    case 2: row = 1; break;
    case 4: row = 2; break;
    case 6: row = 3; break;
    case 7: row = 4; break;
    case 8: row = 5; break;
    default: break;
    }
    int column = -1;
    switch (bytesPerSample) {
    case 1: column = 0; break;
    case 2: column = 1; break;
    case 4: column = 2; break;
    case 8: column = 3; break;
    default: break;
    }
    format = row >= 0 && column >= 0 ? kTable[row][column] : -1;
    if (format == -1) DVAL_Log(2, "Error: Failed to set buffer format\n");
}

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

uint32_t LoadWavFromMemory(const void* image, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (bytes == nullptr || size < 4) return 0;
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return 0;
    size_t at = 12;
    bool haveFormat = false;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    for (;;) {
        if (size - at < 8) return 0;
        const uint8_t* id = bytes + at;
        const uint32_t chunkSize = ReadU32(bytes + at + 4);
        at += 8;
        if (chunkSize > size - at) return 0;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (chunkSize < 16) return 0;
            const uint16_t tag = ReadU16(bytes + at);
            channels = ReadU16(bytes + at + 2);
            rate = ReadU32(bytes + at + 4);
            bits = ReadU16(bytes + at + 14);
            if (tag != 1) return 0;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return 0;
            return CreateBufferFromPcm(bytes + at, chunkSize, channels, bits, int32_t(rate));
        }
        at += chunkSize;
        if ((chunkSize & 1) != 0) {
            if (at >= size) return 0;
            ++at;
        }
    }
}

uint32_t CreateBufferFromPcm(const void* data, uint32_t size, int32_t channels, int32_t bitsPerSample,
                             int32_t sampleRate)
{
    uint32_t id = 0;
    dvalGenBuffers(1, &id);
    if (dvalGetError() != AL_NO_ERROR) return 0;
    uint32_t format = 0;
    if (channels == 1 && bitsPerSample == 8)
        format = AL_FORMAT_MONO8;
    else if (channels == 1 && bitsPerSample == 16)
        format = AL_FORMAT_MONO16;
    else if (channels == 2 && bitsPerSample == 8)
        format = AL_FORMAT_STEREO8;
    else if (channels == 2 && bitsPerSample == 16)
        format = AL_FORMAT_STEREO16;
    if (format == 0 || size > uint32_t(INT32_MAX)) {
        dvalDeleteBuffers(1, &id);
        return 0;
    }
    dvalBufferData(id, format, data, int32_t(size), sampleRate);
    if (dvalGetError() != AL_NO_ERROR) {
        dvalDeleteBuffers(1, &id);
        return 0;
    }
    return id;
}
