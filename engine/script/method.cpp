#include "script/method.h"

#include <cstring>

#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/script.h"
#include "script/extensions.h"

// ---- CScriptRef -------------------------------------------------------------

namespace {
DVObjectBase* g_MethodPrototype = nullptr;
}

DVObjectBase* Method_GetPrototype()
{
    if (g_MethodPrototype == nullptr) {
        DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
        proto->className = "[[Method]]";
        proto->prototype = nullptr;
        DVObjectBase_InstallHooks(proto, true);
        // Set before the function object below is made: it is a method too.
        g_MethodPrototype = proto;
        proto->AddObjectByName("toString", Method_CreateForBuiltin(Method_ToStringNative, 0, false),
                               MEMBER_ATTR_HIDDEN);
        GC_AddToRootContainer(proto);
    }
    return g_MethodPrototype;
}

void Method_ForgetPrototype() { g_MethodPrototype = nullptr; }

CScriptRef::CScriptRef(uint32_t sizeHint, uint32_t defaultMemberKind) : DVObjectBase(sizeHint, defaultMemberKind)
{
    kind = OBJECT_KIND_METHOD;
    RValue_InitUnset(&extraValue);
    RValue_InitUnset(&boundSelf);
    GC_RegisterObject(this);
    prototype = Method_GetPrototype();
    GC_WriteBarrier(this, prototype);
}

CScriptRef::~CScriptRef() { RValue_FreeIfOwned(&extraValue); }

void CScriptRef::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void CScriptRef::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void CScriptRef::Bind(DVObjectBase* self)
{
    if (self == nullptr) {
        RValue_InitUnset(&boundSelf);
        return;
    }
    RValue_InitObject(&boundSelf, self);
    GC_WriteBarrier(this, self);
}

// ---- CWeakRef ---------------------------------------------------------------

CWeakRef::CWeakRef()
{
    kind = OBJECT_KIND_WEAKREF;
    GC_RegisterObject(this);
    RValue self;
    Struct_InitGeneric(RValue_InitObject(&self, this));
    className = "WeakRef";
    AddObjectByName("ref", Property_Create(this, WeakRef_GetRef, nullptr));
}

void CWeakRef::SetTarget(DVObjectBase* object)
{
    if (target == object) return;
    if (target != nullptr) ClearWeakRefs();
    target = object;
    if (object != nullptr) object->AddWeakRef(this);
}

void CWeakRef::ClearWeakRefs()
{
    if (target != nullptr) {
        CWeakRef** refs = target->weakRefs;
        const uint32_t n = target->weakRefCount;
        for (uint32_t i = 0; i < n; ++i) {
            if (refs[i] == this) {
                refs[i] = refs[n - 1];
                refs[n - 1] = nullptr;
                target->weakRefCount = n - 1;
                break;
            }
        }
        target = nullptr;
    }
    DVObjectBase::ClearWeakRefs();
}

void CWeakRef::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void CWeakRef::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void WeakRef_GetRef(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    constexpr int64_t kNoIndex = -2147483648LL;
    if (argc > 0 && RValue_ToInt64(&args[0]) != kNoIndex) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    // The getter's self is the accessor's store: the weak reference itself.
    auto* weak = reinterpret_cast<CWeakRef*>(reinterpret_cast<DVObjectBase*>(self));
    DVObjectBase* target = weak != nullptr && weak->kind == OBJECT_KIND_WEAKREF ? weak->LiveTarget() : nullptr;
    if (target != nullptr)
        RValue_InitObject(&result, target);
    else
        RValue_InitUndefined(&result);
}

// ---- GCArrayThing -----------------------------------------------------------

GCArrayThing::GCArrayThing()
{
    kind = OBJECT_KIND_ARRAY;
    std::memset(static_cast<void*>(&array), 0, sizeof(array));
    array.wrapper = this;
    GC_RegisterObject(this);
}

namespace {

inline bool HoldsCollected(const RValue& v)
{
    switch (v.Kind()) {
    case VALUE_ARRAY: return v.arr != nullptr;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR: return v.obj != nullptr;
    default: return false;
    }
}

} // namespace

GCArrayThing::~GCArrayThing()
{
    RValue* elements = array.elements;
    for (int32_t i = 0; i < array.length; ++i) {
        if (RValue_IsOwned(&elements[i])) RValue_Free(&elements[i]);
        RValue_InitUndefined(&elements[i]);
    }
    MemoryManager::Free(elements);
    array.elements = nullptr;
    array.length = array.capacity = array.allocated = 0;
}

bool GCArrayThing::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    RValue* elements = array.elements;
    for (int32_t i = 0; i < array.length; ++i)
        if (HoldsCollected(elements[i])) GC_QueueValue(&elements[i]);
    return true;
}

void GCArrayThing::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void GCArrayThing::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    if (releaseList == nullptr) {
        delete this;
        return;
    }
    // Reference counts are the main thread's: strings and arrays go over whole.
    RValue* elements = array.elements;
    for (int32_t i = 0; i < array.length; ++i) {
        RValue* e = &elements[i];
        const uint32_t k = e->Kind();
        if (k == VALUE_STRING || k == VALUE_ARRAY) {
            releaseList->PushValue(e, false);
        } else {
            RValue_FreeIfOwned(e);
            RValue_InitUndefined(e);
        }
    }
    array.length = 0;
    releaseList->PushArray(this);
}

// ---- GCObjectContainer ------------------------------------------------------

GCObjectContainer* g_RootContainer = nullptr;

GCObjectContainer::GCObjectContainer() : objects(8)
{
    kind = OBJECT_KIND_CONTAINER;
    GC_RegisterObject(this);
}

GCObjectContainer::~GCObjectContainer()
{
    if (g_RootContainer == this) g_RootContainer = nullptr;
}

bool GCObjectContainer::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    objects.ForEach([](DVObjectBase* object, DVObjectBase*) { GC_QueueObject(object, false); });
    return true;
}

void GCObjectContainer::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void GCObjectContainer::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void GCObjectContainer::Add(DVObjectBase* object)
{
    objects.Insert(object, object);
    GC_WriteBarrier(this, object);
}

void GCObjectContainer::Remove(DVObjectBase* object)
{
    if (!objects.Remove(object)) return;
    if (objects.count * 4 < objects.capacity) objects.Rebuild(8);
}

bool GCObjectContainer::Contains(DVObjectBase* object) const { return objects.Contains(object); }

GCObjectContainer* GC_CreateRootContainer(DVObjectBase* globalObject)
{
    // One made early by GC_AddToRootContainer is kept, with what it holds.
    if (g_RootContainer == nullptr) g_RootContainer = new GCObjectContainer();
    if (globalObject != nullptr) globalObject->AddObjectByName("@@ObjectContainer@@", g_RootContainer, 0);
    return g_RootContainer;
}

void GC_AddToRootContainer(DVObjectBase* object)
{
    if (object == nullptr) return;
    if (g_RootContainer == nullptr) {
        // Runtime prototypes are made before any global object: a container
        // of their own, born old and rooted like the global object, keeps
        // them alive (the write barrier roots them for young collections).
        const bool loading = GC_GetAllocationGeneration() != 0;
        GC_SetLoadingGameData(true);
        g_RootContainer = new GCObjectContainer();
        GC_SetLoadingGameData(loading);
        GC_RememberGlobalObject(g_RootContainer);
    }
    g_RootContainer->Add(object);
}

void DVObject_Unregister(DVObjectBase* object)
{
    // An instance's physics body goes with the instance teardown.
    if (g_RootContainer != nullptr && object != nullptr) g_RootContainer->Remove(object);
}

// ---- Method values ------------------------------------------------------------

void Method_Create(RValue* dst, ScriptFunction function, DVObjectBase* self)
{
    auto* method = new CScriptRef();
    RValue_InitObject(dst, method);
    if (self != nullptr) method->Bind(self);
    method->compiledFunction = function;
    CScript* script = Script_FindByCompiledFunction(reinterpret_cast<void*>(function));
    if (script == nullptr) return;
    if (Script_IsConstructor(script)) method->flags |= OBJFLAG_CONSTRUCTOR;
    method->staticObject = Script_GetStaticObjectOf(script);
    if (method->staticObject != nullptr) GC_WriteBarrier(method, method->staticObject);
}

RValue* Method_CreateInto(RValue* dst, ScriptFunction function, DVObjectBase* self)
{
    Method_Create(dst, function, self);
    return dst;
}

bool Method_IsCallable(const RValue* value)
{
    int32_t id;
    switch (value->Kind()) {
    case VALUE_OBJECT: return value->obj != nullptr && value->obj->kind == OBJECT_KIND_METHOD;
    case VALUE_REF:
        if (RefPayload_Type(value->bits) != REFTYPE_SCRIPT) return false;
        id = RefPayload_Index(value->bits);
        break;
    case VALUE_INT32: id = value->i32; break;
    case VALUE_INT64: id = int32_t(value->i64); break;
    case VALUE_REAL:
    case VALUE_BOOL:
        id = (value->real >= -2147483648.0 && value->real < 2147483648.0) ? int32_t(value->real) : INT32_MIN;
        break;
    default: return false;
    }
    if (id >= 0 && id < g_BuiltinCount) return true;
    if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE)
        return Script_Exists(id - FUNCTION_ID_SCRIPT_BASE);
    if (id > FUNCTION_ID_EXTENSION_BASE) return id - FUNCTION_ID_EXTENSION_BASE < Extension_FunctionCount();
    return false;
}
