#include "net/rollback.h"

#include <string>

#include "script/builtin_variables.h"
#include "script/string.h"

namespace {

bool GetCurrentFrame(CInstance*, int32_t, RValue* out)
{
    RValue_InitInt64(out, g_RollbackState.currentFrame);
    return true;
}

// No session is ever joined here: nothing is confirmed.
bool GetConfirmedFrame(CInstance*, int32_t, RValue* out)
{
    RValue_InitInt64(out, -1);
    return true;
}

bool GetEventId(CInstance*, int32_t, RValue* out)
{
    RValue_InitInt64(out, g_RollbackState.eventId);
    return true;
}

bool GetEventParam(CInstance*, int32_t, RValue* out)
{
    if (g_RollbackState.eventParam)
        RValue_InitObject(out, g_RollbackState.eventParam);
    else
        RValue_InitUndefined(out);
    return true;
}

bool GetGameRunning(CInstance*, int32_t, RValue* out)
{
    RValue_InitBool(out, g_RollbackState.running);
    return true;
}

bool GetApiServer(CInstance*, int32_t, RValue* out)
{
    RValue_InitStringCopy(out, (std::string("https://") + g_RollbackState.apiEnvironment).c_str());
    return true;
}

} // namespace

void Rollback_AddVariables()
{
    Variable_BuiltIn_Add("rollback_current_frame", GetCurrentFrame, nullptr);
    Variable_BuiltIn_Add("rollback_confirmed_frame", GetConfirmedFrame, nullptr);
    Variable_BuiltIn_Add("rollback_event_id", GetEventId, nullptr);
    Variable_BuiltIn_Add("rollback_event_param", GetEventParam, nullptr);
    Variable_BuiltIn_Add("rollback_game_running", GetGameRunning, nullptr);
    Variable_BuiltIn_Add("rollback_api_server", GetApiServer, nullptr);
}
