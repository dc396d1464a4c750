// Core buffers and the format table. Only the context's list owns buffer records.
#include "audio/dval_buffer.h"

#include <algorithm>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_context.h"

namespace {

struct FormatRow {
    uint32_t code;
    int32_t channels;
    int32_t bytes;
};

constexpr FormatRow kFormats[] = {
    {0x1100, 1, 1},  {0x1101, 1, 2},  {0x1102, 2, 1},  {0x1103, 2, 2},  {0x1204, 4, 1},  {0x1205, 4, 2},
    {0x1206, 4, 4},  {0x120A, 6, 1},  {0x120B, 6, 2},  {0x120C, 6, 4},  {0x120D, 7, 1},  {0x120E, 7, 2},
    {0x120F, 7, 4},  {0x1210, 8, 1},  {0x1211, 8, 2},  {0x1212, 8, 4},  {0x10004, 4, 1}, {0x10005, 4, 2},
    {0x10010, 1, 4}, {0x10011, 2, 4}, {0x10012, 1, 8}, {0x10013, 2, 8},
};

// trunc(frequency x seconds) as an unsigned frame count; negative and NaN times give 0.
uint32_t FramesAt(int32_t frequency, double seconds)
{
    const double frames = double(frequency) * seconds;
    if (!(frames > 0.0)) return 0;
    if (frames >= 4294967295.0) return UINT32_MAX;
    return uint32_t(frames);
}

const FormatRow* FindFormatRow(uint32_t format)
{
    for (const FormatRow& row : kFormats)
        if (row.code == format) return &row;
    return nullptr;
}

// Shared by dvalBufferData and dvalBufferChunk; the caller holds the lock.
uint32_t LoadIntoBuffer(ALCcontext* context, uint32_t id, uint32_t format, const void* data, int32_t size,
                        int32_t frequency, ALbuffer** loaded)
{
    ALbuffer* buffer = context->FindBuffer(id);
    if (buffer == nullptr || size <= 0) return AL_INVALID_VALUE;
    if (!dvalFormatLoadable(format)) return AL_INVALID_ENUM;
    const uint32_t code = buffer->LoadData(data, size, frequency, format);
    if (code == AL_NO_ERROR) *loaded = buffer;
    return code;
}

} // namespace

int32_t dvalFormatChannels(uint32_t format)
{
    const FormatRow* row = FindFormatRow(format);
    return row != nullptr ? row->channels : 0;
}

int32_t dvalFormatSampleBytes(uint32_t format)
{
    const FormatRow* row = FindFormatRow(format);
    return row != nullptr ? row->bytes : 0;
}

bool dvalFormatLoadable(uint32_t format)
{
    return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE);
}

uint32_t ALbuffer::LoadData(const void* bytes, int32_t byteCount, int32_t rate, uint32_t formatCode)
{
    const uint32_t frameSize = uint32_t(dvalFormatChannels(formatCode) * dvalFormatSampleBytes(formatCode));
    if (frameSize == 0 || byteCount < 0 || uint32_t(byteCount) % frameSize != 0) return AL_INVALID_VALUE;
    length = loopEnd = uint32_t(byteCount) / frameSize;
    loopStart = 0;
    data = bytes;
    format = formatCode;
    size = uint32_t(byteCount);
    frequency = rate;
    return AL_NO_ERROR;
}

void ALbuffer::SetLoopEnd(double seconds)
{
    uint32_t e = FramesAt(frequency, seconds);
    if (e == 0) e = length;
    const uint32_t lowest = std::min(length, loopStart + 1);
    loopEnd = std::min(length, std::max(e, lowest));
}

void ALbuffer::SetLoopStart(double seconds)
{
    const uint32_t end = loopEnd != 0 ? loopEnd : length;
    const uint32_t limit = end > 0 ? end - 1 : 0;
    loopStart = std::min(limit, FramesAt(frequency, seconds));
}

void dvalGenBuffers(int32_t count, uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) {
        for (int32_t i = 0; i < count; ++i) ids[i] = 0;
        dvalSetError(AL_INVALID_OPERATION);
        return;
    }
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i) {
        auto* buffer = new ALbuffer;
        buffer->id = context->bufferIdCounter++;
        buffer->previous = context->bufferTail;
        if (context->bufferTail != nullptr)
            context->bufferTail->next = buffer;
        else
            context->bufferHead = buffer;
        context->bufferTail = buffer;
        ids[i] = buffer->id;
    }
}

void dvalDeleteBuffers(int32_t count, const uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i) {
        ALbuffer* buffer = context->FindBuffer(ids[i]);
        if (buffer == nullptr) continue;
        (buffer->previous != nullptr ? buffer->previous->next : context->bufferHead) = buffer->next;
        (buffer->next != nullptr ? buffer->next->previous : context->bufferTail) = buffer->previous;
        if (buffer->ownsData) DVAL_Free(const_cast<void*>(buffer->data));
        buffer->data = nullptr;
        delete buffer;
    }
}

void dvalBufferData(uint32_t id, uint32_t format, const void* data, int32_t size, int32_t frequency)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    ALbuffer* loaded = nullptr;
    const uint32_t code = LoadIntoBuffer(context, id, format, data, size, frequency, &loaded);
    if (code != AL_NO_ERROR) dvalSetError(code);
}

void dvalBufferChunk(const BufferChunk& chunk)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    ALbuffer* loaded = nullptr;
    const uint32_t code = LoadIntoBuffer(context, uint32_t(chunk.bufferId), uint32_t(chunk.format), chunk.memory,
                                         int32_t(chunk.used), chunk.frequency, &loaded);
    if (code != AL_NO_ERROR)
        dvalSetError(code);
    else
        loaded->positionMap = &chunk.positionMap;
}

bool dvalIsBuffer(uint32_t id)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr || id == 0) return false;
    DVAL_MutexLock lock(context->lock);
    return context->FindBuffer(id) != nullptr;
}

void dvalBufferName(uint32_t id, const char* text)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (ALbuffer* buffer = context->FindBuffer(id)) buffer->name = text != nullptr ? text : "";
}

void dvalBufferOwnData(uint32_t id)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (ALbuffer* buffer = context->FindBuffer(id)) buffer->ownsData = true;
}
