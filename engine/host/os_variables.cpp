#include "host/os_variables.h"

#include "host/os_info.h"
#include "platform/window.h"
#include "script/builtin_variables.h"
#include "script/value.h"

namespace {

bool GetType(CInstance*, int32_t, RValue* out)
{
    RValue_InitRealFromInt(out, OS_GetType());
    return true;
}
bool GetNone(CInstance*, int32_t, RValue* out)
{
    RValue_InitReal(out, -1);
    return true;
}
bool GetVersion(CInstance*, int32_t, RValue* out)
{
    RValue_InitReal(out, OS_GetVersion());
    return true;
}
bool GetBrowserWidth(CInstance*, int32_t, RValue* out)
{
    RValue_InitRealFromInt(out, Window_Width());
    return true;
}
bool GetBrowserHeight(CInstance*, int32_t, RValue* out)
{
    RValue_InitRealFromInt(out, Window_Height());
    return true;
}

} // namespace

void OS_AddVariables()
{
    Variable_BuiltIn_Add("os_type", GetType, nullptr);
    Variable_BuiltIn_Add("os_device", GetNone, nullptr);
    Variable_BuiltIn_Add("os_version", GetVersion, nullptr);
    Variable_BuiltIn_Add("os_browser", GetNone, nullptr);
    Variable_BuiltIn_Add("browser_width", GetBrowserWidth, nullptr);
    Variable_BuiltIn_Add("browser_height", GetBrowserHeight, nullptr);
}
