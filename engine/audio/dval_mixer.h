// The mixer's buses and effect instances. The bus lock guards the bus list, the emitter lists and
// the slots; the mixing thread holds it for a whole block, then takes the context lock, so the
// main thread never asks for it while holding the context lock. Bus ids (main bus 0) and effect
// ids come from counters that never go back. The effect table is the main thread's alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/dval_effect.h"
#include "audio/dval_effects_basic.h"
#include "audio/dval_platform.h"

class AudioEmitter;

class AudioBus {
public:
    explicit AudioBus(int32_t id) : m_id(id) {}

    int32_t Id() const { return m_id; }
    bool Bypassed() const { return m_bypass.load(std::memory_order_relaxed) == 1; }
    void SetBypass(bool bypass) { m_bypass.store(bypass ? 1 : 0, std::memory_order_relaxed); }
    // Clamped to [0, largest double] (NaN is 0); the next frame takes it at once.
    void SetGain(double gain) { m_gainStage.SetGain(gain); }
    double GetGain() const { return m_gainStage.GetGain(); }
    GainEffect& GainStage() { return m_gainStage; }
    // A copy of slot 0-7; empty outside.
    std::shared_ptr<AudioEffect> GetSlot(int32_t slot) const;
    AudioBuffer& MixBuffer() { return m_mix; }
    std::vector<AudioEmitter*>& Emitters() { return m_emitters; }

    // Runs the slots in order, then the gain stage, on the mix buffer.
    void RunEffects(int32_t channels, int32_t frames);

private:
    friend class AudioMixer;
    int32_t m_id;
    std::atomic<uint8_t> m_bypass{0};
    GainEffect m_gainStage;
    std::shared_ptr<AudioEffect> m_slots[8];
    AudioBuffer m_mix;
    std::vector<AudioEmitter*> m_emitters;
};

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    DVAL_Mutex& Lock() { return m_lock; }
    AudioBus* MainBus() { return m_main.get(); }
    const std::vector<std::unique_ptr<AudioBus>>& OtherBuses() const { return m_buses; }
    AudioBuffer& ScratchA() { return m_scratchA; }
    AudioBuffer& ScratchB() { return m_scratchB; }

    int32_t CreateBus();
    void FreeBus(AudioBus* bus);
    AudioBus* FindBus(int32_t id);
    // Slot 0-7 takes the reference under the bus lock; outside it is only released.
    void SetSlot(AudioBus* bus, int32_t slot, std::shared_ptr<AudioEffect> effect);

    // -1 for a type outside 0-11.
    int32_t CreateEffect(int32_t type, const double* params);
    std::shared_ptr<AudioEffect> FindEffect(int32_t id) const;
    void EraseEffect(int32_t id);
    void BroadcastDeviceFormat(const AudioDeviceFormat* format);

    // Moves the emitter's entry to the bus's list.
    void RouteEmitter(AudioEmitter* emitter, AudioBus* bus);
    void RouteEmitterToMain(AudioEmitter* emitter) { RouteEmitter(emitter, m_main.get()); }
    // The bus whose list holds the emitter, or null; takes the bus lock.
    AudioBus* FindEmitterBus(AudioEmitter* emitter);
    // Takes the emitter off every list (it is going away).
    void ForgetEmitter(AudioEmitter* emitter);

    // The bus graph of one mixing pass; both run with the bus lock held by the mixing thread.
    void PrepareBuffers(int32_t widestSourceChannels, int32_t deviceChannels, int32_t frames);
    void MixBuses(float* accumulator, int32_t channels, int32_t frames);
    void MixBusInto(AudioBus* bus, float* destination, int32_t channels, int32_t frames);

private:
    AudioBus* BusOf(AudioEmitter* emitter);

    DVAL_Mutex m_lock;
    std::unique_ptr<AudioBus> m_main;
    std::vector<std::unique_ptr<AudioBus>> m_buses;
    AudioBuffer m_scratchA;
    AudioBuffer m_scratchB;
    std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> m_effects;
};

// The library's mixer: made by the start-up when none exists, gone at shut-down.
AudioMixer* AudioMixer_Create();
void AudioMixer_Free();
AudioMixer* AudioMixer_Get();

// The output device's format (0 without a device).
AudioDeviceFormat Audio_GetDeviceFormat();

int32_t DVAL_BusCreate(int32_t* id);
int32_t DVAL_BusFree(int32_t id);
int32_t DVAL_BusSetEffect(int32_t id, int32_t slot, int32_t effectId);
int32_t DVAL_BusGetEffect(int32_t id, int32_t slot, int32_t* effectId);
int32_t DVAL_BusClearEffect(int32_t id, int32_t slot);
int32_t DVAL_BusClearEmitters(int32_t id);
int32_t DVAL_BusGetNumEmitters(int32_t id, int32_t* count);
int32_t DVAL_BusGetParameter(int32_t id, int32_t index, double* value);
int32_t DVAL_BusSetParameter(int32_t id, int32_t index, double value);
int32_t DVAL_EffectCreate(int32_t type, const double* params, int32_t* id);
int32_t DVAL_EffectFree(int32_t id);
int32_t DVAL_EffectSetParameter(int32_t id, int32_t index, double value);
int32_t DVAL_EQEffectSetSubEffect(int32_t eqId, int32_t slot, int32_t effectId);
int32_t DVAL_DeviceGetSampleRate(int32_t* rate);
int32_t DVAL_DbToLin(double decibels, double* linear);

// The mix clock: when the last mixed block ends, and the frame fraction the last wait left.
void MixClock_Stamp(int64_t lastMixTime, int64_t frames, int32_t sampleRate);
int64_t MixClock_GetStamp();
// Waits (1 ms sleeps) until `frames` frames have passed since the stamp; the frames beyond them.
int32_t MixClock_WaitFrames(int32_t frames, int32_t sampleRate);
void MixClock_Reset();
