#include "script/runtime_objects.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "script/array.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
#include "script/string.h"
#include "script/variable_names.h"

DVObjectBase* g_FunctionPrototype = nullptr;
DVObjectBase* g_InstancePrototype = nullptr;

namespace {

DVObjectBase* g_RootPrototype = nullptr;
int32_t g_ToStringSlot = -1;
int32_t g_LengthSlot = -1;

// The hidden member that marks a static object as initialised.
constexpr int32_t kStaticsFlagSlot = 99999;
// Member slots of accessor pairs and of Arguments and Array objects.
constexpr int32_t kGetterSlot = 0;
constexpr int32_t kSetterSlot = 1;
constexpr int32_t kElementsSlot = 1;

constexpr uint32_t kEnumerable = 1;
constexpr uint32_t kConfigurable = 2;
constexpr uint32_t kWritable = 4;
constexpr uint32_t kAttributeBits = 7;

bool IsSet(const RValue* v) { return v && v->Kind() != VALUE_UNSET; }

// The accessor pair a value holds, or null.
DVObjectBase* AccessorPairOf(const RValue* v)
{
    if (!v || (v->Kind() != VALUE_OBJECT && v->Kind() != VALUE_ACCESSOR) || !v->obj) return nullptr;
    return v->obj->kind == OBJECT_KIND_ACCESSOR_PAIR ? v->obj : nullptr;
}

// A name made only of decimal digits, as its value; -1 otherwise.
int64_t DigitsIndex(const char* name)
{
    if (!name || !*name) return -1;
    int64_t index = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        index = index * 10 + (*p - '0');
        if (index > INT32_MAX) return -1;
    }
    return index;
}

bool HasClassName(const DVObjectBase* object, const char* name)
{
    return object->className && std::strcmp(object->className, name) == 0;
}

// The array record an Arguments or Array object keeps its elements in.
RValueArray* ElementsOf(DVObjectBase* object)
{
    RValue* slot = object->FindOwnSlot(kElementsSlot);
    return slot && slot->Kind() == VALUE_ARRAY ? slot->arr : nullptr;
}

RValue* OwnMember(DVObjectBase* object, const char* name)
{
    const int32_t id = Variable_FindSlot(object, name);
    return id < 0 ? nullptr : object->FindOwnSlot(id);
}

RValue* InheritedMember(DVObjectBase* object, const char* name)
{
    const int32_t id = Variable_FindSlot(object, name);
    if (id < 0 || !object->prototype) return nullptr;
    RValue* slot = object->prototype->FindSlotInChain(id);
    return IsSet(slot) ? slot : nullptr;
}

template <typename Hook> Hook FirstHook(DVObjectBase* object, Hook DVObjectBase::*field)
{
    for (DVObjectBase* o = object; o; o = o->prototype)
        if (o->*field) return o->*field;
    return nullptr;
}

int32_t DefineOwn(DVObjectBase* object, const char* name, RValue* value, uint32_t attributes, bool strict)
{
    DefineOwnPropertyHook hook = FirstHook(object, &DVObjectBase::defineOwnPropertyHook);
    if (!hook) hook = DVObjectBase_DefineOwnPropertyHook;
    return hook(object, name, value, attributes, strict);
}

void StoreMember(DVObjectBase* object, RValue* slot, const RValue* value, uint32_t attributes)
{
    GCWriteContextScope context(object);
    RValue_AssignEngine(slot, value);
    slot->flags = attributes;
}

void StoreElement(DVObjectBase* object, RValueArray* array, int64_t index, const RValue* value)
{
    if (!array || index < 0) return;
    GCWriteContextScope context(object);
    ArrayOwnerScope owner(0);
    if (index >= array->Length()) Array_Resize(array, int32_t(index + 1));
    RValue_AssignEngine(array->ElementAt(int32_t(index)), value);
}

// ---- Natives of the runtime objects ----------------------------------------------------

void StructCreateNative(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_FreeIfOwned(&result);
    Struct_Create(&result);
}

// The has-instance entry of Function objects: self is the Function object,
// args[0] the left-hand side of instanceof.
void FunctionHasInstance(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitBool(&result, false);
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || !args[0].obj) return;
    const RValue* proto = reinterpret_cast<DVObjectBase*>(self)->FindOwnSlot(0);
    if (!proto || proto->Kind() != VALUE_OBJECT || !proto->obj) {
        Code_RaiseError("Left-hand side of instanceof is not an object");
        return;
    }
    for (const DVObjectBase* p = args[0].obj->prototype; p; p = p->prototype) {
        if (p == proto->obj) {
            RValue_InitBool(&result, true);
            return;
        }
    }
}

void ArgumentsGetOwnHook(DVObjectBase* object, RValue* out, const char* name)
{
    const int64_t index = DigitsIndex(name);
    RValueArray* elements = ElementsOf(object);
    if (index >= 0 && elements && index < elements->Length()) {
        RValue_CopyConstruct(out, elements->ElementAt(int32_t(index)));
        return;
    }
    DVObjectBase_GetOwnPropertyHook(object, out, name);
}

// Runs an accessor's method with self and 0 or 1 arguments.
void RunAccessor(DVObjectBase* self, const RValue* accessor, RValue* out, int32_t argc, RValue* args)
{
    if (!accessor || accessor->Kind() == VALUE_UNSET || !accessor->obj) return;
    auto* method = static_cast<CScriptRef*>(accessor->obj);
    if (method->kind != OBJECT_KIND_METHOD) return;
    if ((method->scriptRecord && method->scriptRecord->code) || method->builtinNative || method->compiledFunction ||
        method->extensionIndex >= 0) {
        Method_Call(Object_AsInstance(self), Object_AsInstance(self), out, method, argc, args);
        return;
    }
    const RValue* native = DVObjectBase_FindMemberByName(method, "[[Call_Cpp_Builtin]]");
    if (native && native->Kind() == VALUE_PTR && native->ptr) {
        using NativeAccessor = void (*)(DVObjectBase * self, int32_t argc, RValue * value);
        GCWriteContextScope context(self);
        reinterpret_cast<NativeAccessor>(native->ptr)(self, argc, argc > 0 ? args : out);
    }
}

// ---- Default text ------------------------------------------------------------------

void AppendMember(TextBuffer* text, bool& first, DVObjectBase* object, int32_t slotId, const RValue* value)
{
    const char* name = Variable_GetSlotName(object, slotId);
    if (!name) name = "";
    if (std::strncmp(name, "@@", 2) == 0) return;
    if (!first) TextBuffer_Append(text, ", ");
    first = false;
    TextBuffer_Append(text, name);
    TextBuffer_Append(text, " : ");
    char* start = static_cast<char*>(Code_Alloc(64));
    char* position = start;
    size_t capacity = 64;
    *position = '\0';
    RValue_AppendAsNestedText(position, start, capacity, value);
    TextBuffer_Append(text, start);
    Code_Free(start);
}

} // namespace

// ---- Structs and Function objects --------------------------------------------------

DVObjectBase* Struct_CreateRootPrototype()
{
    if (!g_RootPrototype) {
        DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
        proto->className = "struct";
        DVObjectBase_InstallHooks(proto, false);
        g_RootPrototype = proto;
        g_ToStringSlot = Variable_FindSlotByName(nullptr, "toString");
        g_LengthSlot = Variable_FindSlotByName(nullptr, "length");
        proto->AddObject(g_ToStringSlot, Method_CreateForBuiltin(Struct_DefaultText, 0, false), MEMBER_ATTR_HIDDEN);
        GC_AddToRootContainer(proto);
    }
    return g_RootPrototype;
}

void Struct_Create(RValue* dst)
{
    DVObjectBase* root = Struct_CreateRootPrototype();
    const uint32_t hint = uint32_t(g_VariableNames.memberSlotHint > 0 ? g_VariableNames.memberSlotHint : 0);
    DVObjectBase* object = DVObjectBase_AllocStruct(hint, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    object->className = "struct";
    DVObjectBase_InstallHooks(object, false);
    object->prototype = root;
    GC_WriteBarrier(object, root);
    RValue_InitObject(dst, object);
}

DVObjectBase* Method_CreateForBuiltin(BuiltinFunction native, int32_t argumentCount, bool constructible)
{
    auto* method = new CScriptRef();
    method->builtinNative = native;
    method->className = "Function";
    method->prototype = g_FunctionPrototype;
    if (g_FunctionPrototype) GC_WriteBarrier(method, g_FunctionPrototype);
    method->hasInstanceEntry = FunctionHasInstance;
    if (constructible) method->constructEntry = StructCreateNative;
    DVObjectBase_InstallHooks(method, false);
    method->AddReal(Variable_FindSlotByName(nullptr, "length"), double(argumentCount), 0);
    return method;
}

DVObjectBase* Function_CreatePrototype()
{
    if (!g_FunctionPrototype) {
        DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
        proto->className = "[[Method]]";
        proto->getOwnPropertyHook = nullptr;
        proto->deletePropertyHook = nullptr;
        proto->defineOwnPropertyHook = nullptr;
        proto->AddObjectByName("toString", Method_CreateForBuiltin(Method_ToStringNative, 0, false),
                               MEMBER_ATTR_HIDDEN);
        GC_AddToRootContainer(proto);
        g_FunctionPrototype = proto;
    }
    return g_FunctionPrototype;
}

DVObjectBase* Instance_SharedPrototype()
{
    if (g_InstancePrototype == nullptr) {
        g_InstancePrototype = Prototype_Create();
        g_InstancePrototype->className = "[[Instance]]";
    }
    return g_InstancePrototype;
}

namespace {
std::vector<DVObjectBase**>& RegisteredPrototypeSlots()
{
    static std::vector<DVObjectBase**> slots;
    return slots;
}
} // namespace

void RuntimeObjects_RegisterPrototypeSlot(DVObjectBase** slot)
{
    auto& slots = RegisteredPrototypeSlots();
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
}

void RuntimeObjects_ForgetPrototypes()
{
    for (DVObjectBase** slot : RegisteredPrototypeSlots()) *slot = nullptr;
    g_RootPrototype = nullptr;
    g_FunctionPrototype = nullptr;
    g_InstancePrototype = nullptr;
    Method_ForgetPrototype();
    Struct_ForgetGenericPrototype();
}

void Struct_DefaultText(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    DVObjectBase* object = reinterpret_cast<DVObjectBase*>(self);
    TextBuffer text{};
    TextBuffer_Append(&text, "{ ");
    bool first = true;
    if (object) {
        TextContainerScope writing(object);
        if (object->members) {
            object->members->ForEach([&](uint32_t id, RValue* value) {
                if (value->Kind() == VALUE_UNSET || int32_t(id) == kStaticsFlagSlot) return;
                AppendMember(&text, first, object, int32_t(id), value);
            });
        }
        for (DVObjectBase* p = object->prototype; p; p = p->prototype) {
            if (!p->members) continue;
            p->members->ForEach([&](uint32_t id, RValue* value) {
                if (value->Kind() != VALUE_OBJECT || !value->obj || value->obj->kind != OBJECT_KIND_PROPERTY) return;
                RValue read;
                RValue_InitUndefined(&read);
                Property_GetValue(&read, value, object, int32_t(0x80000000u));
                AppendMember(&text, first, p, int32_t(id), &read);
                RValue_FreeIfOwned(&read);
            });
        }
    }
    TextBuffer_Append(&text, " }");
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, text.data);
    TextBuffer_Free(&text);
}

CInstance* Instance_FindFirst(CInstance* self, CInstance* other, const RValue* target)
{
    WithIterator it;
    CInstance* selfSlot = self;
    CInstance* otherSlot = other;
    CInstance* found = WithIterator_Begin(&it, &selfSlot, &otherSlot, target) > 0 ? selfSlot : nullptr;
    WithIterator_End(&it, &selfSlot, &otherSlot);
    return found;
}

// ---- Property hooks ------------------------------------------------------------------

void DVObjectBase_GetOwnPropertyHook(DVObjectBase* object, RValue* out, const char* name)
{
    const RValue* member = OwnMember(object, name);
    if (!member) {
        RValue_InitUnset(out);
        return;
    }
    RValue_CopyConstruct(out, member);
    out->flags = member->flags;
}

void DVObjectBase_DeletePropertyHook(DVObjectBase* object, bool* out, const char* name, bool strict)
{
    const int64_t index = DigitsIndex(name);
    if (index >= 0 && (HasClassName(object, "Array") || HasClassName(object, "Arguments"))) {
        RValueArray* elements = ElementsOf(object);
        *out = elements && index < elements->Length();
        if (*out) {
            RValue* element = elements->ElementAt(int32_t(index));
            RValue_FreeIfOwned(element);
            RValue_InitUndefined(element);
        }
        return;
    }
    RValue* member = OwnMember(object, name);
    if (!IsSet(member)) {
        *out = true;
        return;
    }
    if (member->flags & kConfigurable) {
        RValue_FreeIfOwned(member);
        RValue_InitUnset(member);
        *out = true;
        return;
    }
    *out = false;
    if (strict) Code_RaiseError("Trying to delete a non-configurable variable in a strict mode script.");
}

int32_t DVObjectBase_DefineOwnPropertyHook(DVObjectBase* object, const char* name, RValue* value, uint32_t attributes,
                                           bool strict)
{
    const int32_t refused = strict ? 2 : 0;
    attributes &= kAttributeBits;
    const int32_t id = Variable_FindSlotByName(object, name);
    RValue* own = object->FindOwnSlot(id);
    RValue* existing = IsSet(own) ? own : (object->prototype ? object->prototype->FindSlotInChain(id) : nullptr);
    if (!IsSet(existing)) {
        if (!object->AcceptsMembers()) return refused;
        StoreMember(object, object->GetOrCreateOwnSlot(id), value, attributes);
        return 1;
    }
    const uint32_t old = existing->flags & kAttributeBits;
    if (old == attributes && JS_SameValue(existing, value)) return 1;
    const bool configurable = (old & kConfigurable) != 0;
    if (!configurable && ((attributes & kConfigurable) || ((attributes ^ old) & kEnumerable))) return refused;
    const bool wasAccessor = AccessorPairOf(existing) != nullptr;
    const bool isAccessor = AccessorPairOf(value) != nullptr;
    if (wasAccessor != isAccessor) {
        if (!configurable) return refused;
        attributes = (attributes & ~(kEnumerable | kConfigurable)) | (attributes & old & (kEnumerable | kConfigurable));
    } else if (wasAccessor) {
        Code_RaiseError("these are both accessors i guess??");
    } else if (!configurable && !(old & kWritable)) {
        if ((attributes & kWritable) || !JS_SameValue(existing, value)) return refused;
    }
    RValue* slot = existing == own ? own : object->GetOrCreateOwnSlot(id);
    StoreMember(object, slot, value, attributes);
    return 1;
}

void DVObjectBase_CallGetHook(DVObjectBase* object, RValue* out, const char* name)
{
    if (GetOwnPropertyHook hook = object ? FirstHook(object, &DVObjectBase::getOwnPropertyHook) : nullptr)
        hook(object, out, name);
    else
        RValue_InitUnset(out);
}

uint32_t DVObjectBase_LookupProperty(DVObjectBase* object, RValue* out, const char* name)
{
    for (DVObjectBase* o = object; o; o = o->prototype) {
        GetOwnPropertyHook hook = FirstHook(o, &DVObjectBase::getOwnPropertyHook);
        if (!hook) break;
        hook(o, out, name);
        if (IsSet(out)) return out->Kind();
        RValue_FreeIfOwned(out);
    }
    RValue_InitUnset(out);
    return VALUE_UNSET;
}

bool DVObjectBase_HasProperty(DVObjectBase* object, const char* name)
{
    RValue found;
    const bool has = DVObjectBase_LookupProperty(object, &found, name) != VALUE_UNSET;
    RValue_FreeIfOwned(&found);
    return has;
}

// ---- Accessor pairs and Arguments objects -------------------------------------------------

DVObjectBase* AccessorPair_Create(const RValue* getter, const RValue* setter)
{
    DVObjectBase* pair = DVObjectBase_AllocStruct(2, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_ACCESSOR_PAIR);
    const RValue* parts[2] = {getter, setter};
    for (int32_t slot = kGetterSlot; slot <= kSetterSlot; ++slot) {
        RValue* member = pair->GetOrCreateOwnSlot(slot);
        if (parts[slot]->Kind() == VALUE_OBJECT && parts[slot]->obj) {
            member->obj = parts[slot]->obj;
            member->flags = 0;
            member->kind = VALUE_ACCESSOR;
            GC_WriteBarrier(pair, member->obj);
        }
    }
    return pair;
}

void Property_CallGetter(DVObjectBase* self, RValue* out, const RValue* value)
{
    DVObjectBase* pair = AccessorPairOf(value);
    if (!pair) return;
    const RValue* getter = pair->FindOwnSlot(kGetterSlot);
    RValue_FreeIfOwned(out);
    RValue_InitUndefined(out);
    if (IsSet(getter)) RunAccessor(self, getter, out, 0, nullptr);
}

void Property_CallSetter(DVObjectBase* self, const RValue* newValue, const RValue* value)
{
    DVObjectBase* pair = AccessorPairOf(value);
    if (!pair) return;
    const RValue* setter = pair->FindOwnSlot(kSetterSlot);
    if (!IsSet(setter)) return;
    RValue arg, ignored;
    RValue_CopyConstruct(&arg, newValue);
    RValue_InitUndefined(&ignored);
    RunAccessor(self, setter, &ignored, 1, &arg);
    RValue_FreeIfOwned(&arg);
    RValue_FreeIfOwned(&ignored);
}

void Arguments_Create(RValue* dst, DVObjectBase* callee, int32_t n, const RValue* args, bool strict)
{
    Struct_Create(dst);
    DVObjectBase* object = dst->obj;
    object->className = "Arguments";
    object->getOwnPropertyHook = ArgumentsGetOwnHook;
    object->AddReal(g_LengthSlot, double(n), MEMBER_ATTR_HIDDEN);
    int32_t declared = 0;
    if (callee) {
        RValue length;
        if (DVObjectBase_LookupProperty(callee, &length, "length") != VALUE_UNSET) declared = RValue_ToInt32(&length);
        RValue_FreeIfOwned(&length);
    }
    const int32_t size = declared > n ? declared : n;
    RValue values;
    values.arr = Array_New();
    values.flags = 0;
    values.kind = VALUE_ARRAY;
    {
        GCWriteContextScope context(object);
        ArrayOwnerScope owner(0);
        Array_Resize(values.arr, size);
        for (int32_t i = n; i < size; ++i) RValue_InitUndefined(values.arr->ElementAt(i));
        for (int32_t i = n - 1; i >= 0; --i) {
            RValue* element = values.arr->ElementAt(i);
            RValue_CopyConstruct(element, &args[i]);
            element->flags = MEMBER_ATTR_NORMAL;
        }
    }
    RValue* slot = object->GetOrCreateOwnSlot(kElementsSlot);
    *slot = values;
    if (!strict && callee) {
        RValue calleeValue;
        RValue_InitObject(&calleeValue, callee);
        DefineOwn(object, "callee", &calleeValue, MEMBER_ATTR_HIDDEN, false);
    }
}

// ---- Property access of the interpreter ----------------------------------------------------------

bool JS_IsCallable(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_OBJECT: return value->obj && value->obj->kind == OBJECT_KIND_METHOD;
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
    case VALUE_UNSET: return false;
    default: Code_RaiseError("unhandled type for JS_IsCallable %d", int(value->Kind())); return false;
    }
}

void JS_GetValue(DVObjectBase* object, RValue* out, const char* name)
{
    RValue found;
    DVObjectBase_LookupProperty(object, &found, name);
    if (AccessorPairOf(&found)) {
        RValue_InitUndefined(out);
        Property_CallGetter(object, out, &found);
        RValue_FreeIfOwned(&found);
        return;
    }
    *out = found;
}

bool JS_CanPut(DVObjectBase* object, const char* name)
{
    const RValue* own = OwnMember(object, name);
    if (IsSet(own)) {
        if (DVObjectBase* pair = AccessorPairOf(own)) return IsSet(pair->FindOwnSlot(kSetterSlot));
        return (own->flags & kWritable) != 0;
    }
    const RValue* inherited = InheritedMember(object, name);
    if (inherited && !AccessorPairOf(inherited)) return (inherited->flags & kWritable) != 0;
    return object->AcceptsMembers();
}

void JS_PutValue(DVObjectBase* object, const RValue* value, const char* name, bool strict)
{
    if (!JS_CanPut(object, name)) {
        if (strict) Code_RaiseError("NoMessage");
        return;
    }
    RValue* own = OwnMember(object, name);
    const bool ownData = IsSet(own) && !AccessorPairOf(own);
    if (!ownData) {
        const RValue* pair = IsSet(own) ? own : InheritedMember(object, name);
        if (AccessorPairOf(pair)) {
            Property_CallSetter(object, value, pair);
            return;
        }
    }
    RValue copy = *value;
    if (!IsSet(own)) {
        DefineOwn(object, name, &copy, MEMBER_ATTR_NORMAL, strict);
        return;
    }
    const int64_t index = DigitsIndex(name);
    if (index >= 0 && (HasClassName(object, "Arguments") || HasClassName(object, "Array"))) {
        StoreElement(object, ElementsOf(object), index, value);
        return;
    }
    DefineOwn(object, name, &copy, own->flags & kAttributeBits, strict);
}

void JS_GetProperty(const RValue* value, const RValue* key, RValue* out)
{
    RValue_InitUndefined(out);
    if (value->Kind() != VALUE_OBJECT || !value->obj) return;
    DVObjectBase* object = value->obj;
    if (HasClassName(object, "Array")) {
        RValueArray* elements = ElementsOf(object);
        if (key->Kind() == VALUE_UNDEFINED || !elements) return;
        const int32_t index = RValue_ToInt32(key);
        if (index >= 0 && index < elements->Length()) RValue_CopyConstruct(out, elements->ElementAt(index));
        return;
    }
    TextBuffer name{};
    TextBuffer_AppendValue(&name, key);
    const RValue* member = OwnMember(object, name.data ? name.data : "");
    if (IsSet(member)) RValue_CopyConstruct(out, member);
    TextBuffer_Free(&name);
}

bool JS_SameValue(const RValue* a, const RValue* b)
{
    if (a->Kind() != b->Kind()) return false;
    switch (a->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return a->real == b->real;
    case VALUE_INT32: return a->i32 == b->i32;
    case VALUE_INT64: return a->i64 == b->i64;
    case VALUE_STRING: return std::strcmp(RValue_StringText(a), RValue_StringText(b)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET: return true;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR: return a->obj == b->obj;
    case VALUE_ARRAY: return a->arr == b->arr;
    default: return a->bits == b->bits;
    }
}

// ---- JSON ----------------------------------------------------------------------------------------

namespace {
json_object* NoJSONValue(const char*, RValue*) { return nullptr; }
json_object* (*g_jsonValueEncoder)(const char* key, RValue* value) = NoJSONValue;
} // namespace

void Struct_SetJSONValueEncoder(json_object* (*encode)(const char* key, RValue* value))
{
    g_jsonValueEncoder = encode ? encode : NoJSONValue;
}

json_object* Struct_ToJSONObject(DVObjectBase* object)
{
    json_object* out = json_object_new_object();
    std::unordered_set<int32_t> added;
    for (DVObjectBase* o = object; o; o = o->prototype) {
        if (!o->members) continue;
        o->members->ForEach([&](uint32_t id, RValue* value) {
            if (value->Kind() == VALUE_UNSET || Method_IsValue(value) || int32_t(id) == kStaticsFlagSlot) return;
            if (!added.insert(int32_t(id)).second) return;
            const char* name = Variable_GetSlotName(o, int32_t(id));
            if (!name) return;
            RValue read;
            RValue_InitUndefined(&read);
            Property_GetValue(&read, value, object, int32_t(0x80000000u));
            json_object_object_add(out, name, g_jsonValueEncoder(name, &read));
            RValue_FreeIfOwned(&read);
        });
    }
    return out;
}
