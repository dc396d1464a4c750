// Audio groups of the library: the group table, each group's state, loader thread and gain, and
// the group part of the C interface. The loaded flag and the load progress are the loader
// thread's hand-over; everything else is the main thread's.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/dval_gain_ramp.h"
#include "audio/dval_platform.h"

class AudioAsset;

enum AudioGroupState : int32_t { GroupUnloaded = 0, GroupLoading = 1, GroupLoaded = 2, GroupUnloading = 3 };

class AudioGroup {
public:
    AudioGroup(int32_t id, const char* name, const char* fileName);
    // Hands back its data, leaves the ramp list and joins its loader.
    ~AudioGroup();
    AudioGroup(const AudioGroup&) = delete;
    AudioGroup& operator=(const AudioGroup&) = delete;

    void AddAsset(AudioAsset* asset);
    void SetState(int32_t state);
    static uint32_t Load(void* self);

    int32_t state = GroupUnloaded;
    int32_t id;
    std::atomic<int32_t> progress{0};
    std::atomic<uint8_t> loaded{0};
    const void* data = nullptr;
    std::string name;
    std::string fileName;
    DVAL_Thread loader;
    std::vector<AudioAsset*> assets;
    GainRamp gain{1.0f};
};

class AudioGroupTable {
public:
    AudioGroup* Find(int32_t id);
    bool IsLoaded(int32_t id);
    void Tick();
    // Destroys every group; their data goes to the released list.
    void Clear();

    std::map<int32_t, std::unique_ptr<AudioGroup>> groups;
    int32_t nextId = 0;
    std::deque<int32_t> loadedIds;
    std::deque<const void*> releasedData;
};

AudioGroupTable& Audio_GroupTable();

int32_t DVAL_GroupCreate(const char* name, const char* fileName, int32_t* id);
int32_t DVAL_GroupGetCount(int32_t* count);
int32_t DVAL_GroupGetState(int32_t id, int32_t* state);
int32_t DVAL_GroupGetName(int32_t id, const char** name);
int32_t DVAL_GroupGetFileName(int32_t id, const char** fileName);
int32_t DVAL_GroupGetGain(int32_t id, float* gain);
int32_t DVAL_GroupSetGain(int32_t id, float gain, int32_t milliseconds);
int32_t DVAL_GroupGetLoadProgress(int32_t id, double* progress);
int32_t DVAL_GroupGetNumAssets(int32_t id, int32_t* count);
int32_t DVAL_GroupGetAssetIds(int32_t id, int32_t* ids);
int32_t DVAL_GroupLoad(int32_t id, const void* data);
int32_t DVAL_GroupUnload(int32_t id);
int32_t DVAL_GroupStopAll(int32_t id);
int32_t DVAL_GroupPopLoaded(int32_t* id);
int32_t DVAL_GroupPopReleasedData(const void** data);

// The library's life: start-up, frame step, between-stage step and shut-down.
int32_t DVAL_Init();
int32_t DVAL_Tick();
int32_t DVAL_SubTick();
int32_t DVAL_Quit();
int32_t DVAL_EngineIsAvailable(bool* available);
