#include "instances/events.h"

#include "instances/instance.h"

// Objects carry no event handlers yet, so nothing runs.
namespace {
PerformEventObserver g_PerformObserver = nullptr;
}

void Perform_SetObserver(PerformEventObserver observer) { g_PerformObserver = observer; }

bool Perform_Event(CInstance* self, CInstance*, int32_t type, int32_t subtype)
{
    if (g_PerformObserver != nullptr) g_PerformObserver(self, type, subtype);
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
