// The runtime objects of the JS-style object model: the root struct
// prototype, Function objects around builtins and the default text of structs.
#pragma once

#include <cstdint>

#include "script/function_registry.h"

class DVObjectBase;

// The root prototype of all structs (class name "struct"), made on first use.
DVObjectBase* Struct_CreateRootPrototype();
// A Function object around a builtin's native.
DVObjectBase* Method_CreateForBuiltin(BuiltinFunction native, int32_t argumentCount, bool constructible);
// The native that gives a struct's default text.
void Struct_DefaultText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The first instance the instance iteration gives for target (an id, an
// object index, self or other), or null.
CInstance* Instance_FindFirst(CInstance* self, CInstance* other, const RValue* target);
