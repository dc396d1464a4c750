// Event dispatch: the refusal rules, the nesting limit and the event context
// around every event an instance runs; the stage wrappers built on it.
#include "instances/events.h"

#include "script/runner_state.h"
#include "instances/event_code.h"
#include "script/event_context.h"
#include "instances/instance.h"
#include "rooms/room.h"
#include "script/builtin_variables.h"
#include "script/errors.h"

namespace {

PerformEventObserver g_PerformObserver = nullptr;
int32_t g_DispatchDepth = 0;

constexpr uint32_t kAllowedDuringRoomChange = 0x4087; // Create, Destroy, Alarm, Other, PreCreate

bool RoomChangePending() { return g_PendingRoomSwitch != -1; }

bool Refused(const CInstance* self, int32_t type, bool force)
{
    if (type == EVENT_CLEAN_UP) return g_ErrorRecorded || (self->instanceFlags & INSTANCE_CREATED) == 0;
    if ((self->instanceFlags & INSTANCE_UI_LAYER) != 0 || force || !RoomChangePending()) return false;
    const bool persistent = (self->instanceFlags & INSTANCE_PERSISTENT) != 0 || g_CurrentRoom->persistent;
    if (!persistent || type > EVENT_PRE_CREATE) return true;
    return ((1u << type) & kAllowedDuringRoomChange) == 0;
}

void Observe(CInstance* self, int32_t type, int32_t subtype)
{
    if (g_PerformObserver == nullptr) return;
    const bool relative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    g_PerformObserver(self, type, subtype);
    g_ArgumentRelative = relative;
}

// Holds one level of nesting and the outer event's context; both come back on
// every way out, a script exception included.
class DispatchLevel {
public:
    DispatchLevel() : m_saved(g_EventContext) { ++g_DispatchDepth; }
    ~DispatchLevel()
    {
        g_EventContext.type = m_saved.type;
        g_EventContext.subtype = m_saved.subtype;
        g_EventContext.objectIndex = m_saved.objectIndex;
        --g_DispatchDepth;
    }
    DispatchLevel(const DispatchLevel&) = delete;
    DispatchLevel& operator=(const DispatchLevel&) = delete;

private:
    EventContext m_saved;
};

// Steps shared by the dispatchers once the event is found; false past the depth limit.
bool RunEvent(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t subtype)
{
    DispatchLevel level;
    if (g_DispatchDepth > EVENT_DISPATCH_DEPTH_LIMIT) {
        Code_RaiseError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return false;
    }
    g_EventContext.type = type;
    g_EventContext.subtype = subtype;
    g_EventContext.objectIndex = event->objectIndex;
    event->Execute(self, other);
    return true;
}

} // namespace

void Perform_SetObserver(PerformEventObserver observer) { g_PerformObserver = observer; }

int32_t Event_DispatchDepth() { return g_DispatchDepth; }

bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype, bool force)
{
    if (self == nullptr || self->kind != OBJECT_KIND_INSTANCE) {
        Code_RaiseError("Attempt to dispatch event on non-instance object");
        return false;
    }
    if (g_CurrentRoom == nullptr) return false;
    if (Refused(self, type, force)) return false;
    Observe(self, type, subtype);
    const CObjectDef* object = Object_FindByIndex(objectIndex);
    if (object == nullptr) return true;
    CEvent* event = object->FindEvent(type, subtype);
    if (event == nullptr) return true;
    return RunEvent(self, other, event, type, subtype);
}

bool Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    if (self == nullptr) return false;
    try {
        return PerformEvent(self, other, self->objectIndex, type, subtype, false);
    } catch (DVKRSException& exception) {
        Exception_HandleUnhandled(exception);
    }
    return false;
}

void Perform_Event_All(int32_t type, int32_t subtype)
{
    if (RoomChangePending() || g_CurrentRoom == nullptr) return;
    for (CInstance* i = g_CurrentRoom->active.first; i != nullptr; i = i->roomNext)
        if (i->IsLive()) PerformEvent(i, i, i->objectIndex, type, subtype, false);
}

void Event_PerformAsync(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    const CObjectDef* object = Object_FindByIndex(objectIndex);
    CEvent* event = object != nullptr ? object->FindEvent(type, subtype) : nullptr;
    if (event != nullptr) RunEvent(self, other, event, type, subtype);
}

// Direct entries of compiled code: a struct or missing self runs nothing.
bool Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    return self != nullptr && self->kind == OBJECT_KIND_INSTANCE && Perform_Event(self, other, type, subtype);
}

void Event_User(CInstance* self, CInstance* other, int32_t n) { Event_Perform(self, other, EVENT_OTHER, n + 10); }

void Event_Inherited(CInstance* self, CInstance* other)
{
    const CObjectDef* running = Object_FindByIndex(g_EventContext.objectIndex);
    if (running == nullptr) {
        Code_RaiseError("Attempt to dispatch event on non-instance object");
        return;
    }
    PerformEvent(self, other, running->parentIndex, g_EventContext.type, g_EventContext.subtype, false);
}
