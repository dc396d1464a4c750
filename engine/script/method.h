// The collected object kinds of the runtime itself: method values, weak
// references, the wrapper that owns an array record, and object containers
// (the root container keeps alive what native code owns).
#pragma once

#include <cstdint>

#include "script/array.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/object.h"
#include "script/value.h"

struct CScript;

// A value holding a method (Function) object.
inline bool Method_IsValue(const RValue* v)
{
    return v->Kind() == VALUE_OBJECT && v->obj && v->obj->kind == OBJECT_KIND_METHOD;
}

// A method value: a compiled function, a bytecode script's record, a builtin's
// native or an extension function, with an optional bound self.
class CScriptRef : public DVObjectBase {
public:
    CScript* scriptRecord = nullptr;         // a function that runs as bytecode
    BuiltinFunction builtinNative = nullptr; // a builtin wrapped as a function object
    ScriptFunction compiledFunction = nullptr;
    RValue extraValue;                    // its object becomes the callee's this-value
    RValue boundSelf;                     // unset, or the struct or instance bound to
    DVObjectBase* staticObject = nullptr; // prototype of the structs it constructs
    BuiltinFunction hasInstanceEntry = nullptr;
    BuiltinFunction constructEntry = nullptr;
    const char* functionName = nullptr;
    int32_t extensionIndex = -1; // function id - 500000 of an extension method

    explicit CScriptRef(uint32_t sizeHint = 0, uint32_t defaultMemberKind = OBJECT_DEFAULT_MEMBER_KIND);
    ~CScriptRef() override;

    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    bool IsBound() const { return boundSelf.Kind() == VALUE_OBJECT && boundSelf.obj != nullptr; }
    DVObjectBase* BoundSelf() const { return IsBound() ? boundSelf.obj : nullptr; }
    // Binds the method to an object (null unbinds), with the write barrier.
    void Bind(DVObjectBase* self);
};

// The shared prototype "[[Method]]" every method takes, made on first use.
DVObjectBase* Method_GetPrototype();
// Drops the pointer to it once the runtime's roots are released.
void Method_ForgetPrototype();

// A weak reference: never keeps its target alive; the collector clears the
// target when it frees it. Scripts read the target through its member "ref".
class CWeakRef : public DVObjectBase {
public:
    DVObjectBase* target = nullptr;

    CWeakRef();

    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
    // Detaches from the target first, then clears the weak references to itself.
    void ClearWeakRefs() override;

    // Points the reference at an object (null detaches).
    void SetTarget(DVObjectBase* object);
    // The target as scripts see it: null once the collector has doomed it.
    DVObjectBase* LiveTarget() const { return target && !GC_IsDoomed(target) ? target : nullptr; }
};

// The native behind a weak reference's "ref" member: the target as an object
// value, or undefined once it is gone. Any array index is an error.
void WeakRef_GetRef(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The collector's wrapper of an array: the record lives and dies with it.
class GCArrayThing : public DVObjectBase {
public:
    RValueArray array;

    GCArrayThing();
    ~GCArrayThing() override;

    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    // The wrapper of a record (the record is the wrapper's own member).
    static GCArrayThing* Of(RValueArray* record) { return record->wrapper; }
};

// A set of objects kept alive as long as the container is reachable.
class GCObjectContainer : public DVObjectBase {
public:
    CHashMap<DVObjectBase*, DVObjectBase*> objects;

    GCObjectContainer();
    ~GCObjectContainer() override;

    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    // Enters the object, with the write barrier.
    void Add(DVObjectBase* object);
    // Takes the object out; the set shrinks when under a quarter full.
    void Remove(DVObjectBase* object);
    bool Contains(DVObjectBase* object) const;
};

// The container stored in the global object's member "@@ObjectContainer@@".
extern GCObjectContainer* g_RootContainer;
// Makes the root container and stores it in the global object.
GCObjectContainer* GC_CreateRootContainer(DVObjectBase* globalObject);
// Keeps a natively owned object alive; nothing before the root container exists.
void GC_AddToRootContainer(DVObjectBase* object);
// Run by the destructors of engine objects: leaves the root container.
void DVObject_Unregister(DVObjectBase* object);

// ---- method values for compiled code -----------------------------------------

// dst (raw storage) becomes a new method of the compiled function, bound to
// `self` when given.
void Method_Create(RValue* dst, ScriptFunction function, DVObjectBase* self);
RValue* Method_CreateInto(RValue* dst, ScriptFunction function, DVObjectBase* self);

// True for a method value, and for a number or script reference naming a
// builtin, a script or an extension function.
bool Method_IsCallable(const RValue* value);
