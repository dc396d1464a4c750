// Event dispatch as the frame and the room switch drive it.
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

// Runs the instance's event (its object's handler, inherited ones included); false when nothing ran.
bool Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// Sees every event run through Perform_Event (tests record with it); null removes it.
using PerformEventObserver = void (*)(CInstance* self, int32_t type, int32_t subtype);
void Perform_SetObserver(PerformEventObserver observer);
// Performs the event on every active instance of the current room.
void Perform_Event_All(int32_t type, int32_t subtype);
void Event_DispatchStep(int32_t subtype);
void Event_DispatchAlarms();
void Event_DispatchBoundaries();
void TimeLine_StepInstances();
