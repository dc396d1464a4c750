// Sources of the audio core: one per voice, playing either one buffer (static) or a queue of
// stream chunks (streaming). Every source operation takes the context lock; StopSource is the only
// way into AL_STOPPED and always leaves no buffer, queue, bus or links behind. Deleted sources are
// parked and handed out again with their ids and fields; the context frees them at its end.
#pragma once

#include <cfloat>
#include <cstdint>
#include <unordered_set>

#include "audio/dval_al.h"

struct ALbuffer;
struct ALCcontext;
struct ALCdevice_struct;
class BufferQueue;
class AudioBus;

// One gain per output position of the device, then the Doppler pitch factor.
struct MixGains {
    float gains[9];
    float pitchFactor;
};

struct ALsource {
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    BufferQueue* streamQueue = nullptr;
    int32_t queued = 0;
    int32_t processed = 0;
    bool notifications = false;
    uint32_t listenerMask = 1;
    uint32_t id = 0;
    uint32_t state = AL_INITIAL;
    uint32_t pendingState = 0;
    bool firstMix = false;
    bool panningOff = false;
    MixGains previousGains{};
    int64_t startTime = 0;
    int32_t framesToAdvance = 0;
    float pitch = 1.0f;
    float gain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = FLT_MAX;
    float rolloffFactor = 1.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    bool relative = false;
    bool looping = false;
    uint32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t positionInData = 0;
    uint32_t positionFraction = 0;
    float dopplerFactor = 1.0f;
    ALbuffer* currentBuffer = nullptr;
    uint32_t type = AL_UNDETERMINED;
    float pitchFactor = 0.0f;
    AudioBus* bus = nullptr;
    ALsource* master = nullptr;
    std::unordered_set<ALsource*> linked;

    // The rest of these run with the context lock held.
    void UnqueueProcessed(ALCcontext* context);
    void EnterWaiting(ALCcontext* context);
    void ResumeFromWaiting(ALCcontext* context);
    static void ResolveLinkedStart(ALCcontext* context, ALsource* master);
    void ReleaseStream();
    void UnlinkSlave(ALsource* slave) { linked.erase(slave); }
    double GetSecOffset() const;
    // Appends a buffer to the queue tail.
    void QueueBuffer(ALbuffer* buffer);
    // Fills out with the gains and pitch factor of the next mix at target gain g.
    void CalcMixParams(const ALCcontext* context, const ALCdevice_struct* device, float g, MixGains* out,
                       bool spatialise) const;
};

// The library tick's time stamp, which a play copies into the source's start time.
void dvalSetTickTime(int64_t nanos);
int64_t dvalGetTickTime();

void dvalGenSources(int32_t count, uint32_t* ids);
void dvalDeleteSources(int32_t count, const uint32_t* ids);
void dvalSourcef(uint32_t id, uint32_t param, float value);
void dvalSource3f(uint32_t id, uint32_t param, float x, float y, float z);
void dvalSourcei(uint32_t id, uint32_t param, int32_t value);
void dvalSourcePointer(uint32_t id, uint32_t param, void* pointer);
void dvalSourceListenerMask(uint32_t id, uint32_t mask);
void dvalSourced(uint32_t id, uint32_t param, double seconds);
void dvalGetSourcef(uint32_t id, uint32_t param, float* value);
void dvalGetSourcei(uint32_t id, uint32_t param, int32_t* value);
void dvalSourcePlay(uint32_t id);
void dvalSourcePlayv(int32_t count, const uint32_t* ids);
void dvalSourcePause(uint32_t id);
void dvalSourcePausev(int32_t count, const uint32_t* ids);
void dvalSourceStop(uint32_t id, uint8_t* stoppedAtOnce);
void dvalSourceStopv(int32_t count, const uint32_t* ids, uint8_t* stoppedAtOnce);
void dvalSourceForceStop(uint32_t id);
void dvalSourceForceStopv(int32_t count, const uint32_t* ids);
void dvalSourceFlush(uint32_t id);
void dvalSourceQueueBuffers(uint32_t id, int32_t count, const uint32_t* bufferIds);

// The streaming refill and group start the mixer runs for a source before each mix.
void BufferNewData(ALsource* source);

// Length of the vector in double precision; a zero vector stays and gives 0, else it is made unit
// length and 1 / length is returned.
float Vector3_Normalize(float* v);
int32_t PanIndexFromDirection(float forward, float right);
