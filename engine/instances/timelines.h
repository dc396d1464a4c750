// The timeline table: timelines by asset index with their names, filled from
// the TMLN chunk and grown by scripts, and the timelines stage.
//
// Invariants: moment times stay in ascending order (AddMoment inserts at its
// place; loaded times are taken as given); indices are never reused; a slot
// holds a timeline exactly while its name exists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "instances/event_code.h"
#include "script/named_assets.h"

class CInstance;

// One moment: its step and either a code record from the data file or a
// function id added by a script (-1 none).
struct TimeLineMoment {
    int32_t time = 0;
    std::unique_ptr<CEvent> event;
    int32_t functionId = -1;
};

class CTimeLine {
public:
    void Clear() { m_moments.clear(); }
    // The index of the moment at exactly that time, or -1.
    int32_t FindMoment(int32_t time) const;
    // A new moment in time order running the function; nothing when the time has one.
    void AddMoment(int32_t time, int32_t functionId);
    // The moment at that time runs the function instead.
    void SetMoment(int32_t time, int32_t functionId);
    void RemoveMoment(int32_t time);
    // A moment read from the data file.
    void AppendLoaded(int32_t time, std::unique_ptr<CEvent> event);
    // The smallest index with time >= position, or the count.
    int32_t FirstMomentAtOrAfter(double position) const;
    // The largest index with time <= position, or -1.
    int32_t LastMomentAtOrBefore(double position) const;
    int32_t GetMomentCount() const { return int32_t(m_moments.size()); }
    // 0 out of range.
    int32_t GetMomentTime(int32_t index) const;
    // Null out of range.
    const TimeLineMoment* GetMoment(int32_t index) const;

private:
    std::vector<TimeLineMoment> m_moments;
};

extern NamedAssets g_TimeLineAssets;

// The timeline's index, or -1 when no timeline has that exact name.
int32_t TimeLine_FindByName(const char* name);
bool TimeLine_Exists(int32_t index);
// The timeline's name, "<undefined>" when unknown.
const char* TimeLine_GetName(int32_t index);
// Appends the index of every existing timeline.
void TimeLine_ListIds(std::vector<int32_t>& out);

// A new empty timeline named "__newtimeline<index>"; its index.
int32_t TimeLine_Create();
bool TimeLine_Delete(int32_t index);
// Null when out of range or empty.
CTimeLine* TimeLine_Data(int32_t index);
int32_t TimeLine_Count();
int32_t TimeLine_CountExisting();
// Game preparation: walks every timeline's moments; always true.
bool TimeLine_Prepare();
void TimeLine_FreeAll();
bool TimeLine_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// Runs one moment with the current event set to the timeline's; nothing while
// a room change is pending or when the moment is gone.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// The nine timeline builtins of the resource table.
void TimeLine_AddFunctions();
