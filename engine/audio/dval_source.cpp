// Core sources: parameters, states, buffer queues, linked groups and the streaming refill. Every
// entry point holds the context lock for its whole work; the helpers below expect it held.
#include "audio/dval_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "audio/dval_buffer.h"
#include "audio/dval_buffer_queue.h"
#include "audio/dval_context.h"

namespace {

std::atomic<int64_t> g_tickTime{0};

bool InRange(float value, float low, float high) { return value >= low && value <= high; }

// Truncates toward zero into an i32, saturating (max distance is the largest float).
int32_t TruncateToInt(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// Runs body(context, source) under the lock for a listed source; nothing for an unknown id.
template <typename Body> void WithSource(uint32_t id, Body body)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (ALsource* source = context->FindSource(id)) body(context, source);
}

void PlayOne(ALCcontext* context, ALsource* source)
{
    switch (source->state) {
    case AL_INITIAL:
    case AL_STOPPED:
        source->state = AL_WAITING;
        source->pendingState = AL_PLAYING;
        break;
    case AL_PAUSED:
        source->state = AL_PLAYING;
        context->playing.insert(source);
        break;
    case AL_WAITING: source->pendingState = AL_PLAYING; return;
    default: return; // playing or stopping
    }
    source->listenerMask = context->playListenerMask;
    source->startTime = g_tickTime.load(std::memory_order_acquire);
    source->firstMix = true;
    source->framesToAdvance = 0;
}

void PauseOne(ALCcontext* context, ALsource* source)
{
    context->playing.erase(source);
    if (source->state == AL_PLAYING)
        source->state = AL_PAUSED;
    else if (source->state == AL_WAITING)
        source->pendingState = AL_PAUSED;
}

// Writes 1 when the source stopped at once, 0 when it fades; nothing for the other states.
void StopOne(ALCcontext* context, ALsource* source, uint8_t* result)
{
    switch (source->state) {
    case AL_PLAYING:
        if (source->gain != 0.0f) {
            source->state = AL_STOPPING;
            source->targetGain = 0.0f;
            if (result != nullptr) *result = 0;
            return;
        }
        [[fallthrough]];
    case AL_PAUSED:
    case AL_WAITING:
        context->StopSource(source);
        if (result != nullptr) *result = 1;
        return;
    default: return;
    }
}

void ForceStopOne(ALCcontext* context, ALsource* source)
{
    context->playing.erase(source);
    if (source->state != AL_INITIAL && source->state != AL_STOPPED) context->StopSource(source);
}

void SetOffset(ALsource* source, uint32_t param, float value)
{
    const ALbuffer* buffer = source->currentBuffer;
    if (buffer == nullptr) return;
    double frames = param == AL_SEC_OFFSET ? double(value) * double(buffer->frequency) : double(value);
    frames = std::min(double(buffer->length), std::trunc(frames));
    source->positionInData = uint32_t(frames);
}

// Reads a parameter both getters share; false when the enum is not one of them.
bool ReadSharedFloat(const ALsource* source, uint32_t param, float* value)
{
    switch (param) {
    case AL_CONE_INNER_ANGLE: *value = source->coneInnerAngle; return true;
    case AL_CONE_OUTER_ANGLE: *value = source->coneOuterAngle; return true;
    case AL_REFERENCE_DISTANCE: *value = source->referenceDistance; return true;
    case AL_ROLLOFF_FACTOR: *value = source->rolloffFactor; return true;
    case AL_MAX_DISTANCE: *value = source->maxDistance; return true;
    case AL_SEC_OFFSET: *value = float(source->GetSecOffset()); return true;
    case AL_SAMPLE_OFFSET:
        *value = source->state == AL_PLAYING || source->state == AL_PAUSED ? float(source->positionInData) : 0.0f;
        return true;
    case AL_BYTE_OFFSET: *value = 0.0f; return true;
    case AL_SOURCE_DOPPLER_FACTOR: *value = source->dopplerFactor; return true;
    default: return false;
    }
}

} // namespace

void dvalSetTickTime(int64_t nanos) { g_tickTime.store(nanos, std::memory_order_release); }
int64_t dvalGetTickTime() { return g_tickTime.load(std::memory_order_acquire); }

ALsource* ALCcontext::FindSource(uint32_t id) const
{
    for (ALsource* source : sources)
        if (source->id == id) return source;
    return nullptr;
}

void ALCcontext::StopSource(ALsource* source)
{
    DVAL_MutexLock hold(lock);
    if (source->type == AL_STREAMING) {
        source->processed = source->queued;
        source->UnqueueProcessed(this);
        source->ReleaseStream();
    }
    source->currentBuffer = nullptr;
    source->state = AL_STOPPED;
    source->pendingState = 0;
    source->positionInData = 0;
    source->positionFraction = 0;
    source->type = AL_UNDETERMINED;
    source->bus = nullptr;
    if (source->master != nullptr) {
        source->master->UnlinkSlave(source);
        source->master = nullptr;
    }
    for (ALsource* slave : source->linked) slave->master = nullptr;
    source->linked.clear();
    playing.erase(source);
    stopped.push_back(int32_t(source->id));
}

void ALsource::QueueBuffer(ALbuffer* buffer)
{
    buffer->queueNext = nullptr;
    buffer->queuePrevious = queueTail;
    if (queueTail != nullptr)
        queueTail->queueNext = buffer;
    else
        queueHead = buffer;
    queueTail = buffer;
    ++queued;
}

void ALsource::UnqueueProcessed(ALCcontext* context)
{
    while (processed > 0 && queueHead != nullptr) {
        ALbuffer* buffer = queueHead;
        queueHead = buffer->queueNext;
        if (queueHead != nullptr)
            queueHead->queuePrevious = nullptr;
        else
            queueTail = nullptr;
        buffer->queueNext = buffer->queuePrevious = nullptr;
        if (currentBuffer == buffer) currentBuffer = nullptr;
        --queued;
        --processed;
        if (streamQueue != nullptr) streamQueue->RecycleById(buffer->id);
        if (notifications) context->notifications[int32_t(id)].push_back(int32_t(buffer->id));
    }
    if (queueHead == nullptr) processed = 0;
}

void ALsource::EnterWaiting(ALCcontext* context)
{
    if (state != AL_PLAYING && state != AL_PAUSED) return;
    pendingState = state;
    state = AL_WAITING;
    context->playing.erase(this);
}

void ALsource::ResumeFromWaiting(ALCcontext* context)
{
    if (state != AL_WAITING) return;
    state = pendingState;
    if (state == AL_PLAYING) context->playing.insert(this);
}

void ALsource::ResolveLinkedStart(ALCcontext* context, ALsource* master)
{
    bool ready = master->currentBuffer != nullptr;
    for (ALsource* slave : master->linked) ready = ready && slave->currentBuffer != nullptr;
    if (ready) {
        master->ResumeFromWaiting(context);
        for (ALsource* slave : master->linked) slave->ResumeFromWaiting(context);
    } else {
        master->EnterWaiting(context);
        for (ALsource* slave : master->linked) slave->EnterWaiting(context);
    }
}

void ALsource::ReleaseStream()
{
    if (streamQueue == nullptr) return;
    BufferQueue* queue = streamQueue;
    streamQueue = nullptr;
    queue->Release(SourceReleased);
}

double ALsource::GetSecOffset() const
{
    const ALbuffer* buffer = currentBuffer;
    if (buffer == nullptr || state == AL_INITIAL || state == AL_STOPPED || state == AL_STOPPING) return 0.0;
    if (buffer->frequency <= 0) return 0.0;
    const double rate = double(buffer->frequency);
    if (type != AL_STATIC && buffer->positionMap != nullptr && !buffer->positionMap->empty()) {
        const auto& map = *buffer->positionMap;
        const PositionMapEntry* entry = &map.front();
        for (const PositionMapEntry& e : map)
            if (e.chunkFrame <= positionInData) entry = &e;
        return (double(entry->streamFrame) + double(positionInData) - double(entry->chunkFrame)) / rate;
    }
    return double(positionInData) / rate;
}

void dvalGenSources(int32_t count, uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i) {
        ALsource* source;
        if (!context->releasedSources.empty()) {
            source = context->releasedSources.back();
            context->releasedSources.pop_back();
        } else {
            source = new ALsource;
            source->id = uint32_t(context->sourceIdCounter++);
        }
        context->sources.push_back(source);
        ids[i] = source->id;
    }
}

void dvalDeleteSources(int32_t count, const uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr || count <= 0) return;
    DVAL_MutexLock lock(context->lock);
    int32_t moved = 0;
    auto& list = context->sources;
    for (auto it = list.begin(); it != list.end() && moved < count;) {
        if (std::find(ids, ids + count, (*it)->id) != ids + count) {
            context->releasedSources.push_back(*it);
            it = list.erase(it);
            ++moved;
        } else {
            ++it;
        }
    }
}

void dvalSourcef(uint32_t id, uint32_t param, float value)
{
    WithSource(id, [&](ALCcontext*, ALsource* s) {
        auto set = [&](float& field, float low, float high) {
            if (InRange(value, low, high))
                field = value;
            else
                dvalSetError(AL_INVALID_VALUE);
        };
        switch (param) {
        case AL_CONE_INNER_ANGLE: set(s->coneInnerAngle, 0.0f, 360.0f); break;
        case AL_CONE_OUTER_ANGLE: set(s->coneOuterAngle, 0.0f, 360.0f); break;
        case AL_PITCH: set(s->pitch, 0.0f, FLT_MAX); break;
        case AL_GAIN:
            if (!InRange(value, 0.0f, FLT_MAX))
                dvalSetError(AL_INVALID_VALUE);
            else if (s->state != AL_STOPPING)
                s->targetGain = value;
            break;
        case AL_MIN_GAIN: set(s->minGain, 0.0f, 1.0f); break;
        case AL_MAX_GAIN: set(s->maxGain, 0.0f, 1.0f); break;
        case AL_REFERENCE_DISTANCE: set(s->referenceDistance, 0.0f, FLT_MAX); break;
        case AL_ROLLOFF_FACTOR: set(s->rolloffFactor, 0.0f, FLT_MAX); break;
        case AL_CONE_OUTER_GAIN: set(s->coneOuterGain, 0.0f, 1.0f); break;
        case AL_MAX_DISTANCE: set(s->maxDistance, 0.0f, FLT_MAX); break;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
            if (InRange(value, 0.0f, FLT_MAX))
                SetOffset(s, param, value);
            else
                dvalSetError(AL_INVALID_VALUE);
            break;
        case AL_BYTE_OFFSET: break;
        case AL_SOURCE_DOPPLER_FACTOR: set(s->dopplerFactor, 0.0f, 1.0f); break;
        default: dvalSetError(AL_INVALID_ENUM); break;
        }
    });
}

void dvalSource3f(uint32_t id, uint32_t param, float x, float y, float z)
{
    WithSource(id, [&](ALCcontext*, ALsource* s) {
        float* target = param == AL_POSITION    ? s->position
                        : param == AL_DIRECTION ? s->direction
                        : param == AL_VELOCITY  ? s->velocity
                                                : nullptr;
        if (target == nullptr) {
            dvalSetError(AL_INVALID_ENUM);
            return;
        }
        target[0] = x;
        target[1] = y;
        target[2] = z;
    });
}

void dvalSourcei(uint32_t id, uint32_t param, int32_t value)
{
    WithSource(id, [&](ALCcontext* context, ALsource* s) {
        auto setFlag = [&](bool& field) {
            if (value == 0 || value == 1)
                field = value == 1;
            else
                dvalSetError(AL_INVALID_VALUE);
        };
        switch (param) {
        case AL_SOURCE_RELATIVE: setFlag(s->relative); break;
        case AL_LOOPING: setFlag(s->looping); break;
        case AL_SOURCE_NOTIFICATIONS: setFlag(s->notifications); break;
        case AL_BUFFER:
            if (s->state != AL_INITIAL && s->state != AL_STOPPED) {
                dvalSetError(AL_INVALID_VALUE);
                break;
            }
            s->currentBuffer = value != 0 ? context->FindBuffer(uint32_t(value)) : nullptr;
            s->positionInData = 0;
            if (s->currentBuffer == nullptr) s->processed = 0;
            break;
        case AL_SOURCE_TYPE:
            if (uint32_t(value) == AL_STATIC || uint32_t(value) == AL_STREAMING || uint32_t(value) == AL_UNDETERMINED)
                s->type = uint32_t(value);
            else
                dvalSetError(AL_INVALID_VALUE);
            break;
        case AL_SOURCE_MASTER: {
            ALsource* master = context->FindSource(uint32_t(value));
            if (master == nullptr) {
                dvalSetError(AL_INVALID_VALUE);
                break;
            }
            if (s->master != nullptr) s->master->UnlinkSlave(s);
            if (master == s) {
                s->master = nullptr;
            } else {
                s->master = master;
                master->linked.insert(s);
            }
            break;
        }
        case AL_DISTANCE_MODEL: s->distanceModel = uint32_t(value); break;
        case AL_SOURCE_PANNING_OFF: s->panningOff = value != 0; break;
        default: dvalSetError(AL_INVALID_ENUM); break;
        }
    });
}

void dvalSourcePointer(uint32_t id, uint32_t param, void* pointer)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    ALsource* s = context->FindSource(id);
    if (s == nullptr) {
        dvalSetError(AL_INVALID_NAME);
        return;
    }
    if (param == AL_SOURCE_BUS)
        s->bus = static_cast<AudioBus*>(pointer);
    else if (param == AL_SOURCE_STREAM_QUEUE)
        s->streamQueue = static_cast<BufferQueue*>(pointer);
    else
        dvalSetError(AL_INVALID_ENUM);
}

void dvalSourceListenerMask(uint32_t id, uint32_t mask)
{
    WithSource(id, [&](ALCcontext*, ALsource* s) { s->listenerMask = mask; });
}

void dvalSourced(uint32_t id, uint32_t param, double seconds)
{
    WithSource(id, [&](ALCcontext*, ALsource* s) {
        if (param != AL_LOOP_START_SECONDS && param != AL_LOOP_END_SECONDS) {
            dvalSetError(AL_INVALID_ENUM);
            return;
        }
        if (s->currentBuffer == nullptr) return;
        if (param == AL_LOOP_START_SECONDS)
            s->currentBuffer->SetLoopStart(seconds);
        else
            s->currentBuffer->SetLoopEnd(seconds);
    });
}

void dvalGetSourcef(uint32_t id, uint32_t param, float* value)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (value == nullptr) return dvalSetError(AL_INVALID_VALUE);
    const ALsource* s = context->FindSource(id);
    if (s == nullptr) return dvalSetError(AL_INVALID_NAME);
    if (ReadSharedFloat(s, param, value)) return;
    switch (param) {
    case AL_PITCH: *value = s->pitch; break;
    case AL_GAIN: *value = s->gain; break;
    case AL_MIN_GAIN: *value = s->minGain; break;
    case AL_MAX_GAIN: *value = s->maxGain; break;
    case AL_CONE_OUTER_GAIN: *value = s->coneOuterGain; break;
    default: dvalSetError(AL_INVALID_ENUM); break;
    }
}

void dvalGetSourcei(uint32_t id, uint32_t param, int32_t* value)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    if (value == nullptr) return dvalSetError(AL_INVALID_VALUE);
    const ALsource* s = context->FindSource(id);
    if (s == nullptr) return dvalSetError(AL_INVALID_NAME);
    float shared = 0.0f;
    if (ReadSharedFloat(s, param, &shared)) {
        *value = TruncateToInt(shared);
        return;
    }
    switch (param) {
    case AL_SOURCE_RELATIVE: *value = s->relative ? 1 : 0; break;
    case AL_LOOPING: *value = s->looping ? 1 : 0; break;
    case AL_BUFFER: *value = s->currentBuffer != nullptr ? 1 : 0; break;
    case AL_SOURCE_STATE: *value = int32_t(s->state); break;
    case AL_BUFFERS_QUEUED: *value = s->queued; break;
    case AL_BUFFERS_PROCESSED: *value = s->processed; break;
    case AL_PENDING_STATE: *value = int32_t(s->pendingState); break;
    case AL_SOURCE_TYPE: *value = int32_t(s->type); break;
    case AL_SOURCE_MASTER: *value = s->master != nullptr ? int32_t(s->master->id) : -1; break;
    case AL_SOURCE_NOTIFICATIONS: *value = s->notifications ? 1 : 0; break;
    case AL_DISTANCE_MODEL: *value = int32_t(s->distanceModel); break;
    default: dvalSetError(AL_INVALID_ENUM); break;
    }
}

void dvalSourcePlay(uint32_t id) { dvalSourcePlayv(1, &id); }

void dvalSourcePlayv(int32_t count, const uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i)
        if (ALsource* s = context->FindSource(ids[i])) PlayOne(context, s);
}

void dvalSourcePause(uint32_t id) { dvalSourcePausev(1, &id); }

void dvalSourcePausev(int32_t count, const uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i)
        if (ALsource* s = context->FindSource(ids[i])) PauseOne(context, s);
}

void dvalSourceStop(uint32_t id, uint8_t* stoppedAtOnce) { dvalSourceStopv(1, &id, stoppedAtOnce); }

void dvalSourceStopv(int32_t count, const uint32_t* ids, uint8_t* stoppedAtOnce)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i)
        if (ALsource* s = context->FindSource(ids[i]))
            StopOne(context, s, stoppedAtOnce != nullptr ? stoppedAtOnce + i : nullptr);
}

void dvalSourceForceStop(uint32_t id) { dvalSourceForceStopv(1, &id); }

void dvalSourceForceStopv(int32_t count, const uint32_t* ids)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    for (int32_t i = 0; i < count; ++i)
        if (ALsource* s = context->FindSource(ids[i])) ForceStopOne(context, s);
}

void dvalSourceFlush(uint32_t id)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    ALsource* s = context->FindSource(id);
    if (s == nullptr) return dvalSetError(AL_INVALID_NAME);
    if (s->streamQueue != nullptr) s->streamQueue->Flush();
    s->processed = s->queued;
    s->UnqueueProcessed(context);
    s->positionInData = 0;
    s->positionFraction = 0;
    if (s->state != AL_WAITING) {
        context->playing.erase(s);
        s->pendingState = s->state;
        s->state = AL_WAITING;
    }
}

void dvalSourceQueueBuffers(uint32_t id, int32_t count, const uint32_t* bufferIds)
{
    WithSource(id, [&](ALCcontext* context, ALsource* s) {
        for (int32_t i = 0; i < count; ++i)
            if (ALbuffer* buffer = context->FindBuffer(bufferIds[i])) s->QueueBuffer(buffer);
        if (s->currentBuffer == nullptr) s->currentBuffer = s->queueHead;
    });
}

void BufferNewData(ALsource* source)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    const uint32_t id = source->id;
    while (source->streamQueue != nullptr) {
        BufferChunk* chunk = source->streamQueue->TakeFilled();
        if (chunk == nullptr) break;
        dvalBufferChunk(*chunk);
        CheckALError("Buffering data", "ALsource", "BufferNewData", 1336);
        if (ALsource* s = context->FindSource(id)) {
            if (ALbuffer* buffer = context->FindBuffer(uint32_t(chunk->bufferId))) s->QueueBuffer(buffer);
            if (s->currentBuffer == nullptr) s->currentBuffer = s->queueHead;
        }
        CheckALError("Queueing buffer", "ALsource", "BufferNewData", 1340);
    }
    if (source->master != nullptr) return ALsource::ResolveLinkedStart(context, source->master);
    if (!source->linked.empty()) return ALsource::ResolveLinkedStart(context, source);
    if (source->state != AL_WAITING) return;
    if (source->currentBuffer != nullptr) {
        source->ResumeFromWaiting(context);
    } else if (source->streamQueue != nullptr &&
               (source->streamQueue->GetFlags() & (StreamEnded | DecoderReleased)) != 0) {
        context->StopSource(source);
    }
}
