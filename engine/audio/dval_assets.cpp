#include "audio/dval_assets.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "audio/dval_al.h"
#include "audio/dval_buffer.h"
#include "audio/dval_buffer_chunk.h"
#include "audio/dval_context.h"
#include "audio/dval_groups.h"
#include "audio/dval_voices.h"

namespace {

constexpr const char* kAssetsFile = "DVAL/src/Audio_Asset";

struct AssetTableSet {
    std::vector<std::unique_ptr<AudioAsset>> regular;
    std::vector<std::unique_ptr<AudioAsset>> bufferSounds;
    std::vector<std::unique_ptr<AudioAsset>> queues;
    std::vector<std::unique_ptr<AudioAsset>> streams;
    std::vector<std::string> names;
    std::unordered_map<std::string, int32_t> index;
    // Regular slots are only emptied all at once: no empty slot lies below this one.
    size_t regularSearchFrom = 0;
};

AssetTableSet& AssetTablesNow()
{
    static AssetTableSet tables;
    return tables;
}

std::vector<std::unique_ptr<AudioAsset>>& AssetTableOf(int32_t id)
{
    AssetTableSet& t = AssetTablesNow();
    switch (id / kAssetIdRange) {
    case 1: return t.bufferSounds;
    case 2: return t.queues;
    case 3: return t.streams;
    default: return t.regular;
    }
}

int32_t AssetMissing(const char* text, int32_t code)
{
    DVAL_SetLastError("%s", text);
    return code;
}

int32_t AssetNullParameter() { return AssetMissing("A given parameter was nullptr\n", 3); }
int32_t AssetNoAsset() { return AssetMissing("Index did not map to an existing audio asset\n", 5); }
int32_t AssetNoInstance() { return AssetMissing("Index did not map to an existing sound instance\n", 6); }
int32_t AssetNoInstanceAsset() { return AssetMissing("Sound instance did not map to a valid audio asset\n", 1); }
int32_t AssetQueueLoops() { return AssetMissing("Audio queues do not support looping operations\n", 5); }

// The asset behind an asset or instance id, with the interface's codes.
int32_t AssetFindAssetOf(int32_t id, AudioAsset** asset)
{
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return AssetNoInstance();
        *asset = Audio_GetAsset(int32_t(noise->assetId));
        return *asset == nullptr ? AssetNoInstanceAsset() : 0;
    }
    *asset = Audio_GetAsset(id);
    return *asset == nullptr ? AssetNoAsset() : 0;
}

} // namespace

AudioAsset::~AudioAsset()
{
    FreeALBuffer(this);
    queueVoice = nullptr;
    GainRamp_Forget(&gain);
}

bool AudioAsset::Init(const AudioAssetInfo& info)
{
    name = info.name != nullptr ? info.name : "";
    if (info.fileName != nullptr) fileName = info.fileName;
    gain.Set(info.gain, 0);
    pitch = 1.0f;
    indexInGroup = info.indexInGroup;
    group = info.group;
    data = nullptr;
    buffer = 0;
    this->info.duration = double(info.duration);
    startPosition = 0.0f;
    decodeOnLoad = 0;
    const int32_t kind = info.storageKind;
    if (kind < 100) {
        fromFile = compressed = kind > 0 ? 1 : 0;
    } else if (kind == 100) {
        fromFile = compressed = 1;
    } else if (kind == 101) {
        fromFile = compressed = 0;
    } else if (kind == 102) {
        fromFile = 0;
        compressed = 1;
    } else if (kind == 103) {
        fromFile = compressed = 0;
        decodeOnLoad = 1;
    } else if (kind == 104) {
        placeholder = 1;
    }
    compressedData = nullptr;
    compressedSize = 0;
    return true;
}

double AudioAsset::GetEffectiveLoopEnd() const
{
    if (info.duration < 0.0) return 0.0;
    return loopEnd <= 0.0 ? info.duration : loopEnd;
}

void AudioAsset::SetLoopEnd(double e)
{
    const double lower = e > 0.0 ? loopStart : 0.0;
    const double limit = info.duration > 0.0 ? info.duration : 0.0;
    if (info.duration < 0.0) DVAL_Log(3, "Warning: Asset duration is not currently known - using %f\n", 0.0);
    double r = std::max(e, lower);
    if (r != e) {
        DVAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n", e, r,
                 lower);
    } else {
        r = std::min(e, limit);
        if (r != e)
            DVAL_Log(3, "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n", e, r);
    }
    loopEnd = r;
}

void AudioAsset::SetLoopStart(double s)
{
    double r = s > 0.0 ? s : 0.0;
    if (r != s || std::isnan(s)) {
        DVAL_Log(3, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n", r, s);
    } else {
        const double end = GetEffectiveLoopEnd();
        r = std::min(s, end);
        if (r != s)
            DVAL_Log(3, "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end (%f)\n",
                     s, r, end);
    }
    loopStart = r;
}

void Prepare(AudioAsset* asset)
{
    // A buffer made already stays: Prepare runs once per attached data.
    if (asset == nullptr || asset->data == nullptr || asset->fromFile || asset->buffer > 0) return;
    uint8_t expected = 0;
    if (!asset->preparing.compare_exchange_strong(expected, 1)) return;
    uint32_t length = 0;
    std::memcpy(&length, asset->data, 4);
    const uint8_t* bytes = asset->data + 4;
    if (asset->decodeOnLoad) {
        asset->compressedData = bytes;
        asset->compressedSize = length;
        asset->buffer = DecodeMemoryStream(asset);
        if (asset->buffer > 0) dvalBufferOwnData(uint32_t(asset->buffer));
        CheckALError("Flagging buffer", kAssetsFile, "Prepare", 118);
    } else if (asset->compressed) {
        asset->compressedData = bytes;
        asset->compressedSize = length;
    } else {
        const uint32_t made = LoadWavFromMemory(bytes, length);
        if (dvalGetError() != AL_NO_ERROR || made == 0)
            DVAL_Log(2, "Error: Failed to create AL buffer from file image\n");
        else
            asset->buffer = int32_t(made);
    }
    asset->preparing.store(0);
}

int32_t DecodeMemoryStream(AudioAsset* asset)
{
    DVAL_Log(4, "Decoding %s...\n", asset->name.c_str());
    uint32_t id = 0;
    dvalGenBuffers(1, &id);
    CheckALError("Generating buffer", kAssetsFile, "DecodeMemoryStream", 62);
    BufferChunk* chunk = DecodeVorbisMemory(asset->compressedData, int64_t(asset->compressedSize));
    if (chunk == nullptr) {
        if (id != 0) dvalDeleteBuffers(1, &id);
        return 0;
    }
    dvalBufferData(id, uint32_t(chunk->format), chunk->memory, int32_t(chunk->used), chunk->frequency);
    CheckALError("Buffering data", kAssetsFile, "DecodeMemoryStream", 80);
    if (!dvalIsBuffer(id)) DVAL_Free(chunk->memory);
    delete chunk;
    return int32_t(id);
}

void FreeALBuffer(AudioAsset* asset)
{
    if (asset->buffer <= 0) return;
    const uint32_t id = uint32_t(asset->buffer);
    if (dvalIsBuffer(id)) {
        dvalDeleteBuffers(1, &id);
        CheckALError("Deleting buffer", kAssetsFile, "FreeALBuffer", 140);
        asset->buffer = -1;
    }
}

void Audio_PrepareGroupAssets(int32_t group)
{
    if (Audio_GroupTable().Find(group) == nullptr) return;
    for (auto& asset : AssetTablesNow().regular)
        if (asset && asset->group == group) Prepare(asset.get());
}

AudioAsset* Audio_GetAsset(int32_t id)
{
    if (id < 0) return nullptr;
    auto& table = AssetTableOf(id);
    const size_t slot = size_t(id % kAssetIdRange);
    return slot < table.size() ? table[slot].get() : nullptr;
}

AudioAsset* Audio_GetStreamAsset(int32_t index)
{
    auto& streams = AssetTablesNow().streams;
    return index >= 0 && size_t(index) < streams.size() ? streams[size_t(index)].get() : nullptr;
}

const char* Audio_GetAssetName(int32_t index)
{
    auto& names = AssetTablesNow().names;
    if (index < 0 || size_t(index) >= names.size() || names[size_t(index)].empty()) return nullptr;
    return names[size_t(index)].c_str();
}

std::vector<std::unique_ptr<AudioAsset>>& Audio_RegularAssets() { return AssetTablesNow().regular; }

void Audio_ClearAssetTables()
{
    AssetTableSet& t = AssetTablesNow();
    t.regular.clear();
    t.bufferSounds.clear();
    t.queues.clear();
    t.streams.clear();
    t.names.clear();
    t.index.clear();
    t.regularSearchFrom = 0;
}

int32_t DVAL_AddAsset(const AudioAssetInfo* info, int32_t* slot)
{
    if (info == nullptr || slot == nullptr) return AssetNullParameter();
    auto asset = std::make_unique<AudioAsset>();
    asset->Init(*info);
    AssetTableSet& t = AssetTablesNow();
    size_t at = t.regularSearchFrom;
    while (at < t.regular.size() && t.regular[at]) ++at;
    if (at < t.regular.size()) {
        if (!t.names[at].empty()) return AssetMissing("Audio index already contains asset data\n", 1);
    } else if (at >= size_t(kAssetIdRange)) {
        // A slot past the range would read as an id of the buffer sounds.
        return AssetMissing("Audio asset table is full\n", 1);
    }
    AudioAsset* added = asset.get();
    if (at < t.regular.size()) {
        t.regular[at] = std::move(asset);
        t.names[at] = added->name;
    } else {
        t.regular.push_back(std::move(asset));
        t.names.push_back(added->name);
    }
    t.index.emplace(added->name, int32_t(at));
    t.regularSearchFrom = at + 1;
    if (AudioGroup* group = Audio_GroupTable().Find(added->group)) group->AddAsset(added);
    *slot = int32_t(at);
    return 0;
}

int32_t DVAL_SetAssetData(int32_t group, int32_t indexInGroup, const uint8_t* entry)
{
    for (auto& asset : AssetTablesNow().regular) {
        if (!asset || asset->group != group || asset->indexInGroup != indexInGroup) continue;
        FreeALBuffer(asset.get());
        asset->data = entry;
        return 0;
    }
    return AssetMissing("An audio asset from the given audio group with the given index could not be found\n", 5);
}

int32_t DVAL_AudioGetAssetCount(int32_t* count)
{
    if (count == nullptr) return AssetNullParameter();
    int32_t n = 0;
    AssetTableSet& t = AssetTablesNow();
    for (auto& a : t.regular) n += a && !a->placeholder ? 1 : 0;
    for (auto* table : {&t.bufferSounds, &t.queues, &t.streams})
        for (auto& a : *table) n += a ? 1 : 0;
    *count = n;
    return 0;
}

int32_t DVAL_AudioGetIds(int32_t* ids)
{
    if (ids == nullptr) return AssetNullParameter();
    AssetTableSet& t = AssetTablesNow();
    int32_t n = 0;
    for (size_t i = 0; i < t.regular.size(); ++i)
        if (t.regular[i] && !t.regular[i]->placeholder) ids[n++] = int32_t(i);
    int32_t base = kAssetIdRange;
    for (auto* table : {&t.bufferSounds, &t.queues, &t.streams}) {
        for (size_t i = 0; i < table->size(); ++i)
            if ((*table)[i]) ids[n++] = base + int32_t(i);
        base += kAssetIdRange;
    }
    return 0;
}

int32_t DVAL_AudioGetIdFromName(const char* name, int32_t* slot)
{
    if (name == nullptr || slot == nullptr) return AssetNullParameter();
    auto found = AssetTablesNow().index.find(name);
    if (found == AssetTablesNow().index.end()) return AssetMissing("Name did not map to an existing audio asset\n", 7);
    *slot = found->second;
    return 0;
}

int32_t DVAL_AudioGetName(int32_t id, const char** name)
{
    if (name == nullptr) return AssetNullParameter();
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return AssetNoInstance();
        id = int32_t(noise->assetId);
    }
    *name = id >= 0 && id < kAssetIdRange ? Audio_GetAssetName(id) : nullptr;
    return 0;
}

int32_t DVAL_AudioGetDuration(int32_t id, float* seconds)
{
    if (seconds == nullptr) return AssetNullParameter();
    AudioAsset* asset = nullptr;
    if (int32_t code = AssetFindAssetOf(id, &asset)) return code;
    *seconds = float(asset->info.duration);
    return 0;
}

int32_t DVAL_AudioGetFilePath(int32_t id, const char** path)
{
    if (path == nullptr) return AssetNullParameter();
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return AssetNoAsset();
    *path = asset->fileName.empty() ? nullptr : asset->fileName.c_str();
    return 0;
}

int32_t DVAL_AudioGetType(int32_t id, int32_t* type)
{
    if (type == nullptr) return AssetNullParameter();
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return AssetNoAsset();
    *type = asset->fromFile ? 1 : 0;
    return 0;
}

int32_t DVAL_AudioGetGroup(int32_t id, int32_t* group)
{
    if (group == nullptr) return AssetNullParameter();
    AudioAsset* asset = nullptr;
    if (int32_t code = AssetFindAssetOf(id, &asset)) return code;
    *group = asset->group;
    return 0;
}

int32_t DVAL_BufferSoundCreate(const void* data, int32_t scriptBufferId, int32_t sampleBytes, int32_t sampleRate,
                               int32_t offset, int32_t length, int32_t layout, int32_t* id)
{
    if (id == nullptr) return AssetNullParameter();
    auto& table = AssetTablesNow().bufferSounds;
    size_t slot = 0;
    while (slot < table.size() && table[slot]) ++slot;
    if (slot >= size_t(kAssetIdRange)) return AssetMissing("Audio asset table is full\n", 1);
    if (slot == table.size()) table.emplace_back();
    table[slot] = std::make_unique<AudioAsset>();
    AudioAsset* asset = table[slot].get();
    const int32_t made = kAssetIdRange + int32_t(slot);
    uint32_t buffer = 0;
    dvalGetError();
    dvalGenBuffers(1, &buffer);
    if (dvalGetError() != AL_NO_ERROR || buffer == 0) {
        table[slot].reset();
        return AssetMissing("Failed to generate an audio buffer for a buffer sound\n", 1);
    }
    asset->buffer = int32_t(buffer);
    const bool stereo = layout == 1;
    const uint32_t format = sampleBytes == 1 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                             : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    dvalBufferData(buffer, format, static_cast<const uint8_t*>(data) + offset, length, sampleRate);
    if (dvalGetError() != AL_NO_ERROR) {
        table[slot].reset();
        return AssetMissing("Failed to buffer the given data\n", 1);
    }
    asset->info.channels = stereo ? 2 : 1;
    asset->info.sampleRate = sampleRate;
    const int32_t bytes = sampleBytes == 1 ? 1 : 2;
    const int32_t frames = length / (bytes * asset->info.channels);
    asset->info.duration = double(float(frames) / float(sampleRate));
    asset->scriptBufferId = scriptBufferId;
    char name[48];
    std::snprintf(name, sizeof name, "buffer sound: %d", made);
    asset->name = name;
    *id = made;
    return 0;
}

int32_t DVAL_BufferSoundFree(int32_t id, int32_t* scriptBufferId)
{
    if (scriptBufferId == nullptr) return AssetNullParameter();
    auto& table = AssetTablesNow().bufferSounds;
    const int64_t slot = int64_t(id) - kAssetIdRange;
    if (slot < 0 || slot >= int64_t(table.size()) || !table[size_t(slot)])
        return AssetMissing("Index did not map to an existing buffer sound\n", 5);
    for (AudioNoise* noise : Audio_VoicePool())
        if (int64_t(noise->assetId) == id) Audio_StopSoundNoise(noise, true);
    *scriptBufferId = table[size_t(slot)]->scriptBufferId;
    table[size_t(slot)].reset();
    return 0;
}

// ---- Loop points ------------------------------------------------------------------------------

namespace {

// The asset or the live instance behind a loop setter, with the interface's codes.
int32_t AssetLoopTarget(int32_t id, AudioAsset** asset, AudioNoise** noise)
{
    *noise = nullptr;
    if (Audio_IsInstanceId(id)) {
        *noise = Audio_FindNoise(id);
        if (*noise == nullptr) return AssetNoInstance();
        *asset = Audio_GetAsset(int32_t((*noise)->assetId));
        if (*asset == nullptr) return AssetNoInstanceAsset();
    } else {
        *asset = Audio_GetAsset(id);
        if (*asset == nullptr) return AssetNoAsset();
    }
    return (*asset)->isQueue ? AssetQueueLoops() : 0;
}

int32_t AssetSetLoopPoint(int32_t id, double seconds, bool end)
{
    AudioAsset* asset = nullptr;
    AudioNoise* noise = nullptr;
    if (int32_t code = AssetLoopTarget(id, &asset, &noise)) return code;
    if (noise != nullptr) {
        end ? SetLoopEnd(noise, seconds) : SetLoopStart(noise, seconds);
        return 0;
    }
    if (asset->info.duration <= 0.0) return AssetMissing("Audio asset did not have a valid duration\n", 1);
    end ? asset->SetLoopEnd(seconds) : asset->SetLoopStart(seconds);
    for (AudioNoise* voice : Audio_VoicePool()) {
        if (int64_t(voice->assetId) != id) continue;
        end ? SetLoopEnd(voice, asset->loopEnd) : SetLoopStart(voice, asset->loopStart);
    }
    return 0;
}

int32_t AssetGetLoopPoint(int32_t id, double* seconds, bool end)
{
    if (seconds == nullptr) return AssetNullParameter();
    if (Audio_IsInstanceId(id)) {
        AudioNoise* noise = Audio_FindNoise(id);
        if (noise == nullptr) return AssetNoInstance();
        *seconds = !noise->Live() ? 0.0 : end ? noise->loopEnd : noise->loopStart;
        return 0;
    }
    AudioAsset* asset = Audio_GetAsset(id);
    if (asset == nullptr) return AssetNoAsset();
    *seconds = end ? asset->GetLoopEnd() : asset->GetLoopStart();
    return 0;
}

} // namespace

int32_t DVAL_LoopGetStart(int32_t id, double* seconds) { return AssetGetLoopPoint(id, seconds, false); }
int32_t DVAL_LoopGetEnd(int32_t id, double* seconds) { return AssetGetLoopPoint(id, seconds, true); }
int32_t DVAL_LoopSetStart(int32_t id, double seconds) { return AssetSetLoopPoint(id, seconds, false); }
int32_t DVAL_LoopSetEnd(int32_t id, double seconds) { return AssetSetLoopPoint(id, seconds, true); }

int32_t DVAL_LoopGetState(int32_t id, bool* looping)
{
    if (looping == nullptr) return AssetNullParameter();
    AudioNoise* noise = Audio_IsInstanceId(id) ? Audio_FindNoise(id) : nullptr;
    if (noise == nullptr) return AssetNoInstance();
    *looping = noise->Live() && noise->loop != 0;
    return 0;
}

int32_t DVAL_LoopSetState(int32_t id, bool looping)
{
    if (!Audio_IsInstanceId(id)) return AssetNoInstance();
    AudioAsset* asset = nullptr;
    AudioNoise* noise = nullptr;
    if (int32_t code = AssetLoopTarget(id, &asset, &noise)) return code;
    SetLoopState(noise, looping);
    return 0;
}

int32_t DVAL_LinToDb(double gain, double* decibels)
{
    if (decibels == nullptr) return AssetNullParameter();
    *decibels = 20.0 * std::log10(gain);
    return 0;
}
