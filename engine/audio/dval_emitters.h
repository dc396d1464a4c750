// Emitters: points in space that sounds play on, with falloff, gain, pitch, listener mask and a
// bus; the table of them (an index is an emitter's id; freed slots are reused) and their part of
// the C interface. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/dval_gain_ramp.h"

class AudioNoise;
class AudioBus;

class AudioEmitter {
public:
    // Defaults, routed to the main bus.
    AudioEmitter();
    ~AudioEmitter();
    AudioEmitter(const AudioEmitter&) = delete;
    AudioEmitter& operator=(const AudioEmitter&) = delete;

    // The defaults again for a reused slot.
    void Reset();
    int32_t AddNoise(AudioNoise* noise);
    void RemoveNoise(AudioNoise* noise);
    // The bus whose list holds the emitter (the main bus unless routed elsewhere).
    AudioBus* Bus();
    // Every voice on it mixes into the bus.
    void SetBus(AudioBus* bus);
    // Non-null, active, not stopping, with a voice.
    template <typename Each> void ForLiveVoices(Each each);

    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    uint8_t active = 0;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    GainRamp gain{1.0f};
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<AudioNoise*> voices;
};

// Null for -1, an index outside the table and an inactive emitter.
AudioEmitter* Audio_FindEmitter(int32_t index);
// Moves the sources of every active emitter's voices with it (tick).
void Audio_UpdateEmitterVoices();
// Destroys every emitter (shut-down).
void Audio_ClearEmitters();

int32_t DVAL_EmitterCreate(int32_t* index);
int32_t DVAL_EmitterExists(int32_t index, bool* exists);
int32_t DVAL_EmitterFree(int32_t index);
int32_t DVAL_EmitterGetBus(int32_t index, int32_t* busId);
int32_t DVAL_EmitterSetBus(int32_t index, int32_t busId);
int32_t DVAL_EmitterGetGain(int32_t index, float* gain);
int32_t DVAL_EmitterSetGain(int32_t index, double gain, int32_t milliseconds);
int32_t DVAL_EmitterGetPitch(int32_t index, float* pitch);
int32_t DVAL_EmitterSetPitch(int32_t index, double pitch);
int32_t DVAL_EmitterGetListenerMask(int32_t index, uint32_t* mask);
int32_t DVAL_EmitterSetListenerMask(int32_t index, uint32_t mask);
int32_t DVAL_EmitterGetPosition(int32_t index, float* x, float* y, float* z);
int32_t DVAL_EmitterSetPosition(int32_t index, double x, double y, double z);
int32_t DVAL_EmitterGetVelocity(int32_t index, float* x, float* y, float* z);
int32_t DVAL_EmitterSetVelocity(int32_t index, double x, double y, double z);
int32_t DVAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor);
int32_t DVAL_EngineGetNumEmitters(int32_t* lastIndex, int32_t* slots, int32_t* live);
