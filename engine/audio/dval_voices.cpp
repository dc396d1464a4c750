#include "audio/dval_voices.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "audio/audio_play_params.h"
#include "audio/dval_al.h"
#include "audio/dval_assets.h"
#include "audio/dval_context.h"
#include "audio/dval_decoder.h"
#include "audio/dval_emitters.h"
#include "audio/dval_groups.h"
#include "audio/dval_library_context.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"

namespace {

constexpr const char* kNoiseFile = "DVAL/src/Audio_Noise";

std::vector<uint32_t> g_sourceNames;
int32_t g_falloffModel = 0;
std::vector<AudioNoise*> g_pool;
uint32_t g_nextInstanceId = kFirstInstanceId + 1;

int32_t VoiceRefuse(const char* text, int32_t code)
{
    DVAL_SetLastError("%s", text);
    return code;
}

int32_t VoiceNullParameter() { return VoiceRefuse("A given parameter was nullptr\n", 3); }
int32_t VoiceNoInstance() { return VoiceRefuse("Index did not map to an existing sound instance\n", 6); }
int32_t VoiceNoAsset() { return VoiceRefuse("Index did not map to an existing audio asset\n", 5); }
int32_t VoiceNoInstanceAsset() { return VoiceRefuse("Sound instance did not map to a valid audio asset\n", 1); }

int32_t VoiceSourceState(uint32_t source)
{
    int32_t state = 0;
    dvalGetSourcei(source, AL_SOURCE_STATE, &state);
    CheckALError("Getting source state", kNoiseFile, "VoiceSourceState", 402);
    return state;
}

template <typename Each> void VoiceForAssetVoices(int32_t assetId, Each each)
{
    for (AudioNoise* noise : g_pool)
        if (int64_t(noise->assetId) == assetId) each(noise);
}

// A stream over the asset's data or file, or null when it has neither.
std::unique_ptr<CompressedAudioStream> VoiceStreamFor(const AudioAsset* asset)
{
    if (asset->fromFile) {
        if (asset->compressed) return std::make_unique<VorbisFileStream>(asset->fileName);
        return std::make_unique<WavFileStream>(asset->fileName);
    }
    if (asset->compressedData == nullptr) return nullptr;
    return std::make_unique<VorbisMemoryStream>(asset->compressedData, int64_t(asset->compressedSize));
}

} // namespace

AudioNoise::AudioNoise() { listenerMask = 1; }

uint32_t AudioNoise::Source() const
{
    return voiceIndex >= 0 && size_t(voiceIndex) < g_sourceNames.size() ? g_sourceNames[size_t(voiceIndex)] : 0;
}

float AudioNoise::GetEffectiveGain() const
{
    float g = gain.Get();
    if (const AudioAsset* asset = Audio_GetAsset(int32_t(assetId))) {
        g *= asset->gain.Get();
        if (AudioGroup* group = Audio_GroupTable().Find(asset->group)) g *= group->gain.Get();
    }
    if (emitter != nullptr) g *= emitter->gain.Get();
    return g;
}

float AudioNoise::GetClippedPitch() const
{
    const AudioAsset* asset = Audio_GetAsset(int32_t(assetId));
    const float p = (asset != nullptr ? asset->pitch : 1.0f) * pitch * (emitter != nullptr ? emitter->pitch : 1.0f);
    const float limit = streamed ? 4.0f : 256.0f;
    float r = p > 0.00390625f ? p : 0.00390625f;
    if (r > limit) r = limit;
    if (r != p) {
        DVAL_Log(3, "Warning: Source pitch was clipped to %f\n", double(r));
        if (streamed && r == 4.0f)
            DVAL_Log(4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
    return r;
}

double AudioNoise::GetEffectiveLoopEnd() const
{
    if (!Live()) return 0.0;
    if (loopEnd > 0.0) return loopEnd;
    const AudioAsset* asset = Audio_GetAsset(int32_t(assetId));
    return asset != nullptr && asset->info.duration > 0.0 ? asset->info.duration : 0.0;
}

float AudioNoise::GetStartOffset() const
{
    if (startOffset != -1.0f) return startOffset;
    const AudioAsset* asset = Audio_GetAsset(int32_t(assetId));
    return asset != nullptr ? asset->startPosition : 0.0f;
}

AudioBus* AudioNoise::GetBus() const
{
    if (emitter != nullptr) return emitter->Bus();
    AudioMixer* mixer = AudioMixer_Get();
    return mixer != nullptr ? mixer->MainBus() : nullptr;
}

// ---- Play requests ----------------------------------------------------------------------------

NoisePlayParams::NoisePlayParams(int32_t assetIndex, float priority, bool loop)
{
    SetSound(assetIndex, -1, priority, loop);
}

NoisePlayParams NoisePlayParams::FromAudioPlayParams(const AudioPlayParams& params)
{
    NoisePlayParams p(-1, 0.0f, false);
    p.kind = params.kind;
    p.SetSound(params.sound, params.emitter, params.priority, params.loop);
    p.gain = float(params.gain);
    p.offset = float(params.offset);
    p.pitch = float(params.pitch);
    p.listenerMask = params.listenerMask;
    p.x = params.x;
    p.y = params.y;
    p.z = params.z;
    p.referenceDistance = params.falloffRef;
    p.maxDistance = params.falloffMax;
    p.falloffFactor = params.falloffFactor;
    return p;
}

void NoisePlayParams::SetSound(int32_t assetIndex, int32_t emitterIndex, double priority, bool loop)
{
    this->assetIndex = assetIndex;
    asset = Audio_GetAsset(assetIndex);
    this->emitterIndex = emitterIndex;
    emitter = Audio_GetEmitter(emitterIndex);
    this->priority = float(priority);
    this->loop = loop;
    gain = 1.0f;
    offset = -1.0f;
    pitch = 1.0f;
    listenerMask = emitter != nullptr ? emitter->listenerMask : 1;
}

bool NoisePlayParams::Validate() const
{
    if (asset == nullptr) return true;
    if (!Audio_GroupTable().IsLoaded(asset->group)) {
        DVAL_Log(2, "Error: Audio group for %s (%d) is not loaded\n", asset->name.c_str(), asset->group);
        return true;
    }
    if (kind != PlayOn) return false;
    if (emitter == nullptr) {
        DVAL_Log(2, "Error: No emitter found for index %d\n", emitterIndex);
        return true;
    }
    if (!emitter->active) {
        DVAL_Log(2, "Error: Emitter %d is inactive\n", emitterIndex);
        return true;
    }
    return false;
}

int32_t NoisePlayParams::Play() const
{
    if (Validate()) return -1;
    AudioNoise* voice = Audio_GetSoundSourceToPlay(assetIndex, priority);
    if (voice == nullptr) return -1;
    if (Audio_IsQueueId(voice->assetId) && int64_t(voice->assetId) != assetIndex) {
        AudioAsset* queue = Audio_GetAsset(int32_t(voice->assetId));
        if (queue != nullptr && queue->queueVoice == voice) queue->queueVoice = nullptr;
    }
    Audio_InitNoise(voice, *this);
    if (!Audio_StartSoundNoise(asset, voice)) return -1;
    if (!asset->isQueue)
        if (SoundEndQueue* ends = SoundEndQueue_Get())
            ends->Started(voice->Source(), int32_t(voice->instanceId), int32_t(voice->assetId));
    return int32_t(voice->instanceId);
}

// ---- Voices -----------------------------------------------------------------------------------

void Audio_CreateSources(int32_t count)
{
    g_sourceNames.assign(size_t(std::max(count, 0)), 0);
    if (count > 0) dvalGenSources(count, g_sourceNames.data());
    CheckALError("Generating sources", kNoiseFile, "Audio_CreateSources", 231);
}

void Audio_DeleteSources()
{
    if (g_sourceNames.empty()) return;
    dvalDeleteSources(int32_t(g_sourceNames.size()), g_sourceNames.data());
    CheckALError("Deleting sources", "DVAL/src/Audio_Main", "Audio_DeleteSources", 254);
    g_sourceNames.clear();
}

AudioNoise* Audio_GetSoundSourceToPlay(int32_t assetId, float priority)
{
    const size_t n = g_pool.size();
    AudioAsset* asset = Audio_GetAsset(assetId);
    if (asset == nullptr) return nullptr;
    const bool newStreamed = asset->IsStreamed();
    if (Audio_IsQueueId(assetId)) {
        if (AudioNoise* v = Audio_FindNoiseForAsset(assetId)) {
            if (Audio_NoiseIsPlaying(v)) {
                DVAL_Log(2, "Error: Can only play one instance of each audio queue\n");
                return nullptr;
            }
            return v;
        }
    }
    for (AudioNoise* v : g_pool) {
        if (Audio_IsQueueId(v->assetId)) {
            int32_t queued = -1;
            dvalGetSourcei(v->Source(), AL_BUFFERS_QUEUED, &queued);
            CheckALError("Getting buffers queued", kNoiseFile, "Audio_GetSoundSourceToPlay", 290);
            if (queued > 0) continue;
        }
        if (!v->active && !v->stopping) return v;
    }
    if (n < AudioLibraryContext::GetVoiceCount() && n < g_sourceNames.size()) {
        auto* made = new AudioNoise();
        made->voiceIndex = int32_t(n);
        g_pool.push_back(made);
        return made;
    }
    if (n == 0) return nullptr;
    AudioNoise* best = nullptr;
    float threshold = priority;
    for (AudioNoise* v : g_pool) {
        if (threshold > v->priority && (!v->streamed || newStreamed)) {
            best = v;
            threshold = v->priority;
        }
    }
    if (best == nullptr) return nullptr;
    Audio_StopSoundNoise(best, true);
    return best;
}

void Audio_InitNoise(AudioNoise* noise, const NoisePlayParams& params)
{
    const AudioAsset* asset = params.asset;
    noise->stopping = 0;
    noise->instanceId = g_nextInstanceId++;
    noise->assetId = uint32_t(params.assetIndex);
    noise->priority = params.priority;
    noise->loop = params.loop && !asset->isQueue ? 1 : 0;
    noise->gain.Set(params.gain, 0);
    noise->startOffset = params.offset;
    noise->pitch = params.pitch;
    noise->listenerMask = params.listenerMask;
    noise->emitter = params.emitter;
    noise->loopStart = asset->loopStart;
    noise->loopEnd = asset->loopEnd;
    if (params.kind == PlayOn && params.emitter != nullptr) params.emitter->AddNoise(noise);
    ConfigureSource(noise, params);
}

void ConfigureSource(AudioNoise* noise, const NoisePlayParams& params)
{
    const uint32_t s = noise->Source();
    const AudioAsset* asset = params.asset;
    auto check = [](const char* step, int32_t line) { CheckALError(step, kNoiseFile, "ConfigureSource", line); };
    // The flag the clipped pitch reads is the new sound's.
    noise->streamed = asset->IsStreamed() ? 1 : 0;
    if (asset->IsStreamed()) {
        dvalSourcei(s, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
        check("Setting source type", 247);
        dvalSourcei(s, AL_LOOPING, 0);
        check("Setting source loop state", 249);
        dvalSourcei(s, AL_BUFFER, 0);
        check("Setting source buffer", 251);
        dvalSourcei(s, AL_SOURCE_NOTIFICATIONS, 0);
        check("Setting buffer notifications", 253);
    } else if (asset->isQueue) {
        dvalSourcei(s, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
        check("Setting source type", 239);
        dvalSourcei(s, AL_SOURCE_NOTIFICATIONS, 1);
        check("Setting buffer notifications", 241);
    } else {
        dvalSourcei(s, AL_SOURCE_TYPE, int32_t(AL_STATIC));
        check("Setting source type", 223);
        dvalSourcei(s, AL_BUFFER, asset->buffer > 0 ? asset->buffer : 0);
        check("Setting source buffer", 225);
        dvalSourcef(s, AL_SEC_OFFSET, noise->GetStartOffset());
        check("Setting source offset", 227);
        dvalSourcei(s, AL_LOOPING, params.loop ? 1 : 0);
        check("Setting source loop state", 229);
        dvalSourced(s, AL_LOOP_START_SECONDS, noise->loopStart);
        check("Setting source loop start", 231);
        dvalSourced(s, AL_LOOP_END_SECONDS, noise->loopEnd);
        check("Setting source loop end", 233);
        dvalSourcei(s, AL_SOURCE_NOTIFICATIONS, 0);
        check("Setting buffer notifications", 235);
    }
    dvalSourcef(s, AL_GAIN, noise->GetEffectiveGain());
    check("Setting source gain", 257);
    dvalSourcef(s, AL_PITCH, noise->GetClippedPitch());
    check("Setting source pitch", 259);
    dvalSourcePointer(s, AL_SOURCE_BUS, noise->GetBus());
    check("Setting source bus", 261);
    dvalSetPlayListenerMask(noise->listenerMask);
    if (params.kind == PlayPlain) {
        dvalSourcef(s, AL_MAX_DISTANCE, 100000.0f);
        check("Setting source max distance", 269);
        dvalSourcei(s, AL_SOURCE_RELATIVE, 1);
        check("Setting source relativity", 271);
        dvalSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        check("Setting source position", 273);
        dvalSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        check("Setting source velocity", 275);
    } else if (params.kind == PlayAt) {
        dvalSourcef(s, AL_MAX_DISTANCE, params.maxDistance);
        check("Setting source max distance", 279);
        dvalSourcei(s, AL_SOURCE_RELATIVE, 0);
        check("Setting source relativity", 281);
        dvalSource3f(s, AL_POSITION, params.x, params.y, params.z);
        check("Setting source position", 283);
        dvalSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        check("Setting source velocity", 285);
        dvalSourcef(s, AL_REFERENCE_DISTANCE, params.referenceDistance);
        check("Setting source reference distance", 287);
        dvalSourcef(s, AL_ROLLOFF_FACTOR, params.falloffFactor);
        check("Setting source rolloff factor", 289);
        dvalSourcei(s, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
        check("Setting source distance model", 291);
    } else if (params.kind == PlayOn && params.emitter != nullptr) {
        const AudioEmitter* e = params.emitter;
        dvalSourcef(s, AL_MAX_DISTANCE, e->maxDistance);
        check("Setting source max distance", 295);
        dvalSourcei(s, AL_SOURCE_RELATIVE, 0);
        check("Setting source relativity", 297);
        dvalSource3f(s, AL_POSITION, e->position[0], e->position[1], e->position[2]);
        check("Setting source position", 299);
        dvalSource3f(s, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
        check("Setting source velocity", 301);
        dvalSourcef(s, AL_REFERENCE_DISTANCE, e->referenceDistance);
        check("Setting source reference distance", 303);
        dvalSourcef(s, AL_ROLLOFF_FACTOR, e->falloffFactor);
        check("Setting source rolloff factor", 305);
        dvalSourcei(s, AL_DISTANCE_MODEL, Audio_GetDistanceModel());
        check("Setting source distance model", 307);
    }
}

bool Audio_StartSoundNoise(AudioAsset* asset, AudioNoise* noise)
{
    const uint32_t s = noise->Source();
    bool started = false;
    if (asset->isQueue) {
        int32_t queued = 0, processed = 0;
        dvalGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
        dvalGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
        if (queued - processed > 0) {
            dvalSetPlayListenerMask(noise->listenerMask);
            dvalSourcePlay(s);
            CheckALError("Playing source", kNoiseFile, "Audio_StartSoundNoise", 350);
            started = true;
        } else {
            DVAL_Log(2, "Error: Audio queue has no queued buffers\n");
        }
    } else if (asset->IsStreamed()) {
        std::unique_ptr<CompressedAudioStream> stream = VoiceStreamFor(asset);
        BufferQueue* queue = stream ? AudioLibraryContext::AcquireBufferQueue() : nullptr;
        if (queue != nullptr) {
            dvalSourcePointer(s, AL_SOURCE_STREAM_QUEUE, queue);
            auto task = std::make_unique<DecodingTask>(std::move(stream), queue, int32_t(noise->instanceId));
            task->QueueStartMessages(noise->loop != 0, noise->loopStart, noise->loopEnd, noise->startOffset,
                                     asset->startPosition);
            AudioLibraryContext::AddDecodingTask(std::move(task));
            dvalSourcePlay(s);
            CheckALError("Playing source", kNoiseFile, "Audio_StartSoundNoise", 362);
            started = true;
        }
    } else if (asset->buffer > 0) {
        dvalBufferName(uint32_t(asset->buffer), asset->name.c_str());
        CheckALError("Setting source buffer name", kNoiseFile, "Audio_StartSoundNoise", 370);
        dvalSourcePlay(s);
        CheckALError("Playing source", kNoiseFile, "Audio_StartSoundNoise", 372);
        started = true;
    }
    if (started) {
        noise->streamed = asset->IsStreamed() ? 1 : 0;
        noise->active = 1;
    } else if (noise->emitter != nullptr) {
        noise->emitter->RemoveNoise(noise);
    }
    return started;
}

void Audio_StopSoundNoise(AudioNoise* noise, bool immediate)
{
    if (noise == nullptr) return;
    if (!noise->active && !Audio_IsQueueId(noise->assetId)) return;
    if (noise->stopping && !immediate) return;
    if (!noise->stopping) {
        if (!Audio_IsQueueId(noise->assetId))
            if (SoundEndQueue* ends = SoundEndQueue_Get()) ends->Stopped(noise->Source());
        if (noise->streamed) AudioLibraryContext::PostDecoderMessage(int32_t(noise->instanceId), DecoderMessage{});
    }
    if (immediate) {
        dvalSourceForceStop(noise->Source());
        CheckALError("Stopping source", kNoiseFile, "Audio_StopSoundNoise", 420);
        Audio_ReleaseNoise(noise);
        return;
    }
    uint8_t atOnce = 1;
    dvalSourceStop(noise->Source(), &atOnce);
    CheckALError("Fading source", kNoiseFile, "Audio_StopSoundNoise", 428);
    if (atOnce) {
        Audio_ReleaseNoise(noise);
    } else {
        noise->stopping = 1;
        noise->priority = -FLT_MAX;
    }
}

void Audio_PauseSoundNoise(AudioNoise* noise)
{
    if (noise == nullptr || !noise->active || noise->stopping) return;
    dvalSourcePause(noise->Source());
    CheckALError("Pausing source", kNoiseFile, "Audio_PauseSoundNoise", 445);
}

void Audio_ResumeSoundNoise(AudioNoise* noise)
{
    if (noise == nullptr || !noise->active || noise->stopping) return;
    dvalSetPlayListenerMask(noise->listenerMask);
    dvalSourcePlay(noise->Source());
    CheckALError("Playing source", kNoiseFile, "Audio_ResumeSoundNoise", 456);
}

bool Audio_NoiseIsPlaying(const AudioNoise* noise)
{
    if (noise == nullptr || !noise->active) return false;
    const uint32_t state = uint32_t(VoiceSourceState(noise->Source()));
    return state == AL_PLAYING || state == AL_PAUSED || state == AL_WAITING;
}

bool Audio_NoiseIsPaused(const AudioNoise* noise)
{
    if (noise == nullptr || !noise->active) return false;
    const uint32_t state = uint32_t(VoiceSourceState(noise->Source()));
    if (state == AL_PAUSED) return true;
    if (state != AL_WAITING) return false;
    int32_t pending = 0;
    dvalGetSourcei(noise->Source(), AL_PENDING_STATE, &pending);
    CheckALError("Getting source pending state", kNoiseFile, "Audio_NoiseIsPaused", 480);
    return uint32_t(pending) == AL_PAUSED;
}

namespace {

void VoiceWriteGain(AudioNoise* noise)
{
    if (!noise->Live()) return;
    dvalSourcef(noise->Source(), AL_GAIN, noise->GetEffectiveGain());
    CheckALError("Setting source gain", "DVAL/src/Audio_API", "setGainForNoiseImmediate", 96);
}

float VoiceCleanGain(float gain) { return gain > 0.0f ? gain : 0.0f; }

} // namespace

void Audio_SetNoiseGain(AudioNoise* noise, float gain, int32_t milliseconds)
{
    gain = VoiceCleanGain(gain);
    noise->gain.Set(gain, milliseconds);
    if (milliseconds == 0) VoiceWriteGain(noise);
}

void Audio_ReleaseNoise(AudioNoise* noise)
{
    noise->active = 0;
    noise->stopping = 0;
    if (noise->emitter != nullptr) noise->emitter->RemoveNoise(noise);
}

AudioNoise* Audio_FindNoise(int32_t instanceId)
{
    for (AudioNoise* noise : g_pool)
        if (noise->active && !noise->stopping && int64_t(noise->instanceId) == instanceId) return noise;
    return nullptr;
}

AudioNoise* Audio_FindNoiseForAsset(int32_t assetId)
{
    for (AudioNoise* noise : g_pool)
        if (!noise->stopping && int64_t(noise->assetId) == assetId) return noise;
    return nullptr;
}

AudioEmitter* Audio_GetEmitter(int32_t index) { return Audio_FindEmitter(index); }

bool Audio_IsGroupIdle(int32_t group)
{
    for (AudioNoise* noise : g_pool) {
        if (!noise->active) continue;
        const AudioAsset* asset = Audio_GetAsset(int32_t(noise->assetId));
        if (asset != nullptr && asset->group == group) return false;
    }
    return true;
}

void SetLoopStart(AudioNoise* noise, double x)
{
    if (!noise->Live()) return;
    double a = x > 0.0 ? x : 0.0;
    if (a != x) {
        DVAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", 0.0, x);
    } else {
        const double e = noise->GetEffectiveLoopEnd();
        a = std::min(e, x);
        if (a != x)
            DVAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
                     x, a, e);
    }
    noise->loopStart = a;
    if (noise->streamed) {
        AudioLibraryContext::PostDecoderMessage(int32_t(noise->instanceId),
                                                DecoderMessage::Seconds(DecoderMessage::LoopStart, a));
    } else {
        dvalSourced(noise->Source(), AL_LOOP_START_SECONDS, a);
        CheckALError("Setting source loop start", kNoiseFile, "SetLoopStart", 139);
    }
}

void SetLoopEnd(AudioNoise* noise, double x)
{
    if (!noise->Live()) return;
    const double lower = x > 0.0 ? noise->loopStart : 0.0;
    const AudioAsset* asset = Audio_GetAsset(int32_t(noise->assetId));
    const double len = asset != nullptr && asset->info.duration > 0.0 ? asset->info.duration : 0.0;
    double c = std::max(x, lower);
    if (c != x) {
        DVAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", x, c,
                 lower);
    } else {
        c = std::min(len, x);
        if (c != x)
            DVAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", x, c);
    }
    noise->loopEnd = c;
    if (noise->streamed) {
        AudioLibraryContext::PostDecoderMessage(int32_t(noise->instanceId),
                                                DecoderMessage::Seconds(DecoderMessage::LoopEnd, c));
    } else {
        dvalSourced(noise->Source(), AL_LOOP_END_SECONDS, c);
        CheckALError("Setting source loop end", kNoiseFile, "SetLoopEnd", 201);
    }
}

void SetLoopState(AudioNoise* noise, bool looping)
{
    if (!noise->Live()) return;
    noise->loop = looping ? 1 : 0;
    if (noise->streamed) {
        AudioLibraryContext::PostDecoderMessage(int32_t(noise->instanceId),
                                                DecoderMessage::Flag(DecoderMessage::LoopState, looping));
    } else {
        dvalSourcei(noise->Source(), AL_LOOPING, looping ? 1 : 0);
        CheckALError("Setting source loop state", kNoiseFile, "SetLoopState", 97);
    }
}

std::vector<AudioNoise*>& Audio_VoicePool() { return g_pool; }

void Audio_ClearVoicePool()
{
    for (AudioNoise* noise : g_pool) delete noise;
    g_pool.clear();
}

void Audio_ResetInstanceIds() { g_nextInstanceId = kFirstInstanceId + 1; }

void Audio_UpdateVoiceGains()
{
    for (AudioNoise* noise : g_pool) {
        if (!noise->active || noise->stopping) continue;
        dvalSourcef(noise->Source(), AL_GAIN, noise->GetEffectiveGain());
        CheckALError("Setting source gain", "DVAL/src/Audio_Main", "DVAL_Tick", 711);
    }
}

void Audio_ReleaseStoppedVoices()
{
    for (AudioNoise* noise : g_pool) {
        if (!noise->active) continue;
        int32_t state = 0;
        dvalGetSourcei(noise->Source(), AL_SOURCE_STATE, &state);
        if (uint32_t(state) == AL_STOPPED) Audio_ReleaseNoise(noise);
    }
}

void HandleFailedDecodingTask()
{
    DecoderPool* pool = AudioLibraryContext::GetDecoderPool();
    if (pool == nullptr) return;
    std::vector<std::unique_ptr<DecodingTask>> finished = pool->CollectFinished();
    for (auto& task : finished) {
        if (task->state != TaskFailed) continue;
        DVAL_Log(2, "Error: %s", task->stream() != nullptr ? task->stream()->failureText.c_str() : "");
        for (AudioNoise* noise : g_pool) {
            if (!noise->active || noise->stopping || int64_t(noise->instanceId) != task->id) continue;
            if (SoundEndQueue* ends = SoundEndQueue_Get()) ends->Stopped(noise->Source());
            dvalSourceForceStop(noise->Source());
            CheckALError("Stopping source", "DVAL/src/Audio_Main", "HandleFailedDecodingTask", 634);
            Audio_ReleaseNoise(noise);
            break;
        }
    }
}

// ---- The instance part of the C interface -------------------------------------------------------

int32_t DVAL_AudioPlay(const AudioPlayParams* params, int32_t* instanceId)
{
    if (params == nullptr || instanceId == nullptr) return VoiceNullParameter();
    *instanceId = NoisePlayParams::FromAudioPlayParams(*params).Play();
    return 0;
}

int32_t DVAL_AudioExists(int32_t id, bool* exists)
{
    if (exists == nullptr) return VoiceNullParameter();
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        *exists = noise != nullptr && Audio_NoiseIsPlaying(noise);
    } else {
        *exists = Audio_GetAsset(id) != nullptr;
    }
    return 0;
}

int32_t DVAL_AudioIsPlaying(int32_t id, bool* playing)
{
    if (playing == nullptr) return VoiceNullParameter();
    bool found = false;
    if (Audio_IsInstanceId(id)) {
        found = Audio_NoiseIsPlaying(Audio_FindNoise(id));
    } else {
        for (AudioNoise* noise : g_pool)
            if (int64_t(noise->assetId) == id && !noise->stopping && Audio_NoiseIsPlaying(noise)) {
                found = true;
                break;
            }
    }
    *playing = found;
    return 0;
}

int32_t DVAL_AudioIsPaused(int32_t id, bool* paused)
{
    if (paused == nullptr) return VoiceNullParameter();
    bool found = false;
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        found = Audio_NoiseIsPaused(noise);
    } else {
        for (AudioNoise* noise : g_pool)
            if (int64_t(noise->assetId) == id && !noise->stopping && Audio_NoiseIsPaused(noise)) {
                found = true;
                break;
            }
    }
    *paused = found;
    return 0;
}

int32_t DVAL_AudioStop(int32_t id)
{
    if (Audio_IsInstanceId(id)) {
        Audio_StopSoundNoise(Audio_FindNoise(id), false);
        return 0;
    }
    VoiceForAssetVoices(id, [](AudioNoise* noise) { Audio_StopSoundNoise(noise, false); });
    return 0;
}

int32_t DVAL_AudioStopAll(bool immediate)
{
    for (AudioNoise* noise : g_pool) Audio_StopSoundNoise(noise, immediate);
    return 0;
}

int32_t DVAL_AudioPause(int32_t id)
{
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        Audio_PauseSoundNoise(noise);
        return 0;
    }
    VoiceForAssetVoices(id, Audio_PauseSoundNoise);
    return 0;
}

int32_t DVAL_AudioResume(int32_t id)
{
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        Audio_ResumeSoundNoise(noise);
        return 0;
    }
    VoiceForAssetVoices(id, Audio_ResumeSoundNoise);
    return 0;
}

int32_t DVAL_AudioPauseAll()
{
    for (AudioNoise* noise : g_pool)
        if (noise->active) Audio_PauseSoundNoise(noise);
    return 0;
}

int32_t DVAL_AudioResumeAll()
{
    for (AudioNoise* noise : g_pool)
        if (noise->active) Audio_ResumeSoundNoise(noise);
    return 0;
}

int32_t DVAL_AudioGetGain(int32_t id, float* gain)
{
    if (gain == nullptr) return VoiceNullParameter();
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        *gain = noise->gain.Get();
        return 0;
    }
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return VoiceNoAsset();
    *gain = asset->gain.Get();
    return 0;
}

int32_t DVAL_AudioSetGain(int32_t id, float gain, int32_t milliseconds)
{
    gain = VoiceCleanGain(gain);
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        Audio_SetNoiseGain(noise, gain, milliseconds);
        return 0;
    }
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return VoiceNoAsset();
    asset->gain.Set(gain, milliseconds);
    if (milliseconds == 0)
        VoiceForAssetVoices(id, [](AudioNoise* noise) {
            if (!noise->Live()) return;
            dvalSourcef(noise->Source(), AL_GAIN, noise->GetEffectiveGain());
            CheckALError("Setting source gain", "DVAL/src/Audio_API", "setGainForSoundImmediate", 78);
        });
    return 0;
}

int32_t DVAL_AudioGetPitch(int32_t id, float* pitch)
{
    if (pitch == nullptr) return VoiceNullParameter();
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        *pitch = noise->pitch;
        return 0;
    }
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return VoiceNoAsset();
    *pitch = asset->pitch;
    return 0;
}

int32_t DVAL_AudioSetPitch(int32_t id, float pitch)
{
    if (!(pitch > FLT_MIN)) pitch = FLT_MIN;
    auto write = [](AudioNoise* noise) {
        if (!noise->active || noise->stopping) return;
        dvalSourcef(noise->Source(), AL_PITCH, noise->GetClippedPitch());
        CheckALError("Setting source pitch", "DVAL/src/Audio_API", "DVAL_AudioSetPitch", 512);
    };
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return VoiceNoInstance();
        noise->pitch = pitch;
        write(noise);
        return 0;
    }
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return VoiceNoAsset();
    asset->pitch = pitch;
    VoiceForAssetVoices(id, write);
    return 0;
}

int32_t DVAL_AudioGetListenerMask(int32_t id, uint32_t* mask)
{
    if (mask == nullptr) return VoiceNullParameter();
    if (!Audio_IsInstanceId(id)) return 0;
    AudioNoise* noise = Audio_FindNoise(id);
    if (noise == nullptr) return VoiceNoInstance();
    *mask = noise->listenerMask;
    return 0;
}

int32_t DVAL_AudioSetListenerMask(int32_t id, uint32_t mask)
{
    AudioNoise* noise = Audio_IsInstanceId(id) ? Audio_FindNoise(id) : nullptr;
    if (noise == nullptr) return VoiceNoInstance();
    noise->listenerMask = mask;
    dvalSourceListenerMask(noise->Source(), mask);
    CheckALError("Setting source listener mask", "DVAL/src/Audio_API", "DVAL_AudioSetListenerMask", 560);
    return 0;
}

int32_t DVAL_AudioGetPlaybackPosition(int32_t id, float* seconds)
{
    if (seconds == nullptr) return VoiceNullParameter();
    AudioNoise* noise = nullptr;
    if (Audio_IsInstanceId(id)) {
        noise = Audio_FindNoise(id);
    } else if (Audio_IsQueueId(id)) {
        noise = Audio_FindNoiseForAsset(id);
    } else if (id >= 0) {
        AudioAsset* asset = Audio_GetAsset(id);
        if (asset == nullptr) return VoiceNoAsset();
        *seconds = asset->startPosition;
        return 0;
    }
    if (noise == nullptr) return VoiceNoInstance();
    AudioAsset* asset = Audio_GetAsset(int32_t(noise->assetId));
    if (asset == nullptr) return VoiceNoInstanceAsset();
    if (uint32_t(VoiceSourceState(noise->Source())) != AL_WAITING) {
        float offset = 0.0f;
        dvalGetSourcef(noise->Source(), AL_SEC_OFFSET, &offset);
        CheckALError("Getting source offset", "DVAL/src/Audio_API", "DVAL_AudioGetPlaybackPosition", 610);
        *seconds = offset;
    } else {
        *seconds = noise->startOffset != -1.0f ? noise->startOffset : asset->startPosition;
    }
    return 0;
}

int32_t DVAL_AudioSetPlaybackPosition(int32_t id, float seconds)
{
    if (!(seconds > 0.0f)) seconds = 0.0f;
    if (!Audio_IsInstanceId(id)) {
        if (Audio_IsQueueId(id)) return VoiceRefuse("Audio queues do not support seek operations\n", 5);
        AudioAsset* asset = Audio_GetAsset(id);
        if (asset == nullptr) return VoiceNoAsset();
        if (float(asset->info.duration) > seconds) {
            asset->startPosition = seconds;
            return 0;
        }
        return VoiceRefuse("Audio playback position cannot be greater than its duration\n", 7);
    }
    AudioNoise* noise = Audio_FindNoise(id);
    if (noise == nullptr) return VoiceNoInstance();
    AudioAsset* asset = Audio_GetAsset(int32_t(noise->assetId));
    if (asset == nullptr) return VoiceNoInstanceAsset();
    noise->startOffset = seconds;
    if (asset->IsStreamed()) {
        dvalSourceFlush(noise->Source());
        CheckALError("Invalidating source buffers", "DVAL/src/Audio_API", "DVAL_AudioSetPlaybackPosition", 650);
        AudioLibraryContext::PostDecoderMessage(int32_t(noise->instanceId),
                                                DecoderMessage::Seconds(DecoderMessage::Seek, double(seconds)));
    } else {
        dvalSourcef(noise->Source(), AL_SEC_OFFSET, seconds);
        CheckALError("Setting source offset", "DVAL/src/Audio_API", "DVAL_AudioSetPlaybackPosition", 656);
    }
    return 0;
}

int32_t DVAL_AudioGetAssetFromInstance(int32_t id, int32_t* assetId)
{
    if (assetId == nullptr) return VoiceNullParameter();
    AudioNoise* noise = Audio_IsInstanceId(id) ? Audio_FindNoise(id) : nullptr;
    if (noise == nullptr) return VoiceNoInstance();
    *assetId = int32_t(noise->assetId);
    return 0;
}

// ---- Engine settings ------------------------------------------------------------------------------

namespace {

constexpr uint32_t kFalloffDistanceModels[9] = {AL_NONE,
                                                AL_INVERSE_DISTANCE,
                                                AL_INVERSE_DISTANCE_CLAMPED,
                                                AL_LINEAR_DISTANCE,
                                                AL_LINEAR_DISTANCE_CLAMPED,
                                                AL_EXPONENT_DISTANCE,
                                                AL_EXPONENT_DISTANCE_CLAMPED,
                                                DVAL_INVERSE_DISTANCE_FADED,
                                                DVAL_EXPONENT_DISTANCE_FADED};

} // namespace

int32_t Audio_GetDistanceModel()
{
    if (g_falloffModel < 0 || g_falloffModel > 8) {
        DVAL_Log(2, "Audio falloff is an unknown model\n");
        return -1;
    }
    return int32_t(kFalloffDistanceModels[g_falloffModel]);
}

int32_t DVAL_EngineSetFalloffModel(int32_t model)
{
    if (model < 0 || model > 8) return VoiceRefuse("Value does not map to an audio falloff model\n", 7);
    dvalDistanceModel(kFalloffDistanceModels[model]);
    CheckALError("Setting distance model", "DVAL/src/Audio_Engine", "DVAL_EngineSetFalloffModel", 41);
    g_falloffModel = model;
    return 0;
}

int32_t DVAL_EngineSetNumVoices(int32_t count)
{
    count = std::max(count, 0);
    const uint64_t old = AudioLibraryContext::GetVoiceCount();
    if (uint64_t(count) == old) return 0;
    DVAL_Log(4, "Setting audio channel count to %d\n", count);
    DVAL_AudioStopAll(true);
    AudioLibraryContext::SetVoiceCount(uint64_t(count));
    Audio_DeleteSources();
    Audio_ClearVoicePool();
    if (SoundEndQueue* ends = SoundEndQueue_Get()) ends->Clear();
    Audio_CreateSources(count);
    return 0;
}

int32_t DVAL_EngineSetDebugMode(int32_t on)
{
    AudioLibraryContext::SetDebugMode(on != 0);
    return 0;
}

int32_t DVAL_EngineGetNumSources(int32_t* count)
{
    if (count == nullptr) return VoiceNullParameter();
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return VoiceRefuse("Audio context has not been initialised\n", 2);
    DVAL_MutexLock lock(context->lock);
    *count = int32_t(context->sources.size());
    return 0;
}
