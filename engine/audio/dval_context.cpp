// The core context, the current-context and last-error globals, and the core listener. Both
// globals are read by the mixing thread as well, so they are atomic.
#include "audio/dval_context.h"

#include "audio/dval_buffer.h"
#include "audio/dval_source.h"

namespace {

std::atomic<ALCcontext*> g_alCurrentContext{nullptr};
std::atomic<uint32_t> g_alError{AL_NO_ERROR};

void FreeBufferRecord(ALbuffer* buffer)
{
    if (buffer->ownsData) DVAL_Free(const_cast<void*>(buffer->data));
    delete buffer;
}

} // namespace

ALCcontext::ALCcontext(ALCdevice_struct* device) : device(device)
{
    playing.max_load_factor(1.0f);
    playing.rehash(8);
}

// Sources and buffers still held are freed with the context (their owners are gone with the library).
ALCcontext::~ALCcontext()
{
    for (ALsource* source : sources) delete source;
    for (ALsource* source : releasedSources) delete source;
    sources.clear();
    releasedSources.clear();
    playing.clear();
    ALbuffer* buffer = bufferHead;
    while (buffer != nullptr) {
        ALbuffer* next = buffer->next;
        FreeBufferRecord(buffer);
        buffer = next;
    }
    bufferHead = bufferTail = nullptr;
}

ALbuffer* ALCcontext::FindBuffer(uint32_t id) const
{
    if (id == 0) return nullptr;
    for (ALbuffer* buffer = bufferHead; buffer != nullptr; buffer = buffer->next)
        if (buffer->id == id) return buffer;
    return nullptr;
}

ALCcontext* dvalcCreateContext(ALCdevice_struct* device) { return new ALCcontext(device); }

void dvalcDestroyContext(ALCcontext* context)
{
    if (context == nullptr) return;
    ALCcontext* expected = context;
    g_alCurrentContext.compare_exchange_strong(expected, nullptr);
    delete context;
}

bool dvalcMakeContextCurrent(ALCcontext* context)
{
    g_alCurrentContext.store(context, std::memory_order_release);
    return true;
}

ALCcontext* dvalcGetCurrentContext() { return g_alCurrentContext.load(std::memory_order_acquire); }

uint32_t dvalGetError() { return g_alError.exchange(AL_NO_ERROR, std::memory_order_acq_rel); }

void dvalSetError(uint32_t code) { g_alError.store(code, std::memory_order_release); }

const char* dvalGetErrorString(uint32_t code)
{
    switch (code) {
    case AL_NO_ERROR: return "No error";
    case AL_INVALID_NAME: return "Invalid name";
    case AL_INVALID_ENUM: return "Invalid enum";
    case AL_INVALID_VALUE: return "Invalid value";
    case AL_INVALID_OPERATION: return "Invalid operation";
    case AL_OUT_OF_MEMORY: return "Out of memory";
    default: return "Unknown error";
    }
}

void dvalDistanceModel(uint32_t model)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_DISTANCE_MODEL_LAST))
        context->distanceModel = model;
    else
        dvalSetError(AL_INVALID_VALUE);
}

void dvalSetPlayListenerMask(uint32_t mask)
{
    if (ALCcontext* context = dvalcGetCurrentContext()) context->playListenerMask = mask;
}

namespace {

void SetListenerVector(ALCcontext* context, uint32_t param, float x, float y, float z)
{
    float* target = param == AL_POSITION ? context->listenerPosition : context->listenerVelocity;
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void SetListenerGain(ALCcontext* context, float value)
{
    if (value >= 0.0f)
        context->listenerGain = value;
    else
        dvalSetError(AL_INVALID_VALUE);
}

} // namespace

void dvalListener3f(uint32_t param, float x, float y, float z)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (param == AL_POSITION || param == AL_VELOCITY)
        SetListenerVector(context, param, x, y, z);
    else
        dvalSetError(AL_INVALID_ENUM);
}

void dvalListenerf(uint32_t param, float value)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (param == AL_GAIN)
        SetListenerGain(context, value);
    else
        dvalSetError(AL_INVALID_ENUM);
}

void dvalListenerfv(uint32_t param, const float* values)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    switch (param) {
    case AL_POSITION:
    case AL_VELOCITY: SetListenerVector(context, param, values[0], values[1], values[2]); break;
    case AL_GAIN: SetListenerGain(context, values[0]); break;
    case AL_ORIENTATION:
        for (int i = 0; i < 3; ++i) {
            context->listenerLookAt[i] = values[i];
            context->listenerUp[i] = values[3 + i];
        }
        break;
    default: dvalSetError(AL_INVALID_ENUM); break;
    }
}

void CheckALError(const char* step, const char* file, const char* function, int32_t line)
{
    const uint32_t code = dvalGetError();
    if (code == AL_NO_ERROR) return;
    DVAL_Log(2, "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n",
             int32_t(code), dvalGetErrorString(code), step, file, function, line);
}
