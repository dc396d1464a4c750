#include "instances/event_context.h"

EventContext g_EventContext;
