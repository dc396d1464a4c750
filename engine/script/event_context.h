// The event being run, kept by event dispatch and read by the error text and the
// event builtin variables.
#pragma once

#include <cstdint>

inline constexpr int32_t EVENT_CONTEXT_ROOM_CREATION = -2;
inline constexpr int32_t EVENT_CONTEXT_SHADER_COMPILE = -1;
inline constexpr int32_t EVENT_CONTEXT_TIMELINE = 100000;

struct EventContext {
    int32_t type = 0;         // EventType, or one of the three codes above
    int32_t subtype = 0;      // for a timeline: the time step
    int32_t objectIndex = -1; // for a timeline: the timeline index
    int32_t actionNumber = 0;
};
extern EventContext g_EventContext;
