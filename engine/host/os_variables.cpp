#include "host/os_variables.h"

#include <sys/utsname.h>

#include <cstdio>

#include "platform/window.h"
#include "script/builtin_variables.h"
#include "script/value.h"

namespace {

// Kernel release "major.minor..." as major * 65536 + minor; 0 when unreadable.
int32_t SystemVersion()
{
    utsname name{};
    int major = 0, minor = 0;
    if (uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) < 1) return 0;
    return major * 65536 + minor;
}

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
    RValue_InitRealFromInt(out, SystemVersion());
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

// Games compare with the desktop code; they run here as they would there.
int32_t OS_GetType() { return 0; }

void OS_AddVariables()
{
    Variable_BuiltIn_Add("os_type", GetType, nullptr);
    Variable_BuiltIn_Add("os_device", GetNone, nullptr);
    Variable_BuiltIn_Add("os_version", GetVersion, nullptr);
    Variable_BuiltIn_Add("os_browser", GetNone, nullptr);
    Variable_BuiltIn_Add("browser_width", GetBrowserWidth, nullptr);
    Variable_BuiltIn_Add("browser_height", GetBrowserHeight, nullptr);
}
