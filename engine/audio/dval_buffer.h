// Buffers of the audio core: blocks of interleaved PCM frames that sources play, with loop points
// in frames, an optional name and, for stream chunks, the chunk's position map. A buffer refers
// to its data and copies nothing; it frees the data only when it owns it. Ids rise from 1 and are
// never handed out twice. Every operation takes the context lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BufferChunk;

struct PositionMapEntry {
    uint64_t chunkFrame;
    uint64_t streamFrame;
};

struct ALbuffer {
    ALbuffer* next = nullptr;
    ALbuffer* previous = nullptr;
    ALbuffer* queueNext = nullptr;
    ALbuffer* queuePrevious = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    uint32_t format = 0;
    int32_t frequency = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t length = 0;
    bool ownsData = false;
    uint32_t id = 0;
    std::string name;
    const std::vector<PositionMapEntry>* positionMap = nullptr;

    // Stores the data when size is whole frames of the format (else AL_INVALID_VALUE, nothing changed).
    uint32_t LoadData(const void* bytes, int32_t byteCount, int32_t rate, uint32_t formatCode);
    uint32_t LoopLength() const { return loopEnd - loopStart; }
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
};

// Channels and bytes per sample of a format code; 0 for a code the core does not know.
int32_t dvalFormatChannels(uint32_t format);
int32_t dvalFormatSampleBytes(uint32_t format);
// Whether data of the format can be held in a buffer (mono and stereo, integer or float).
bool dvalFormatLoadable(uint32_t format);

void dvalGenBuffers(int32_t count, uint32_t* ids);
void dvalDeleteBuffers(int32_t count, const uint32_t* ids);
void dvalBufferData(uint32_t id, uint32_t format, const void* data, int32_t size, int32_t frequency);
void dvalBufferChunk(const BufferChunk& chunk);
bool dvalIsBuffer(uint32_t id);
void dvalBufferName(uint32_t id, const char* text);
void dvalBufferOwnData(uint32_t id);
