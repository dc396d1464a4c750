// Builtin functions on text.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;

// Registers string_length .. string_foreach through Function_Add, in the value
// table's order (the conversions, string_format and the character builtins
// before them are registered by the value table itself).
void StringBuiltins_Register();

void F_String(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringNoEscapes(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringFormat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
