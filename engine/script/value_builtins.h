// The value builtin table: type tests, conversions, methods, arrays, random
// numbers, math, strings, geometry and weak references, registered together.
#pragma once

#include <cstdint>

// Registers the value builtins in their fixed order, which fixes their ids.
void Math_RegisterBuiltins();

// A new memory-manager text of the low byte of every UTF-16 code unit, up to
// the terminating zero; no transcoding.
char* String_NarrowFromWide(const char16_t* text);
