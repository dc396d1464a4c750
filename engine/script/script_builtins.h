// The script builtins: script_exists, script_get_name, script_execute and
// script_execute_ext.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define SCRIPT_NATIVE(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
SCRIPT_NATIVE(F_ScriptExists);
SCRIPT_NATIVE(F_ScriptGetName);
SCRIPT_NATIVE(F_ScriptExecute);
SCRIPT_NATIVE(F_ScriptExecuteExt);
#undef SCRIPT_NATIVE
