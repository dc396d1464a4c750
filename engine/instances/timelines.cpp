// Timelines: the table, the TMLN chunk reader, running one moment and the
// timelines stage. The stage computes its bounds before the first moment runs
// and looks the timeline up again afterwards, so a moment may clear or delete
// its own timeline.
#include "instances/timelines.h"

#include <algorithm>
#include <cstdio>

#include "script/chunk_reader.h"
#include "script/runner_state.h"
#include "script/event_context.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "script/script.h"
#include "script/value.h"

NamedAssets g_TimeLineAssets;

namespace {

std::vector<std::unique_ptr<CTimeLine>> g_TimeLines;

bool TimeLineInRange(int32_t index) { return index >= 0 && size_t(index) < g_TimeLines.size(); }

void AddEmptySlot()
{
    g_TimeLineAssets.Add("");
    g_TimeLineAssets.Remove(int32_t(g_TimeLines.size()));
    g_TimeLines.emplace_back();
}

const ChunkReaderRegistrar g_timelineChunk(ChunkTag("TMLN"), ChunkPass::Second, TimeLine_Load);
const bool g_timelineSteps = (GameData_RegisterLoadStep(LoadStep::ResetTimeLines, TimeLine_FreeAll),
                              GameData_RegisterPrepareStep(PrepareStep::TimeLines, TimeLine_Prepare), true);

// One running instance's step through its timeline.
void StepInstance(CInstance* self, PathTimelineState* s)
{
    const int32_t index = s->timelineIndex;
    const CTimeLine* t = TimeLine_Data(index);
    if (t == nullptr || t->GetMomentCount() == 0) return;
    const float speed = s->timelineSpeed, position = s->timelinePosition, previous = s->timelinePositionPrevious;
    if (speed > 0) {
        const int32_t end = t->FirstMomentAtOrAfter(double(position + speed));
        for (int32_t m = t->FirstMomentAtOrAfter(position); m < end; ++m) TimeLine_PerformMoment(self, self, index, m);
    } else if (speed < 0) {
        const int32_t end = t->LastMomentAtOrBefore(double(position + speed));
        for (int32_t m = t->LastMomentAtOrBefore(position); m > end; --m) TimeLine_PerformMoment(self, self, index, m);
    } else {
        const int32_t end = t->FirstMomentAtOrAfter(position);
        for (int32_t m = t->FirstMomentAtOrAfter(previous); m < end; ++m) TimeLine_PerformMoment(self, self, index, m);
    }
    if (s->timelinePosition == position) s->timelinePosition = position + speed;
    s->timelinePositionPrevious = position;
    if ((self->instanceFlags & INSTANCE_TIMELINE_LOOP) == 0) return;
    // A moment may have cleared or deleted the timeline: look again.
    t = TimeLine_Data(index);
    if (t == nullptr || t->GetMomentCount() == 0) return;
    const float last = float(t->GetMomentTime(t->GetMomentCount() - 1));
    if (speed >= 0 && s->timelinePosition > last) s->timelinePosition = 0;
    if (speed < 0 && s->timelinePosition < 0) s->timelinePosition = last;
}

} // namespace

int32_t CTimeLine::FindMoment(int32_t time) const
{
    for (size_t i = 0; i < m_moments.size(); ++i)
        if (m_moments[i].time == time) return int32_t(i);
    return -1;
}

void CTimeLine::AddMoment(int32_t time, int32_t functionId)
{
    if (FindMoment(time) >= 0) return;
    auto at = std::find_if(m_moments.begin(), m_moments.end(), [&](const TimeLineMoment& m) { return m.time > time; });
    TimeLineMoment moment;
    moment.time = time;
    moment.functionId = functionId;
    m_moments.insert(at, std::move(moment));
}

void CTimeLine::SetMoment(int32_t time, int32_t functionId)
{
    const int32_t i = FindMoment(time);
    if (i < 0) return;
    m_moments[size_t(i)].event.reset();
    m_moments[size_t(i)].functionId = functionId;
}

void CTimeLine::RemoveMoment(int32_t time)
{
    const int32_t i = FindMoment(time);
    if (i >= 0) m_moments.erase(m_moments.begin() + i);
}

void CTimeLine::AppendLoaded(int32_t time, std::unique_ptr<CEvent> event)
{
    TimeLineMoment moment;
    moment.time = time;
    moment.event = std::move(event);
    m_moments.push_back(std::move(moment));
}

int32_t CTimeLine::FirstMomentAtOrAfter(double position) const
{
    for (size_t i = 0; i < m_moments.size(); ++i)
        if (double(m_moments[i].time) >= position) return int32_t(i);
    return int32_t(m_moments.size());
}

int32_t CTimeLine::LastMomentAtOrBefore(double position) const
{
    for (size_t i = m_moments.size(); i-- > 0;)
        if (double(m_moments[i].time) <= position) return int32_t(i);
    return -1;
}

int32_t CTimeLine::GetMomentTime(int32_t index) const
{
    return index >= 0 && index < GetMomentCount() ? m_moments[size_t(index)].time : 0;
}

const TimeLineMoment* CTimeLine::GetMoment(int32_t index) const
{
    return index >= 0 && index < GetMomentCount() ? &m_moments[size_t(index)] : nullptr;
}

int32_t TimeLine_FindByName(const char* name) { return g_TimeLineAssets.Find(name); }
bool TimeLine_Exists(int32_t index) { return g_TimeLineAssets.Exists(index); }

const char* TimeLine_GetName(int32_t index)
{
    const char* name = g_TimeLineAssets.GetName(index);
    return name != nullptr ? name : "<undefined>";
}

void TimeLine_ListIds(std::vector<int32_t>& out) { g_TimeLineAssets.ListIds(out); }

int32_t TimeLine_Create()
{
    const int32_t index = int32_t(g_TimeLines.size());
    char name[64];
    std::snprintf(name, sizeof name, "__newtimeline%d", index);
    g_TimeLineAssets.Add(name);
    g_TimeLines.push_back(std::make_unique<CTimeLine>());
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (TimeLine_Data(index) == nullptr) return false;
    g_TimeLines[size_t(index)].reset();
    g_TimeLineAssets.Remove(index);
    return true;
}

CTimeLine* TimeLine_Data(int32_t index) { return TimeLineInRange(index) ? g_TimeLines[size_t(index)].get() : nullptr; }
int32_t TimeLine_Count() { return int32_t(g_TimeLines.size()); }

int32_t TimeLine_CountExisting()
{
    int32_t n = 0;
    for (const auto& t : g_TimeLines) n += t != nullptr;
    return n;
}

void TimeLine_FreeAll()
{
    g_TimeLines.clear();
    g_TimeLineAssets.Clear();
}

bool TimeLine_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    TimeLine_FreeAll();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok() || !cursor.Has(count, 4)) return true;
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) {
        const uint32_t entry = cursor.U32();
        if (entry == 0) {
            AddEmptySlot();
            continue;
        }
        if (!GameData_InFile(entry, 8)) {
            GameData_RefuseChunk("timeline %u lies outside the file", i);
            AddEmptySlot();
            continue;
        }
        const uint8_t* e = GameData_Base() + entry;
        const char* name = GameData_String(LoadU32(e));
        const uint32_t moments = LoadU32(e + 4);
        auto timeline = std::make_unique<CTimeLine>();
        if (!GameData_InFile(uint64_t(entry) + 8, uint64_t(moments) * 8)) {
            GameData_RefuseChunk("timeline %u: %u moments run past the end of the file", i, moments);
        } else {
            for (uint32_t m = 0; m < moments; ++m) {
                auto event = std::make_unique<CEvent>();
                event->Load(LoadU32(e + 12 + 8 * m));
                timeline->AppendLoaded(int32_t(LoadU32(e + 8 + 8 * m)), std::move(event));
            }
        }
        g_TimeLineAssets.Add(name != nullptr ? name : "");
        g_TimeLines.push_back(std::move(timeline));
    }
    return true;
}

bool TimeLine_Prepare()
{
    // Each moment in turn is the current event; no moment can fail.
    const EventContext saved = g_EventContext;
    for (size_t index = 0; index < g_TimeLines.size(); ++index) {
        const CTimeLine* t = g_TimeLines[index].get();
        if (t == nullptr) continue;
        for (int32_t k = 0; k < t->GetMomentCount(); ++k) {
            g_EventContext.type = EVENT_CONTEXT_TIMELINE;
            g_EventContext.subtype = t->GetMomentTime(k);
            g_EventContext.objectIndex = int32_t(index);
        }
    }
    g_EventContext = saved;
    return true;
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    if (g_PendingRoomSwitch != -1) return;
    const CTimeLine* t = TimeLine_Data(timeline);
    const TimeLineMoment* m = t != nullptr ? t->GetMoment(moment) : nullptr;
    if (m == nullptr || (m->event == nullptr && m->functionId < 0)) return;
    const EventContext saved = g_EventContext;
    g_EventContext.type = EVENT_CONTEXT_TIMELINE;
    g_EventContext.subtype = m->time;
    g_EventContext.objectIndex = timeline;
    if (m->event != nullptr) {
        m->event->Execute(self, other);
    } else {
        const int32_t id = m->functionId <= 99999 ? m->functionId + 100000 : m->functionId;
        RValue result;
        RValue_InitUndefined(&result);
        Function_ExecuteById(id, self, other, 0, &result, nullptr);
        RValue_Free(&result);
    }
    g_EventContext = saved;
}

void TimeLine_StepInstances()
{
    const int64_t stamp = Instance_DispatchStamp();
    Instance_AdvanceDispatchStamp();
    if (RoomInstanceList == nullptr) return;
    for (CInstance* i = RoomInstanceList->first; i != nullptr; i = i->roomNext) {
        if (!i->IsLive() || i->createdStamp > stamp) continue;
        if ((i->instanceFlags & INSTANCE_TIMELINE_RUNNING) == 0) continue;
        if (i->pathTimeline == nullptr || i->pathTimeline->timelineIndex < 0) continue;
        StepInstance(i, i->pathTimeline);
    }
}
