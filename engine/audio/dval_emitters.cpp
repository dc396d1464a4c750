#include "audio/dval_emitters.h"

#include <cfloat>

#include "audio/dval_al.h"
#include "audio/dval_context.h"
#include "audio/dval_listener.h"
#include "audio/dval_mixer.h"
#include "audio/dval_source.h"
#include "audio/dval_voices.h"

namespace {

constexpr const char* kEmitterFile = "DVAL/src/Audio_Emitter";

std::vector<std::unique_ptr<AudioEmitter>> g_emitters;

int32_t EmitterRefuse(const char* text, int32_t code)
{
    DVAL_SetLastError("%s", text);
    return code;
}

int32_t EmitterNullParameter() { return EmitterRefuse("A given parameter was nullptr\n", 3); }
int32_t NoEmitter() { return EmitterRefuse("Index did not map to an existing audio emitter\n", 5); }

uint32_t GlobalListenerMask()
{
    uint32_t mask = 1;
    DVAL_ListenerGetGlobalMask(&mask);
    return mask;
}

} // namespace

AudioEmitter::AudioEmitter()
{
    listenerMask = GlobalListenerMask();
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->RouteEmitterToMain(this);
}

AudioEmitter::~AudioEmitter()
{
    GainRamp_Forget(&gain);
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->ForgetEmitter(this);
}

void AudioEmitter::Reset()
{
    for (int i = 0; i < 3; ++i) position[i] = velocity[i] = 0.0f;
    active = 0;
    referenceDistance = 100.0f;
    maxDistance = 100000.0f;
    falloffFactor = 1.0f;
    gain.Set(1.0f, 0);
    pitch = 1.0f;
    listenerMask = GlobalListenerMask();
    voices.clear();
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->RouteEmitterToMain(this);
}

int32_t AudioEmitter::AddNoise(AudioNoise* noise)
{
    for (size_t i = 0; i < voices.size(); ++i) {
        if (voices[i] == nullptr || !voices[i]->active) {
            voices[i] = noise;
            return int32_t(i);
        }
    }
    voices.push_back(noise);
    return int32_t(voices.size()) - 1;
}

void AudioEmitter::RemoveNoise(AudioNoise* noise)
{
    for (AudioNoise*& entry : voices) {
        if (entry == noise) {
            entry = nullptr;
            break;
        }
    }
    noise->emitter = nullptr;
}

AudioBus* AudioEmitter::Bus()
{
    AudioMixer* mixer = AudioMixer_Get();
    return mixer != nullptr ? mixer->FindEmitterBus(this) : nullptr;
}

void AudioEmitter::SetBus(AudioBus* bus)
{
    for (AudioNoise* noise : voices)
        if (noise != nullptr) dvalSourcePointer(noise->Source(), AL_SOURCE_BUS, bus);
}

template <typename Each> void AudioEmitter::ForLiveVoices(Each each)
{
    // A copy: stopping a voice takes it off the list.
    const std::vector<AudioNoise*> current = voices;
    for (AudioNoise* noise : current)
        if (noise != nullptr && noise->Live()) each(noise);
}

AudioEmitter* Audio_FindEmitter(int32_t index)
{
    if (index < 0 || size_t(index) >= g_emitters.size()) return nullptr;
    AudioEmitter* emitter = g_emitters[size_t(index)].get();
    return emitter->active ? emitter : nullptr;
}

void Audio_UpdateEmitterVoices()
{
    for (auto& emitter : g_emitters) {
        if (!emitter->active) continue;
        for (AudioNoise* noise : emitter->voices) {
            if (noise == nullptr) continue;
            const float* p = emitter->position;
            const float* v = emitter->velocity;
            dvalSource3f(noise->Source(), AL_POSITION, p[0], p[1], p[2]);
            CheckALError("Setting source position", "DVAL/src/Audio_Main", "DVAL_Tick", 725);
            dvalSource3f(noise->Source(), AL_VELOCITY, v[0], v[1], v[2]);
            CheckALError("Setting source velocity", "DVAL/src/Audio_Main", "DVAL_Tick", 728);
        }
    }
}

void Audio_ClearEmitters() { g_emitters.clear(); }

int32_t DVAL_EmitterCreate(int32_t* index)
{
    if (index == nullptr) return EmitterNullParameter();
    for (size_t i = 0; i < g_emitters.size(); ++i) {
        if (g_emitters[i]->active) continue;
        g_emitters[i]->Reset();
        g_emitters[i]->active = 1;
        *index = int32_t(i);
        return 0;
    }
    g_emitters.push_back(std::make_unique<AudioEmitter>());
    g_emitters.back()->active = 1;
    *index = int32_t(g_emitters.size()) - 1;
    return 0;
}

int32_t DVAL_EmitterExists(int32_t index, bool* exists)
{
    if (exists == nullptr) return EmitterNullParameter();
    *exists = Audio_FindEmitter(index) != nullptr;
    return 0;
}

int32_t DVAL_EmitterFree(int32_t index)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    emitter->ForLiveVoices([](AudioNoise* noise) { Audio_StopSoundNoise(noise, true); });
    if (AudioMixer* mixer = AudioMixer_Get()) mixer->RouteEmitterToMain(emitter);
    emitter->active = 0;
    return 0;
}

int32_t DVAL_EmitterGetBus(int32_t index, int32_t* busId)
{
    if (busId == nullptr) return EmitterNullParameter();
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    AudioBus* bus = emitter->Bus();
    if (bus == nullptr) return EmitterRefuse("Handle did not map to an existing audio bus\n", 5);
    *busId = bus->Id();
    return 0;
}

int32_t DVAL_EmitterSetBus(int32_t index, int32_t busId)
{
    AudioMixer* mixer = AudioMixer_Get();
    if (mixer == nullptr) return EmitterRefuse("Audio mixer has not been initialised\n", 2);
    AudioBus* bus = mixer->FindBus(busId);
    if (bus == nullptr) return EmitterRefuse("Handle did not map to an existing audio bus\n", 5);
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    mixer->RouteEmitter(emitter, bus);
    return 0;
}

int32_t DVAL_EmitterGetGain(int32_t index, float* gain)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    *gain = emitter->gain.Get();
    return 0;
}

int32_t DVAL_EmitterSetGain(int32_t index, double gain, int32_t milliseconds)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    emitter->gain.Set(gain > 0.0 ? float(gain) : 0.0f, milliseconds > 0 ? milliseconds : 0);
    emitter->ForLiveVoices([](AudioNoise* noise) {
        dvalSourcef(noise->Source(), AL_GAIN, noise->GetEffectiveGain());
        CheckALError("Setting source gain", kEmitterFile, "DVAL_EmitterSetGain", 240);
    });
    return 0;
}

int32_t DVAL_EmitterGetPitch(int32_t index, float* pitch)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    *pitch = emitter->pitch;
    return 0;
}

int32_t DVAL_EmitterSetPitch(int32_t index, double pitch)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    // Below the float range (0, negatives and NaN included) the stored pitch is 0.
    const double clean = pitch > DBL_MIN ? pitch : DBL_MIN;
    emitter->pitch = clean < double(FLT_MIN) ? 0.0f : float(clean);
    emitter->ForLiveVoices([](AudioNoise* noise) {
        dvalSourcef(noise->Source(), AL_PITCH, noise->GetClippedPitch());
        CheckALError("Setting source pitch", kEmitterFile, "DVAL_EmitterSetPitch", 262);
    });
    return 0;
}

int32_t DVAL_EmitterGetListenerMask(int32_t index, uint32_t* mask)
{
    if (mask == nullptr) return EmitterNullParameter();
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    *mask = emitter->listenerMask;
    return 0;
}

int32_t DVAL_EmitterSetListenerMask(int32_t index, uint32_t mask)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    emitter->listenerMask = mask;
    emitter->ForLiveVoices([mask](AudioNoise* noise) {
        noise->listenerMask = mask;
        dvalSourceListenerMask(noise->Source(), mask);
        CheckALError("Setting source listener mask", kEmitterFile, "DVAL_EmitterSetListenerMask", 284);
    });
    return 0;
}

int32_t DVAL_EmitterGetPosition(int32_t index, float* x, float* y, float* z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    *x = emitter->position[0], *y = emitter->position[1], *z = emitter->position[2];
    return 0;
}

int32_t DVAL_EmitterSetPosition(int32_t index, double x, double y, double z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    emitter->position[0] = float(x), emitter->position[1] = float(y), emitter->position[2] = float(z);
    return 0;
}

int32_t DVAL_EmitterGetVelocity(int32_t index, float* x, float* y, float* z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    *x = emitter->velocity[0], *y = emitter->velocity[1], *z = emitter->velocity[2];
    return 0;
}

int32_t DVAL_EmitterSetVelocity(int32_t index, double x, double y, double z)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    emitter->velocity[0] = float(x), emitter->velocity[1] = float(y), emitter->velocity[2] = float(z);
    return 0;
}

int32_t DVAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor)
{
    AudioEmitter* emitter = Audio_FindEmitter(index);
    if (emitter == nullptr) return NoEmitter();
    emitter->referenceDistance = float(reference);
    emitter->maxDistance = float(maximum);
    emitter->falloffFactor = float(factor);
    emitter->ForLiveVoices([emitter](AudioNoise* noise) {
        dvalSourcef(noise->Source(), AL_REFERENCE_DISTANCE, emitter->referenceDistance);
        CheckALError("Setting source reference distance", kEmitterFile, "DVAL_EmitterSetFalloff", 320);
        dvalSourcef(noise->Source(), AL_MAX_DISTANCE, emitter->maxDistance);
        CheckALError("Setting source max distance", kEmitterFile, "DVAL_EmitterSetFalloff", 322);
        dvalSourcef(noise->Source(), AL_ROLLOFF_FACTOR, emitter->falloffFactor);
        CheckALError("Setting source rolloff factor", kEmitterFile, "DVAL_EmitterSetFalloff", 324);
    });
    return 0;
}

int32_t DVAL_EngineGetNumEmitters(int32_t* lastIndex, int32_t* slots, int32_t* live)
{
    if (lastIndex == nullptr || slots == nullptr || live == nullptr) return EmitterNullParameter();
    *slots = int32_t(g_emitters.size());
    *lastIndex = *slots - 1;
    int32_t count = 0;
    for (auto& emitter : g_emitters) count += emitter->active ? 1 : 0;
    *live = count;
    return 0;
}
