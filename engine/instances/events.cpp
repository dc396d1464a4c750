#include "instances/events.h"

#include "instances/instance.h"
#include "script/builtin_variables.h"

namespace {
PerformEventObserver g_PerformObserver = nullptr;
}

void Perform_SetObserver(PerformEventObserver observer) { g_PerformObserver = observer; }

// Objects carry no event handlers yet, so nothing runs.
bool Perform_Event(CInstance* self, CInstance*, int32_t type, int32_t subtype)
{
    // Event code never runs with relative arguments.
    const bool relative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    if (g_PerformObserver != nullptr) g_PerformObserver(self, type, subtype);
    g_ArgumentRelative = relative;
    return false;
}

void Perform_Event_All(int32_t type, int32_t subtype)
{
    if (RoomInstanceList == nullptr) return;
    for (CInstance* i = RoomInstanceList->first; i != nullptr;) {
        CInstance* next = i->roomNext;
        if (i->IsLive()) Perform_Event(i, i, type, subtype);
        i = next;
    }
}

void Event_DispatchStep(int32_t subtype) { Perform_Event_All(EVENT_STEP, subtype); }
void Event_DispatchAlarms() {}
void Event_DispatchBoundaries() {}
void TimeLine_StepInstances() {}
