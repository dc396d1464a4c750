// The builtin variables of the running event: its type, number, object and action.
#include "instances/event_variables.h"

#include "script/event_context.h"
#include "script/builtin_variables.h"
#include "script/variable_values.h"

int32_t Sequence_EventDataMap = -1;

namespace event_variables {
using namespace variable_values;

bool GetEventType(CInstance*, int32_t, RValue* out) { return Real(out, g_EventContext.type); }
bool GetEventNumber(CInstance*, int32_t, RValue* out) { return Real(out, g_EventContext.subtype); }
bool GetEventAction(CInstance*, int32_t, RValue* out) { return Real(out, g_EventContext.actionNumber); }
bool GetEventObject(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_OBJECT, g_EventContext.objectIndex); }

} // namespace event_variables

void Instances_ProvideEventVariables()
{
    using namespace event_variables;
    Variable_BuiltIn_Provide("event_type", GetEventType, nullptr);
    Variable_BuiltIn_Provide("event_number", GetEventNumber, nullptr);
    Variable_BuiltIn_Provide("event_object", GetEventObject, nullptr);
    Variable_BuiltIn_Provide("event_action", GetEventAction, nullptr);
}
