// Builtin functions on text.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;

// Registers the string builtins through Function_Add.
void StringBuiltins_Register();

void F_String(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_StringNoEscapes(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
