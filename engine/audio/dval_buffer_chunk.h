// One decoded block of a stream and the loader of in-memory WAVE images. A chunk writes into
// memory it does not own and keeps where in it the stream's frame numbering starts or jumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/dval_buffer.h"

struct BufferChunk {
    BufferChunk(void* memory, uint64_t capacity, int32_t bufferId)
        : memory(memory), capacity(capacity), bufferId(bufferId)
    {}
    BufferChunk(BufferChunk&&) = default;
    BufferChunk& operator=(BufferChunk&&) = default;

    // Picks the format from channels and bytes per sample; -1 and an error line when none fits.
    void SetFormat(int32_t rate, int32_t channels, int32_t bytesPerSample);
    int64_t FreeBytes() const { return int64_t(capacity) - int64_t(used); }
    uint8_t* WritePointer() const { return static_cast<uint8_t*>(memory) + used; }
    void Commit(uint64_t bytes) { used += bytes; }
    void AddPosition(uint64_t chunkFrame, uint64_t streamFrame) { positionMap.push_back({chunkFrame, streamFrame}); }
    // Empties the chunk; format, frequency and buffer id stay.
    void Clear()
    {
        used = 0;
        positionMap.clear();
    }

    void* memory;
    uint64_t capacity;
    uint64_t used = 0;
    std::vector<PositionMapEntry> positionMap;
    int32_t bufferId;
    int32_t frequency = 0;
    int32_t format = -1;
};

// A core buffer over the image's PCM data (used in place), or 0.
uint32_t LoadWavFromMemory(const void* image, size_t size);
uint32_t CreateBufferFromPcm(const void* data, uint32_t size, int32_t channels, int32_t bitsPerSample,
                             int32_t sampleRate);
