// Sound assets of the library: the asset record with its storage flags and sound data, the four
// asset tables (regular, buffer sounds, queues, streams) with the regular names and name index,
// and the asset part of the C interface. Main thread only, except Prepare, which a group's
// loader thread also runs on the assets of its own group.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/dval_gain_ramp.h"
#include "audio/dval_stream.h"

class AudioNoise;

// Declares one regular sound asset (from the game data's sound entries).
struct AudioAssetInfo {
    const char* name = nullptr;
    const char* fileName = nullptr;
    int32_t storageKind = 101;
    float gain = 1.0f;
    int32_t group = 0;
    int32_t indexInGroup = 0;
    float duration = -1.0f;
};

class AudioAsset {
public:
    AudioAsset() = default;
    ~AudioAsset();
    AudioAsset(const AudioAsset&) = delete;
    AudioAsset& operator=(const AudioAsset&) = delete;

    bool Init(const AudioAssetInfo& info);
    bool IsStreamed() const { return fromFile != 0 || compressed != 0; }
    double GetLoopStart() const { return loopStart; }
    double GetLoopEnd() const { return loopEnd; }
    double GetEffectiveLoopEnd() const;
    // Clip and store, with the warnings (level 3).
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);

    std::string name;
    GainRamp gain{1.0f};
    float pitch = 1.0f;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    const uint8_t* data = nullptr; // a 32-bit length, then that many bytes
    int32_t scriptBufferId = 0;
    int32_t indexInGroup = 0;
    int32_t buffer = -1;
    uint8_t fromFile = 0;
    uint8_t compressed = 0;
    uint8_t decodeOnLoad = 0;
    uint8_t placeholder = 0;
    const uint8_t* compressedData = nullptr;
    uint32_t compressedSize = 0;
    std::string fileName;
    StreamInfo info;
    float startPosition = 0.0f;
    int32_t group = 0;
    int32_t queueSampleBytes = 0;
    int32_t queueLayout = 0;
    AudioNoise* queueVoice = nullptr;
    uint8_t isQueue = 0;
    uint8_t queueEvents = 0;
    // One Prepare at a time per asset (a loader and an added asset may meet).
    std::atomic<uint8_t> preparing{0};
};

// Makes the attached data playable: a buffer over a WAV image, a buffer decoded once, or the
// compressed bytes kept for decoding while playing.
void Prepare(AudioAsset* asset);
// A new core buffer over the decoded compressed data, or 0.
int32_t DecodeMemoryStream(AudioAsset* asset);
void FreeALBuffer(AudioAsset* asset);
// Prepare on every regular asset of the group, in table order (nothing for an unknown group).
void Audio_PrepareGroupAssets(int32_t group);

inline constexpr int32_t kAssetIdRange = 100000;
inline constexpr int32_t kFirstInstanceId = 400000;
inline constexpr int32_t kQueueIdBase = 200000;

inline bool Audio_IsInstanceId(int32_t id) { return id >= kFirstInstanceId; }
inline bool Audio_IsQueueId(int64_t id) { return id >= kQueueIdBase && id < kQueueIdBase + kAssetIdRange; }

// Null for a negative id, an empty slot or a slot past the end of its table.
AudioAsset* Audio_GetAsset(int32_t id);
AudioAsset* Audio_GetStreamAsset(int32_t index);
// Null for an index outside the names or an empty name.
const char* Audio_GetAssetName(int32_t index);
// The regular table (slots may be null), for groups and the tick.
std::vector<std::unique_ptr<AudioAsset>>& Audio_RegularAssets();
// Empties the four tables, the names and the index (regular, buffer sounds, queues, streams).
void Audio_ClearAssetTables();

int32_t DVAL_AddAsset(const AudioAssetInfo* info, int32_t* slot);
// Attaches an entry of a group's data to the first regular asset of that group and index.
int32_t DVAL_SetAssetData(int32_t group, int32_t indexInGroup, const uint8_t* entry);
int32_t DVAL_AudioGetAssetCount(int32_t* count);
int32_t DVAL_AudioGetIds(int32_t* ids);
int32_t DVAL_AudioGetIdFromName(const char* name, int32_t* slot);
int32_t DVAL_AudioGetName(int32_t id, const char** name);
int32_t DVAL_AudioGetDuration(int32_t id, float* seconds);
int32_t DVAL_AudioGetFilePath(int32_t id, const char** path);
int32_t DVAL_AudioGetType(int32_t id, int32_t* type);
int32_t DVAL_AudioGetGroup(int32_t id, int32_t* group);
int32_t DVAL_BufferSoundCreate(const void* data, int32_t scriptBufferId, int32_t sampleBytes, int32_t sampleRate,
                               int32_t offset, int32_t length, int32_t layout, int32_t* id);
int32_t DVAL_BufferSoundFree(int32_t id, int32_t* scriptBufferId);
int32_t DVAL_LoopGetStart(int32_t id, double* seconds);
int32_t DVAL_LoopGetEnd(int32_t id, double* seconds);
int32_t DVAL_LoopSetStart(int32_t id, double seconds);
int32_t DVAL_LoopSetEnd(int32_t id, double seconds);
int32_t DVAL_LoopGetState(int32_t id, bool* looping);
int32_t DVAL_LoopSetState(int32_t id, bool looping);
int32_t DVAL_LinToDb(double gain, double* decibels);
