// Event dispatch: every event of an instance runs through PerformEvent, which
// finds it in the object's event map (inherited events included), applies the
// refusal rules of a pending room change, limits nesting to 32 levels and
// keeps the running event's type, subtype and defining object in
// g_EventContext for the length of the event, restoring them on every way out.
#pragma once

#include <cstdint>

class CInstance;

enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEAN_UP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRE_CREATE = 14,
};
// Step subtypes.
inline constexpr int32_t EVENT_STEP_NORMAL = 0, EVENT_STEP_BEGIN = 1, EVENT_STEP_END = 2;
// Other subtypes.
inline constexpr int32_t EVENT_OTHER_GAME_START = 2, EVENT_OTHER_GAME_END = 3, EVENT_OTHER_ROOM_START = 4,
                         EVENT_OTHER_ROOM_END = 5, EVENT_OTHER_NO_MORE_LIVES = 6, EVENT_OTHER_ANIMATION_END = 7,
                         EVENT_OTHER_END_OF_PATH = 8, EVENT_OTHER_NO_MORE_HEALTH = 9;

inline constexpr int32_t EVENT_DISPATCH_DEPTH_LIMIT = 32;

// Runs event (type, subtype) of that object on self, with other. False when
// refused: self is no instance, there is no room, a CleanUp without the
// created flag or after a recorded error, an event a pending room change
// rules out, or a dispatch past the depth limit. True otherwise, also when the
// object or the event does not exist.
bool PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype, bool force);
// PerformEvent with self's object; false for a null self. A script exception
// leaving the event ends at the top-level handler.
bool Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// Sees every dispatch that passes the refusal rules (tests record with it); null removes it.
using PerformEventObserver = void (*)(CInstance* self, int32_t type, int32_t subtype);
void Perform_SetObserver(PerformEventObserver observer);
// Performs the event on every live instance of the current room's active
// list, instances appended during the walk included; nothing while a room
// change is pending.
void Perform_Event_All(int32_t type, int32_t subtype);
// The async form: no refusal rules, the same depth limit.
void Event_PerformAsync(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// Direct entries of compiled code.
bool Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void Event_User(CInstance* self, CInstance* other, int32_t n);
// Runs the running event of the parent of the object that defines it.
void Event_Inherited(CInstance* self, CInstance* other);
// Events being dispatched, nested.
int32_t Event_DispatchDepth();
void Event_DispatchStep(int32_t subtype);
void Event_DispatchAlarms();
void Event_DispatchBoundaries();
void TimeLine_StepInstances();
