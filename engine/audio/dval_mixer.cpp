// Buses, effect instances, their C interface, the bus graph and the mix clock.
#include "audio/dval_mixer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_emitters.h"

namespace {

AudioMixer* g_mixer = nullptr;
int32_t g_busCounter = 0;

int64_t g_mixClockStamp = 0;
double g_mixClockCarry = 0.0;

constexpr const char* kNoMixer = "Audio mixer has not been initialised\n";
constexpr const char* kNoBus = "Handle did not map to an existing audio bus\n";
constexpr const char* kNoEffect = "Handle did not map to an existing audio effect\n";
constexpr const char* kNullOut = "A given parameter was nullptr\n";

int32_t MixerFail(int32_t code, const char* text)
{
    DVAL_SetLastError("%s", text);
    return code;
}

// The mixer and the bus, or the failure's code (2 without mixer, 5 without bus).
int32_t LookupBus(int32_t id, AudioBus** bus)
{
    if (g_mixer == nullptr) return MixerFail(DVAL_NOT_INITIALISED, kNoMixer);
    *bus = g_mixer->FindBus(id);
    if (*bus == nullptr) return MixerFail(DVAL_NO_SUCH_INDEX, kNoBus);
    return DVAL_OK;
}

void AddInto(float* destination, const float* source, size_t count)
{
    if (source == nullptr) return;
    for (size_t i = 0; i < count; ++i) destination[i] += source[i];
}

} // namespace

std::shared_ptr<AudioEffect> AudioBus::GetSlot(int32_t slot) const
{
    return uint32_t(slot) < 8u ? m_slots[slot] : nullptr;
}

void AudioBus::RunEffects(int32_t channels, int32_t frames)
{
    float* samples = m_mix.Data();
    if (samples == nullptr) return;
    for (auto& slot : m_slots)
        if (slot != nullptr) slot->Process(samples, channels, frames);
    m_gainStage.Process(samples, channels, frames);
}

AudioMixer::AudioMixer()
{
    g_busCounter = 0;
    m_main = std::make_unique<AudioBus>(g_busCounter++);
    m_effects.max_load_factor(1.0f);
    m_effects.rehash(8);
}

AudioMixer::~AudioMixer()
{
    DVAL_MutexLock lock(m_lock);
    m_buses.clear();
    m_main.reset();
    m_effects.clear();
}

int32_t AudioMixer::CreateBus()
{
    DVAL_MutexLock lock(m_lock);
    m_buses.push_back(std::make_unique<AudioBus>(g_busCounter++));
    return m_buses.back()->Id();
}

AudioBus* AudioMixer::FindBus(int32_t id)
{
    if (m_main->Id() == id) return m_main.get();
    for (auto& bus : m_buses)
        if (bus->Id() == id) return bus.get();
    return nullptr;
}

void AudioMixer::FreeBus(AudioBus* bus)
{
    auto it = std::find_if(m_buses.begin(), m_buses.end(), [bus](const auto& b) { return b.get() == bus; });
    if (it == m_buses.end()) return;
    std::unique_ptr<AudioBus> freed;
    DVAL_MutexLock lock(m_lock);
    const std::vector<AudioEmitter*> routed = bus->m_emitters;
    for (AudioEmitter* emitter : routed) RouteEmitter(emitter, m_main.get());
    freed = std::move(*it);
    m_buses.erase(it);
}

void AudioMixer::SetSlot(AudioBus* bus, int32_t slot, std::shared_ptr<AudioEffect> effect)
{
    if (uint32_t(slot) >= 8u) return;
    std::shared_ptr<AudioEffect> old;
    DVAL_MutexLock lock(m_lock);
    old = std::move(bus->m_slots[slot]);
    bus->m_slots[slot] = std::move(effect);
}

int32_t AudioMixer::CreateEffect(int32_t type, const double* params)
{
    const AudioDeviceFormat format = Audio_GetDeviceFormat();
    std::shared_ptr<AudioEffect> effect = AudioEffect::Create(type, params, &format);
    if (effect == nullptr) return -1;
    const int32_t id = effect->Id();
    m_effects[id] = std::move(effect);
    return id;
}

std::shared_ptr<AudioEffect> AudioMixer::FindEffect(int32_t id) const
{
    auto it = m_effects.find(id);
    return it != m_effects.end() ? it->second : nullptr;
}

void AudioMixer::EraseEffect(int32_t id) { m_effects.erase(id); }

void AudioMixer::BroadcastDeviceFormat(const AudioDeviceFormat* format)
{
    DVAL_MutexLock lock(m_lock);
    for (auto& [id, effect] : m_effects) {
        std::shared_ptr<AudioEffect> held = effect;
        held->OnDeviceFormat(format);
    }
}

AudioBus* AudioMixer::BusOf(AudioEmitter* emitter)
{
    auto holds = [emitter](AudioBus* bus) {
        return std::find(bus->m_emitters.begin(), bus->m_emitters.end(), emitter) != bus->m_emitters.end();
    };
    if (holds(m_main.get())) return m_main.get();
    for (auto& bus : m_buses)
        if (holds(bus.get())) return bus.get();
    return nullptr;
}

AudioBus* AudioMixer::FindEmitterBus(AudioEmitter* emitter)
{
    DVAL_MutexLock lock(m_lock);
    return BusOf(emitter);
}

void AudioMixer::ForgetEmitter(AudioEmitter* emitter)
{
    DVAL_MutexLock lock(m_lock);
    if (AudioBus* current = BusOf(emitter)) {
        auto& list = current->m_emitters;
        list.erase(std::find(list.begin(), list.end(), emitter));
    }
}

void AudioMixer::RouteEmitter(AudioEmitter* emitter, AudioBus* bus)
{
    if (emitter == nullptr || bus == nullptr) return;
    DVAL_MutexLock lock(m_lock);
    AudioBus* current = BusOf(emitter);
    if (current == bus) return;
    if (current != nullptr) {
        auto& list = current->m_emitters;
        list.erase(std::find(list.begin(), list.end(), emitter));
    }
    bus->m_emitters.push_back(emitter);
    // Its voices' sources mix into the new bus (the context lock comes after the bus lock).
    emitter->SetBus(bus);
}

void AudioMixer::PrepareBuffers(int32_t widestSourceChannels, int32_t deviceChannels, int32_t frames)
{
    m_scratchA.Resize(widestSourceChannels, frames);
    m_scratchB.Resize(deviceChannels, frames);
    m_main->m_mix.Resize(deviceChannels, frames);
    for (auto& bus : m_buses) bus->m_mix.Resize(deviceChannels, frames);
}

void AudioMixer::MixBuses(float* accumulator, int32_t channels, int32_t frames)
{
    const size_t count = size_t(channels) * size_t(frames);
    float* mainMix = m_main->m_mix.Data();
    for (auto& bus : m_buses) {
        if (!bus->Bypassed() && !bus->m_emitters.empty()) bus->RunEffects(channels, frames);
        if (mainMix != nullptr) AddInto(mainMix, bus->m_mix.Data(), count);
    }
    MixBusInto(m_main.get(), accumulator, channels, frames);
}

void AudioMixer::MixBusInto(AudioBus* bus, float* destination, int32_t channels, int32_t frames)
{
    if (!bus->Bypassed() && (bus == m_main.get() || !bus->m_emitters.empty())) bus->RunEffects(channels, frames);
    AddInto(destination, bus->m_mix.Data(), size_t(channels) * size_t(frames));
}

AudioMixer* AudioMixer_Create()
{
    if (g_mixer == nullptr) g_mixer = new AudioMixer;
    return g_mixer;
}

void AudioMixer_Free()
{
    delete g_mixer;
    g_mixer = nullptr;
}

AudioMixer* AudioMixer_Get() { return g_mixer; }

AudioDeviceFormat Audio_GetDeviceFormat()
{
    ALCcontext* context = dvalcGetCurrentContext();
    const ALCdevice_struct* device = context != nullptr ? context->GetDevice() : nullptr;
    if (device == nullptr) return 0;
    return DeviceFormat_Make(device->outputChannels, device->frequency);
}

int32_t DVAL_BusCreate(int32_t* id)
{
    if (id == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    if (g_mixer == nullptr) return MixerFail(DVAL_NOT_INITIALISED, kNoMixer);
    *id = g_mixer->CreateBus();
    return DVAL_OK;
}

int32_t DVAL_BusFree(int32_t id)
{
    if (id == 0) return MixerFail(DVAL_NOT_ALLOWED, "Cannot free main audio bus\n");
    if (g_mixer == nullptr) return DVAL_OK;
    AudioBus* bus = g_mixer->FindBus(id);
    if (bus == nullptr) return MixerFail(DVAL_NO_SUCH_INDEX, kNoBus);
    g_mixer->FreeBus(bus);
    return DVAL_OK;
}

int32_t DVAL_BusSetEffect(int32_t id, int32_t slot, int32_t effectId)
{
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    std::shared_ptr<AudioEffect> effect = g_mixer->FindEffect(effectId);
    if (effect == nullptr) return MixerFail(DVAL_NO_SUCH_INDEX, kNoEffect);
    g_mixer->SetSlot(bus, slot, std::move(effect));
    return DVAL_OK;
}

int32_t DVAL_BusGetEffect(int32_t id, int32_t slot, int32_t* effectId)
{
    if (effectId == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    std::shared_ptr<AudioEffect> effect = bus->GetSlot(slot);
    *effectId = effect != nullptr ? effect->Id() : -1;
    return DVAL_OK;
}

int32_t DVAL_BusClearEffect(int32_t id, int32_t slot)
{
    if (g_mixer == nullptr) return MixerFail(DVAL_NOT_INITIALISED, kNoMixer);
    if (slot >= 8) return MixerFail(DVAL_OUT_OF_RANGE, "Attempted to clear a non-existent effect slot\n");
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    if (bus->GetSlot(slot) == nullptr) return MixerFail(DVAL_NOT_ALLOWED, "Attempted to clear an empty bus slot\n");
    g_mixer->SetSlot(bus, slot, nullptr);
    return DVAL_OK;
}

int32_t DVAL_BusClearEmitters(int32_t id)
{
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    if (bus == g_mixer->MainBus()) return MixerFail(DVAL_NOT_ALLOWED, "Cannot clear emitters on the main audio bus\n");
    const std::vector<AudioEmitter*> routed = bus->Emitters();
    for (AudioEmitter* emitter : routed) g_mixer->RouteEmitterToMain(emitter);
    return DVAL_OK;
}

int32_t DVAL_BusGetNumEmitters(int32_t id, int32_t* count)
{
    if (count == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    *count = int32_t(bus->Emitters().size());
    return DVAL_OK;
}

int32_t DVAL_BusGetParameter(int32_t id, int32_t index, double* value)
{
    if (value == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    if (index == 0)
        *value = bus->Bypassed() ? 1.0 : 0.0;
    else if (index == 1)
        *value = bus->GetGain();
    else
        return MixerFail(DVAL_NOT_ALLOWED, "Attempted to get unknown bus parameter\n");
    return DVAL_OK;
}

int32_t DVAL_BusSetParameter(int32_t id, int32_t index, double value)
{
    AudioBus* bus = nullptr;
    if (int32_t code = LookupBus(id, &bus)) return code;
    if (index == 0)
        bus->SetBypass(value != 0.0);
    else if (index == 1)
        bus->SetGain(double(float(value)));
    else
        return MixerFail(DVAL_NOT_ALLOWED, "Attempted to set unknown bus parameter\n");
    return DVAL_OK;
}

int32_t DVAL_EffectCreate(int32_t type, const double* params, int32_t* id)
{
    if (id == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    if (g_mixer == nullptr) return MixerFail(DVAL_NOT_INITIALISED, kNoMixer);
    if (type < 0 || type > Compressor) return MixerFail(DVAL_OUT_OF_RANGE, "Audio effect type is out of range\n");
    *id = g_mixer->CreateEffect(type, params);
    return DVAL_OK;
}

int32_t DVAL_EffectFree(int32_t id)
{
    if (g_mixer != nullptr) g_mixer->EraseEffect(id);
    return DVAL_OK;
}

int32_t DVAL_EffectSetParameter(int32_t id, int32_t index, double value)
{
    if (g_mixer == nullptr) return MixerFail(DVAL_NOT_INITIALISED, kNoMixer);
    std::shared_ptr<AudioEffect> effect = g_mixer->FindEffect(id);
    if (effect == nullptr) return MixerFail(DVAL_NO_SUCH_INDEX, kNoEffect);
    effect->SetParams(index, value);
    return DVAL_OK;
}

int32_t DVAL_EQEffectSetSubEffect(int32_t eqId, int32_t slot, int32_t effectId)
{
    if (g_mixer == nullptr) return MixerFail(DVAL_NOT_INITIALISED, kNoMixer);
    std::shared_ptr<AudioEffect> eq = g_mixer->FindEffect(eqId);
    if (eq == nullptr) return MixerFail(DVAL_NO_SUCH_INDEX, kNoEffect);
    if (eq->Type() != EQ) return MixerFail(DVAL_OUT_OF_RANGE, "Audio effect is not an EQ effect\n");
    if (slot < 0 || slot >= 8) return MixerFail(DVAL_NO_SUCH_INDEX, "EQ sub-effect slot is out of range\n");
    static_cast<EQEffect*>(eq.get())->SetSubEffect(slot, g_mixer->FindEffect(effectId));
    return DVAL_OK;
}

int32_t DVAL_DeviceGetSampleRate(int32_t* rate)
{
    if (rate == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr || context->GetDevice() == nullptr)
        return MixerFail(DVAL_NOT_INITIALISED, "Audio output device has not been initialised\n");
    *rate = context->GetDevice()->frequency;
    return DVAL_OK;
}

int32_t DVAL_DbToLin(double decibels, double* linear)
{
    if (linear == nullptr) return MixerFail(DVAL_MISSING_POINTER, kNullOut);
    *linear = std::pow(10.0, decibels / 20.0);
    return DVAL_OK;
}

void MixClock_Stamp(int64_t lastMixTime, int64_t frames, int32_t sampleRate)
{
    if (sampleRate <= 0) return;
    g_mixClockStamp = lastMixTime + frames * 1000000000 / sampleRate;
}

int64_t MixClock_GetStamp() { return g_mixClockStamp; }

int32_t MixClock_WaitFrames(int32_t frames, int32_t sampleRate)
{
    for (;;) {
        const double elapsed =
            double(DVAL_NowNanos() - g_mixClockStamp) / 1000000000.0 * double(sampleRate) + g_mixClockCarry;
        const int64_t n = int64_t(elapsed);
        if (n - frames >= 0) {
            g_mixClockCarry = elapsed - double(n);
            return int32_t(n - frames);
        }
        DVAL_Thread::Sleep(1);
    }
}

void MixClock_Reset()
{
    g_mixClockStamp = 0;
    g_mixClockCarry = 0.0;
}
