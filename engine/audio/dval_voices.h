// Voices: one core source per voice and the record of the sound instance it plays, the choice of
// a voice for a new sound (reuse, growth, stealing by priority), start, stop, pause, the instance
// part of the C interface and the source set-up of a new instance. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/dval_gain_ramp.h"

class AudioAsset;
class AudioEmitter;
class AudioBus;
struct AudioPlayParams;

class AudioNoise {
public:
    AudioNoise();
    ~AudioNoise() { GainRamp_Forget(&gain); }
    AudioNoise(const AudioNoise&) = delete;
    AudioNoise& operator=(const AudioNoise&) = delete;

    // The voice's core source (0 without a voice).
    uint32_t Source() const;
    bool Live() const { return active != 0 && stopping == 0 && voiceIndex >= 0; }
    float GetEffectiveGain() const;
    float GetClippedPitch() const;
    double GetEffectiveLoopEnd() const;
    float GetStartOffset() const;
    AudioBus* GetBus() const;

    uint8_t active = 0;
    uint8_t stopping = 0;
    uint8_t streamed = 0;
    int32_t voiceIndex = -1;
    uint32_t instanceId = 0;
    uint32_t assetId = 0;
    float priority = 1.0f;
    uint8_t loop = 0;
    GainRamp gain{1.0f};
    float startOffset = 0.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    AudioEmitter* emitter = nullptr;
    double loopStart = 0.0;
    double loopEnd = 0.0;
};

// The library's play request.
struct NoisePlayParams {
    NoisePlayParams(int32_t assetIndex, float priority, bool loop);
    static NoisePlayParams FromAudioPlayParams(const AudioPlayParams& params);
    void SetSound(int32_t assetIndex, int32_t emitterIndex, double priority, bool loop);
    // True when the request is refused (no asset, group not loaded, emitter missing).
    bool Validate() const;
    int32_t Play() const;

    int32_t kind = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float referenceDistance = 0.0f;
    float maxDistance = 1.0f;
    float falloffFactor = 1.0f;
    AudioAsset* asset = nullptr;
    int32_t assetIndex = -1;
    AudioEmitter* emitter = nullptr;
    int32_t emitterIndex = -1;
    float priority = 0.0f;
    bool loop = false;
    float gain = 1.0f;
    float offset = -1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
};

void Audio_CreateSources(int32_t count);
void Audio_DeleteSources();
AudioNoise* Audio_GetSoundSourceToPlay(int32_t assetId, float priority);
bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* noise);
void Audio_StopSoundNoise(AudioNoise* noise, bool immediate);
void Audio_PauseSoundNoise(AudioNoise* noise);
void Audio_ResumeSoundNoise(AudioNoise* noise);
bool Audio_NoiseIsPlaying(const AudioNoise* noise);
bool Audio_NoiseIsPaused(const AudioNoise* noise);
void Audio_SetNoiseGain(AudioNoise* noise, float gain, int32_t milliseconds);
void Audio_ReleaseNoise(AudioNoise* noise);
AudioNoise* Audio_FindNoise(int32_t instanceId);
AudioNoise* Audio_FindNoiseForAsset(int32_t assetId);
AudioEmitter* Audio_GetEmitter(int32_t index);
bool Audio_IsGroupIdle(int32_t group);
void Audio_InitNoise(AudioNoise* noise, const NoisePlayParams& params);
void ConfigureSource(AudioNoise* noise, const NoisePlayParams& params);
void SetLoopStart(AudioNoise* noise, double seconds);
void SetLoopEnd(AudioNoise* noise, double seconds);
void SetLoopState(AudioNoise* noise, bool looping);

// The voice pool (records own themselves through it) and its size.
std::vector<AudioNoise*>& Audio_VoicePool();
// Destroys every record and empties the pool.
void Audio_ClearVoicePool();
// The next instance id back to its first value (library shut-down).
void Audio_ResetInstanceIds();
// Writes every live voice's effective gain to its source (tick).
void Audio_UpdateVoiceGains();
// Releases every active voice whose source has stopped (tick).
void Audio_ReleaseStoppedVoices();
// Stops the voice of each failed decoding task (tick).
void HandleFailedDecodingTask();

int32_t DVAL_AudioPlay(const AudioPlayParams* params, int32_t* instanceId);
int32_t DVAL_AudioExists(int32_t id, bool* exists);
int32_t DVAL_AudioIsPlaying(int32_t id, bool* playing);
int32_t DVAL_AudioIsPaused(int32_t id, bool* paused);
int32_t DVAL_AudioStop(int32_t id);
int32_t DVAL_AudioStopAll(bool immediate);
int32_t DVAL_AudioPause(int32_t id);
int32_t DVAL_AudioResume(int32_t id);
int32_t DVAL_AudioPauseAll();
int32_t DVAL_AudioResumeAll();
int32_t DVAL_AudioGetGain(int32_t id, float* gain);
int32_t DVAL_AudioSetGain(int32_t id, float gain, int32_t milliseconds);
int32_t DVAL_AudioGetPitch(int32_t id, float* pitch);
int32_t DVAL_AudioSetPitch(int32_t id, float pitch);
int32_t DVAL_AudioGetListenerMask(int32_t id, uint32_t* mask);
int32_t DVAL_AudioSetListenerMask(int32_t id, uint32_t mask);
int32_t DVAL_AudioGetPlaybackPosition(int32_t id, float* seconds);
int32_t DVAL_AudioSetPlaybackPosition(int32_t id, float seconds);
int32_t DVAL_AudioGetAssetFromInstance(int32_t id, int32_t* assetId);

// The core distance model of placed voices, from the falloff model number (-1 for an unknown one).
int32_t Audio_GetDistanceModel();
int32_t DVAL_EngineSetFalloffModel(int32_t model);
// Stops every voice and rebuilds the sources with the new count.
int32_t DVAL_EngineSetNumVoices(int32_t count);
int32_t DVAL_EngineSetDebugMode(int32_t on);
int32_t DVAL_EngineGetNumSources(int32_t* count);
