// Builtin functions that create, change, search and combine arrays.
#pragma once

#include <cstdint>

#include "script/value.h"

// Registers the array builtins through Function_Add.
void ArrayBuiltins_Register();


// Registers the builtins that call a function per element (all, any, find,
// foreach, filter, copy_while, map, reduce, create_ext).
void ArrayFunctionBuiltins_Register();

// Registers the element reads and stores (array_get, array_set and the forms
// the compiler emits for element syntax).
void ArrayAccessBuiltins_Register();
