// Matches the ends of sounds, reported by the main thread (stops) and the mixing thread (sources
// that ran out), with the sounds started on each source, in start order. The lock guards the
// started and ended lists only and is never held across another library call; the finished
// records belong to the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "audio/dval_platform.h"

struct SoundEndRecord {
    int32_t instanceId;
    int32_t assetId;
    uint8_t stopped;
};

class SoundEndQueue {
public:
    // A sound started on the core source.
    void Started(uint32_t source, int32_t instanceId, int32_t assetId);
    // The newest sound of the source was stopped (once per started sound).
    void Stopped(uint32_t source);
    // Sources the mixer found at their end; the list is emptied.
    void SourcesEnded(std::vector<int32_t>& sources);
    // Credits the reported ends to the sounds in start order.
    void Tick();
    // Reports every sound still listed as stopped and forgets everything.
    void Clear();
    // Pops the oldest finished record; false when there is none.
    bool PopFinished(SoundEndRecord* record);

private:
    // Under the lock: whether the source may take one more end.
    bool CanEnd(uint32_t source);

    DVAL_Mutex m_lock;
    std::map<uint32_t, std::deque<SoundEndRecord>> m_started;
    std::deque<uint32_t> m_ended;
    std::deque<SoundEndRecord> m_finished;
};

SoundEndQueue* SoundEndQueue_Create();
void SoundEndQueue_Free();
SoundEndQueue* SoundEndQueue_Get();

// 0 with the oldest finished record, 8 when there is none, 3 for a null output.
int32_t DVAL_NextEndedSound(SoundEndRecord* record);
