#include "script/event_context.h"

EventContext g_EventContext;
