// The sound-end queue.
#include "audio/dval_sound_end.h"

#include <algorithm>

namespace {

SoundEndQueue* g_soundEnds = nullptr;

} // namespace

bool SoundEndQueue::CanEnd(uint32_t source)
{
    const size_t ended = size_t(std::count(m_ended.begin(), m_ended.end(), source));
    return ended < m_started[source].size();
}

void SoundEndQueue::Started(uint32_t source, int32_t instanceId, int32_t assetId)
{
    DVAL_MutexLock lock(m_lock);
    m_started[source].push_back({instanceId, assetId, 0});
}

void SoundEndQueue::Stopped(uint32_t source)
{
    DVAL_MutexLock lock(m_lock);
    if (!CanEnd(source)) return;
    m_started[source].back().stopped = 1;
    m_ended.push_back(source);
}

void SoundEndQueue::SourcesEnded(std::vector<int32_t>& sources)
{
    DVAL_MutexLock lock(m_lock);
    for (int32_t source : sources)
        if (CanEnd(uint32_t(source))) m_ended.push_back(uint32_t(source));
    sources.clear();
}

void SoundEndQueue::Tick()
{
    DVAL_MutexLock lock(m_lock);
    while (!m_ended.empty()) {
        auto& records = m_started[m_ended.front()];
        m_finished.push_back(records.front());
        records.pop_front();
        m_ended.pop_front();
    }
}

void SoundEndQueue::Clear()
{
    DVAL_MutexLock lock(m_lock);
    for (auto& [source, records] : m_started)
        for (SoundEndRecord record : records) {
            record.stopped = 1;
            m_finished.push_back(record);
        }
    m_started.clear();
    m_ended.clear();
}

bool SoundEndQueue::PopFinished(SoundEndRecord* record)
{
    if (m_finished.empty()) return false;
    *record = m_finished.front();
    m_finished.pop_front();
    return true;
}

SoundEndQueue* SoundEndQueue_Create()
{
    if (g_soundEnds == nullptr) g_soundEnds = new SoundEndQueue;
    return g_soundEnds;
}

void SoundEndQueue_Free()
{
    delete g_soundEnds;
    g_soundEnds = nullptr;
}

SoundEndQueue* SoundEndQueue_Get() { return g_soundEnds; }

int32_t DVAL_NextEndedSound(SoundEndRecord* record)
{
    if (record == nullptr) {
        DVAL_SetLastError("%s", "A given parameter was nullptr\n");
        return DVAL_MISSING_POINTER;
    }
    if (g_soundEnds == nullptr || !g_soundEnds->PopFinished(record)) return DVAL_NOTHING_TO_REPORT;
    return DVAL_OK;
}
