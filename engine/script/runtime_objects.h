// The runtime objects of the JS-style object model: the root struct
// prototype, Function objects around builtins, the property hooks, accessor
// pairs, Arguments objects, property access of the interpreter's object
// operations and the default text and JSON of structs.
#pragma once

#include <cstdint>

#include "script/function_registry.h"

class DVObjectBase;
struct json_object;

// An object slot as the self or other a native takes.
inline CInstance* Object_AsInstance(DVObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// ---- Structs and Function objects --------------------------------------------

// The root prototype of all structs (class name "struct"), made on first use.
DVObjectBase* Struct_CreateRootPrototype();
// dst (raw storage) := a new plain struct whose prototype is the root prototype.
void Struct_Create(RValue* dst);
// A Function object around a builtin's native; "length" holds the argument count.
DVObjectBase* Method_CreateForBuiltin(BuiltinFunction native, int32_t argumentCount, bool constructible);
// The prototype Function objects take; null until the scripts are prepared.
extern DVObjectBase* g_FunctionPrototype;
DVObjectBase* Function_CreatePrototype();
// The prototype every instance shares (class name "[[Instance]]"), made on first use.
DVObjectBase* Instance_SharedPrototype();
// Drops the pointers to the runtime's prototypes (root, function, method,
// generic struct, instance) when the global object is released; the next use makes new ones.
void RuntimeObjects_ForgetPrototypes();
// A shared prototype slot of an area above: RuntimeObjects_ForgetPrototypes empties it too, since
// the prototype goes with the roots it was kept by.
void RuntimeObjects_RegisterPrototypeSlot(DVObjectBase** slot);
// The native that gives a struct's default text.
void Struct_DefaultText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The first instance the instance iteration gives for target (an id, an
// object index, self or other), or null.
CInstance* Instance_FindFirst(CInstance* self, CInstance* other, const RValue* target);

// ---- Property hooks -------------------------------------------------------------

// The runtime's own hooks; g_ObjectPropertyHooks holds them.
void DVObjectBase_GetOwnPropertyHook(DVObjectBase* object, RValue* out, const char* name);
void DVObjectBase_DeletePropertyHook(DVObjectBase* object, bool* out, const char* name, bool strict);
// Answers 1 when defined; a refusal answers 2 in strict mode, else 0.
int32_t DVObjectBase_DefineOwnPropertyHook(DVObjectBase* object, const char* name, RValue* value, uint32_t attributes,
                                           bool strict);
// Runs the first get-own hook on the object or up its chain (out unset when none).
void DVObjectBase_CallGetHook(DVObjectBase* object, RValue* out, const char* name);
// Walks the chain from the object until a get-own hook yields a set value;
// answers the kind of out (unset when nothing was found).
uint32_t DVObjectBase_LookupProperty(DVObjectBase* object, RValue* out, const char* name);
bool DVObjectBase_HasProperty(DVObjectBase* object, const char* name);

// ---- Accessor pairs and Arguments objects ----------------------------------------------

// A new accessor pair: slot 0 the getter, slot 1 the setter (accessor values).
DVObjectBase* AccessorPair_Create(const RValue* getter, const RValue* setter);
// Run the getter (slot 0) or setter (slot 1) of an accessor pair value; nothing
// when the value is no accessor pair.
void Property_CallGetter(DVObjectBase* self, RValue* out, const RValue* value);
void Property_CallSetter(DVObjectBase* self, const RValue* newValue, const RValue* value);
// dst (raw storage) := an "Arguments" object of the n values for the callee.
void Arguments_Create(RValue* dst, DVObjectBase* callee, int32_t n, const RValue* args, bool strict);

// ---- Property access of the interpreter's object operations ------------------------------

bool JS_IsCallable(const RValue* value);
// out := the named property along the chain (a getter runs); unset when none.
void JS_GetValue(DVObjectBase* object, RValue* out, const char* name);
void JS_PutValue(DVObjectBase* object, const RValue* value, const char* name, bool strict);
bool JS_CanPut(DVObjectBase* object, const char* name);
// out := an "Array" object's element at key, or the own member named by key's text.
void JS_GetProperty(const RValue* value, const RValue* key, RValue* out);
bool JS_SameValue(const RValue* a, const RValue* b);

// ---- JSON ------------------------------------------------------------------------

// A JSON object of the struct's members and its prototypes' (own first), each
// member's value encoded by the encoder the JSON code installs (JSON null
// until then).
json_object* Struct_ToJSONObject(DVObjectBase* object);
void Struct_SetJSONValueEncoder(json_object* (*encode)(const char* key, RValue* value));
