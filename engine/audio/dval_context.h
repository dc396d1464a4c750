// The audio core's one context: the listener as the mixer sees it, the Doppler values, the source
// and buffer tables, the core lock and the error state. The lock is re-entrant and guards every
// table and every source and buffer field; listener values are written and read under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audio/dval_al.h"
#include "audio/dval_platform.h"

struct ALsource;
struct ALbuffer;
struct ALCdevice_struct;

struct ALCcontext {
    explicit ALCcontext(ALCdevice_struct* device);
    ~ALCcontext();
    ALCcontext(const ALCcontext&) = delete;
    ALCcontext& operator=(const ALCcontext&) = delete;

    ALCdevice_struct* GetDevice() const { return device; }
    void SetDevice(ALCdevice_struct* newDevice) { device = newDevice; }
    // The buffer with the id, or null (id 0 names none). Under the lock.
    ALbuffer* FindBuffer(uint32_t id) const;
    // The live source with the id, or null. Under the lock.
    ALsource* FindSource(uint32_t id) const;
    // The one way into AL_STOPPED: drops buffer, queue, bus and links and reports the id.
    void StopSource(ALsource* source);

    uint32_t distanceModel = 0;
    float listenerPosition[3] = {0.0f, 0.0f, 0.0f};
    float listenerVelocity[3] = {0.0f, 0.0f, 0.0f};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerLookAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t playListenerMask = 1;
    DVAL_Mutex lock;
    std::vector<ALsource*> sources; // creation order
    int32_t sourceIdCounter = 1;
    std::vector<ALsource*> releasedSources; // a stack
    std::unordered_set<ALsource*> playing;
    std::vector<int32_t> stopped;
    std::unordered_map<int32_t, std::deque<int32_t>> notifications;
    ALbuffer* bufferHead = nullptr;
    ALbuffer* bufferTail = nullptr;
    uint32_t bufferIdCounter = 1;
    ALCdevice_struct* device;
};

ALCcontext* dvalcCreateContext(ALCdevice_struct* device);
void dvalcDestroyContext(ALCcontext* context);
bool dvalcMakeContextCurrent(ALCcontext* context);
ALCcontext* dvalcGetCurrentContext();

// Returns the last error and resets it to AL_NO_ERROR.
uint32_t dvalGetError();
const char* dvalGetErrorString(uint32_t code);
// Records an error for the next dvalGetError (any thread).
void dvalSetError(uint32_t code);

void dvalDistanceModel(uint32_t model);
void dvalSetPlayListenerMask(uint32_t mask);

void dvalListener3f(uint32_t param, float x, float y, float z);
void dvalListenerf(uint32_t param, float value);
void dvalListenerfv(uint32_t param, const float* values);

// Logs a pending core error with where it was found (level 2) and clears it.
void CheckALError(const char* step, const char* file, const char* function, int32_t line);
