#include "audio/dval_groups.h"

#include <algorithm>

#include "audio/dval_al.h"
#include "audio/dval_assets.h"
#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_emitters.h"
#include "audio/dval_library_context.h"
#include "audio/dval_listener.h"
#include "audio/dval_mix.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"
#include "audio/dval_voices.h"

namespace {

const char* const GroupkStateNames[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

int32_t GroupRefuse(const char* text, int32_t code)
{
    DVAL_SetLastError("%s", text);
    return code;
}

int32_t GroupNullParameter() { return GroupRefuse("A given parameter was nullptr\n", 3); }
int32_t GroupNoGroup() { return GroupRefuse("Index did not map to an existing audio group\n", 5); }

void GroupLogState(int32_t id, int32_t state)
{
    DVAL_Log(5, "Audio group %d -> %s\n", id, state >= 0 && state < 4 ? GroupkStateNames[state] : "?");
}

} // namespace

AudioGroup::AudioGroup(int32_t id, const char* name, const char* fileName)
    : id(id), name(name != nullptr ? name : ""), fileName(fileName != nullptr ? fileName : "")
{}

AudioGroup::~AudioGroup()
{
    loader.Join();
    if (data != nullptr) {
        for (AudioAsset* asset : assets) FreeALBuffer(asset);
        Audio_GroupTable().releasedData.push_back(data);
        data = nullptr;
    }
    GainRamp_Forget(&gain);
}

void AudioGroup::AddAsset(AudioAsset* asset)
{
    if (state == GroupLoading || state == GroupLoaded) Prepare(asset);
    assets.push_back(asset);
}

void AudioGroup::SetState(int32_t newState)
{
    if (newState == state) return;
    state = newState;
    GroupLogState(id, state);
    if (state == GroupLoaded) {
        loader.Join();
        Audio_GroupTable().loadedIds.push_back(id);
    }
}

uint32_t AudioGroup::Load(void* self)
{
    auto* group = static_cast<AudioGroup*>(self);
    // The loader walks its own group's list: registration of other groups cannot move it.
    for (AudioAsset* asset : group->assets) Prepare(asset);
    group->progress.store(100);
    group->loaded.store(1);
    return 0;
}

AudioGroup* AudioGroupTable::Find(int32_t id)
{
    auto found = groups.find(id);
    return found != groups.end() ? found->second.get() : nullptr;
}

bool AudioGroupTable::IsLoaded(int32_t id)
{
    if (id == 0) return true;
    AudioGroup* group = Find(id);
    return group != nullptr && group->state == GroupLoaded;
}

void AudioGroupTable::Tick()
{
    for (auto& [id, group] : groups) {
        group->gain.Advance();
        if (id == 0) continue;
        if (group->state == GroupUnloading && Audio_IsGroupIdle(id)) {
            for (AudioAsset* asset : group->assets) FreeALBuffer(asset);
            if (group->data != nullptr) releasedData.push_back(group->data);
            group->data = nullptr;
            group->SetState(GroupUnloaded);
        } else if (group->state == GroupLoading && group->loaded.load() != 0) {
            group->SetState(GroupLoaded);
        }
    }
}

void AudioGroupTable::Clear()
{
    groups.clear();
    nextId = 0;
    loadedIds.clear();
}

AudioGroupTable& Audio_GroupTable()
{
    static AudioGroupTable table;
    return table;
}

int32_t DVAL_GroupCreate(const char* name, const char* fileName, int32_t* id)
{
    if (id == nullptr) return GroupNullParameter();
    AudioGroupTable& table = Audio_GroupTable();
    const int32_t made = table.nextId;
    if (table.groups.count(made) != 0) return GroupRefuse("Failed to create audio group\n", 1);
    auto group = std::make_unique<AudioGroup>(made, name, fileName);
    AudioGroup* added = group.get();
    table.groups.emplace(made, std::move(group));
    table.nextId += 1;
    for (auto& asset : Audio_RegularAssets())
        if (asset && asset->group == made) added->AddAsset(asset.get());
    *id = made;
    return 0;
}

int32_t DVAL_GroupGetCount(int32_t* count)
{
    if (count == nullptr) return GroupNullParameter();
    *count = int32_t(Audio_GroupTable().groups.size());
    return 0;
}

int32_t DVAL_GroupGetState(int32_t id, int32_t* state)
{
    if (state == nullptr) return GroupNullParameter();
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (group == nullptr) return GroupNoGroup();
    *state = group->state;
    return 0;
}

int32_t DVAL_GroupGetName(int32_t id, const char** name)
{
    if (name == nullptr) return GroupNullParameter();
    AudioGroup* group = Audio_GroupTable().Find(id);
    *name = group != nullptr ? group->name.c_str() : "";
    return 0;
}

int32_t DVAL_GroupGetFileName(int32_t id, const char** fileName)
{
    if (fileName == nullptr) return GroupNullParameter();
    AudioGroup* group = Audio_GroupTable().Find(id);
    *fileName = group != nullptr ? group->fileName.c_str() : "";
    return 0;
}

int32_t DVAL_GroupGetGain(int32_t id, float* gain)
{
    if (gain == nullptr) return GroupNullParameter();
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (group == nullptr) return GroupNoGroup();
    *gain = group->gain.Get();
    return 0;
}

int32_t DVAL_GroupSetGain(int32_t id, float gain, int32_t milliseconds)
{
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (group == nullptr) return GroupNoGroup();
    group->gain.Set(gain > 0.0f ? gain : 0.0f, std::max(milliseconds, 0));
    return 0;
}

int32_t DVAL_GroupGetLoadProgress(int32_t id, double* progress)
{
    if (progress == nullptr) return GroupNullParameter();
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (id == 0 || (group != nullptr && group->state == GroupLoaded))
        *progress = 100.0;
    else if (group != nullptr && group->state == GroupLoading)
        *progress = 0.0;
    else
        *progress = 0.0;
    return 0;
}

int32_t DVAL_GroupGetNumAssets(int32_t id, int32_t* count)
{
    if (count == nullptr) return GroupNullParameter();
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (group == nullptr) return GroupNoGroup();
    *count = int32_t(group->assets.size());
    return 0;
}

int32_t DVAL_GroupGetAssetIds(int32_t id, int32_t* ids)
{
    if (ids == nullptr) return GroupNullParameter();
    auto& regular = Audio_RegularAssets();
    int32_t n = 0;
    for (size_t i = 0; i < regular.size(); ++i)
        if (regular[i] && regular[i]->group == id) ids[n++] = int32_t(i);
    return 0;
}

int32_t DVAL_GroupLoad(int32_t id, const void* data)
{
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (group == nullptr || group->assets.empty() || group->state != GroupUnloaded)
        return GroupRefuse("Failed to load audio group\n", 4);
    group->state = GroupLoading;
    GroupLogState(id, GroupLoading);
    group->data = data;
    group->progress.store(0);
    group->loaded.store(0);
    group->loader.Join();
    group->loader.Start(&AudioGroup::Load, group);
    return 0;
}

int32_t DVAL_GroupUnload(int32_t id)
{
    AudioGroup* group = Audio_GroupTable().Find(id);
    if (id == 0 || group == nullptr || group->state != GroupLoaded)
        return GroupRefuse("Failed to unload audio group\n", 4);
    group->state = GroupUnloading;
    GroupLogState(id, GroupUnloading);
    DVAL_GroupStopAll(id);
    return 0;
}

int32_t DVAL_GroupStopAll(int32_t id)
{
    for (AudioNoise* noise : Audio_VoicePool()) {
        if (!noise->active) continue;
        const AudioAsset* asset = Audio_GetAsset(int32_t(noise->assetId));
        if (asset != nullptr && asset->group == id) Audio_StopSoundNoise(noise, false);
    }
    return 0;
}

int32_t DVAL_GroupPopLoaded(int32_t* id)
{
    if (id == nullptr) return GroupNullParameter();
    auto& loaded = Audio_GroupTable().loadedIds;
    if (loaded.empty()) return 8;
    *id = loaded.front();
    loaded.pop_front();
    return 0;
}

int32_t DVAL_GroupPopReleasedData(const void** data)
{
    if (data == nullptr) return GroupNullParameter();
    auto& released = Audio_GroupTable().releasedData;
    if (released.empty()) return 8;
    *data = released.front();
    released.pop_front();
    return 0;
}

// ---- Start-up, tick and shut-down ---------------------------------------------------------------

namespace {

constexpr const char* kMainFile = "DVAL/src/Audio_Main";
ALCcontext* g_context = nullptr;

} // namespace

int32_t DVAL_Init()
{
    // The core context comes first (the queue pool makes core buffers); what the device's mixing
    // thread reads exists before the device opens.
    const bool opening = g_context == nullptr;
    if (opening) {
        g_context = dvalcCreateContext(nullptr);
        dvalcMakeContextCurrent(g_context);
    }
    AudioLibraryContext::Ensure();
    AudioMixer_Create();
    AudioListener_Create();
    SoundEndQueue_Create();
    if (opening) g_context->SetDevice(dvalcOpenDevice(nullptr));
    Audio_CreateSources(int32_t(AudioLibraryContext::kInitialVoices));
    dvalDistanceModel(AL_INVERSE_DISTANCE);
    CheckALError("Setting distance model", kMainFile, "DVAL_Init", 412);
    if (AudioGroup* group = Audio_GroupTable().Find(0)) {
        for (AudioAsset* asset : group->assets) Prepare(asset);
        group->SetState(GroupLoaded);
    }
    return 0;
}

int32_t DVAL_Tick()
{
    if (dvalcExchangeOutputValid() == 0 && g_context != nullptr && g_context->GetDevice() != nullptr) {
        dvalcCloseDevice(g_context->GetDevice());
        g_context->SetDevice(nullptr);
        g_context->SetDevice(dvalcOpenDevice(nullptr));
        if (AudioMixer* mixer = AudioMixer_Get()) {
            const AudioDeviceFormat format = Audio_GetDeviceFormat();
            mixer->BroadcastDeviceFormat(&format);
        }
    }
    if (SoundEndQueue* ends = SoundEndQueue_Get()) ends->Tick();
    Audio_ReleaseStoppedVoices();
    const int64_t now = DVAL_NowNanos();
    if (Mixer_GetLastMixTime() == 0) Mixer_SetLastMixTime(now);
    dvalSetTickTime(now);
    Audio_GroupTable().Tick();
    if (AudioListener* listener = AudioListener_Get()) listener->Update();
    HandleFailedDecodingTask();
    GainRamp_AdvanceAll();
    Audio_UpdateVoiceGains();
    Audio_UpdateEmitterVoices();
    return 0;
}

int32_t DVAL_SubTick() { return 0; }

int32_t DVAL_Quit()
{
    DVAL_AudioStopAll(true);
    if (g_context != nullptr && g_context->GetDevice() != nullptr) {
        dvalcCloseDevice(g_context->GetDevice());
        g_context->SetDevice(nullptr);
    }
    Audio_DeleteSources();
    AudioLibraryContext::Destroy();
    if (g_context != nullptr) {
        dvalcMakeContextCurrent(nullptr);
        dvalcDestroyContext(g_context);
        g_context = nullptr;
    }
    AudioListener_Free();
    Audio_GroupTable().Clear();
    Audio_ClearEmitters();
    Audio_ClearAssetTables();
    Audio_ClearVoicePool();
    AudioMixer_Free();
    SoundEndQueue_Free();
    Audio_ResetInstanceIds();
    DVAL_EngineSetFalloffModel(0);
    return 0;
}

int32_t DVAL_EngineIsAvailable(bool* available)
{
    if (available == nullptr) return GroupNullParameter();
    // The null device stands in when no output opens.
    *available = true;
    return 0;
}
