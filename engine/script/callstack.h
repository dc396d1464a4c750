// The builtin debug_get_callstack: the script stack trace as an array of
// "name" or "name:line" strings, innermost first, closed by the number 0.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// ([maximum depth, 100 by default]).
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Registers debug_get_callstack (argument count 0) in the miscellaneous table.
void Callstack_AddFunctions();
