#include "instances/event_context.h"

EventContext g_EventContext;

// No timelines are loaded yet.
const char* TimeLine_GetName(int32_t)
{
    return "<undefined>";
}
