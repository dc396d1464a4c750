// Type tests, conversions, character and weak-reference builtins of scripts.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define TYPE_NATIVE(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
TYPE_NATIVE(F_Real);
TYPE_NATIVE(F_Bool);
TYPE_NATIVE(F_Int64);
TYPE_NATIVE(F_Ptr);
TYPE_NATIVE(F_HandleParse);
TYPE_NATIVE(F_Chr);
TYPE_NATIVE(F_AnsiChar);
TYPE_NATIVE(F_Ord);
TYPE_NATIVE(F_Method);
TYPE_NATIVE(F_MethodGetIndex);
TYPE_NATIVE(F_MethodCall);
TYPE_NATIVE(F_IsInstanceOf);
#undef TYPE_NATIVE

// The function id a method value calls: its script (100000 + index) or its
// builtin's index, searched from the last entry; -1 for anything else.
int32_t Method_GetFunctionIndex(const RValue* value);

class DVObjectBase;
// The method `method` makes for a function id: bound to context when given;
// unbound ones are cached per id for the whole run. Null when the id names
// no builtin, script or extension function.
DVObjectBase* Method_FromFunctionId(int32_t id, DVObjectBase* context);
// Forgets the cached methods when the script table they call is freed.
void Method_ClearCache();

// Registers the type tests (is_bool .. is_instanceof that exist), in table order.
void TypeBuiltins_RegisterTypes();
// Registers weak_ref_create, weak_ref_alive and weak_ref_any_alive.
void TypeBuiltins_RegisterWeakRefs();
