// Builtin functions that create, change, search and combine arrays.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;

// Registers every array builtin through Function_Add, in the value table's order.
void ArrayBuiltins_Register();

#define ARRAY_NATIVE(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

// The element reads and stores (array_get, array_set and the forms the
// compiler emits for element syntax).
ARRAY_NATIVE(F_ArrayGet);
ARRAY_NATIVE(F_ArrayGetInternal);
ARRAY_NATIVE(F_ArraySet);
ARRAY_NATIVE(F_ArraySetPre);
ARRAY_NATIVE(F_ArraySetPost);
ARRAY_NATIVE(F_ArrayGet2D);
ARRAY_NATIVE(F_ArraySet2D);
ARRAY_NATIVE(F_ArraySet2DPre);
ARRAY_NATIVE(F_ArraySet2DPost);
ARRAY_NATIVE(F_ArraySetOwner);

// The builtins that call a function per element.
ARRAY_NATIVE(F_ArrayAll);
ARRAY_NATIVE(F_ArrayAny);
ARRAY_NATIVE(F_ArrayFindIndex);
ARRAY_NATIVE(F_ArrayForeach);
ARRAY_NATIVE(F_ArrayFilter);
ARRAY_NATIVE(F_ArrayFilterExt);
ARRAY_NATIVE(F_ArrayCopyWhile);
ARRAY_NATIVE(F_ArrayMap);
ARRAY_NATIVE(F_ArrayMapExt);
ARRAY_NATIVE(F_ArrayReduce);
ARRAY_NATIVE(F_ArrayCreateExt);

#undef ARRAY_NATIVE
