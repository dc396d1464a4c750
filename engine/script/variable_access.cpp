#include "script/variable_access.h"

#include <cstring>

#include "script/rollback_state.h"
#include "script/array.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/instance_services.h"
#include "script/method.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

bool g_VariableNotFound = false;
DVObjectBase* g_VariableReadHolder = nullptr;
DVObjectBase* g_VariableElementHolder = nullptr;

namespace {

class ReadHolderScope {
public:
    explicit ReadHolderScope(DVObjectBase* holder) : m_saved(g_VariableReadHolder) { g_VariableReadHolder = holder; }
    ~ReadHolderScope() { g_VariableReadHolder = m_saved; }
    void Set(DVObjectBase* holder) { g_VariableReadHolder = holder; }
    ReadHolderScope(const ReadHolderScope&) = delete;
    ReadHolderScope& operator=(const ReadHolderScope&) = delete;

private:
    DVObjectBase* m_saved;
};

bool IsProperty(const RValue* v) { return v->Kind() == VALUE_OBJECT && v->obj && v->obj->kind == OBJECT_KIND_PROPERTY; }

DVObjectBase* OrGlobal(DVObjectBase* holder) { return holder ? holder : g_GlobalObject; }

// The value (released first) becomes a new empty array, stored into `container`.
RValueArray* MakeEmptyArray(RValue* value, DVObjectBase* container)
{
    RValue_FreeIfOwned(value);
    RValueArray* array = Array_New();
    value->arr = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    GC_WriteBarrier(container, GCArrayThing::Of(array));
    return array;
}

void ClaimIfUnowned(RValueArray* array)
{
    if (Array_CopyOnWrite && array->ownerStamp == 0) array->ownerStamp = Array_OwnerStamp;
}

// Copy-on-write: a value about to write into an array another owner shares
// gets a copy of its own.
RValueArray* OwnCopy(RValue* value, DVObjectBase* container)
{
    RValueArray* copy = Array_CloneRange(value->arr, Array_OwnerStamp, 0, 0x7FFFFFFF);
    value->arr = copy;
    GC_WriteBarrier(container, GCArrayThing::Of(copy));
    return copy;
}

void SetOutOfRange(int32_t index, int32_t length) { g_ArrayIndexError = {true, index, 0, length, -1}; }

void ReleaseInto(RValue* out, const RValue* value) { RValue_Assign(out, value); }

void SetUndefined(RValue* out)
{
    RValue_FreeIfOwned(out);
    RValue_InitUndefined(out);
}

CInstance* FirstLiveInList(int32_t objectIndex) { return g_InstanceServices.firstLiveOfObject(objectIndex); }

CInstance* FirstLiveInRoom()
{
    for (CInstance* i = g_InstanceServices.roomFirst(); i; i = g_InstanceServices.roomNextOf(i))
        if (Instance_IsLive(i)) return i;
    return nullptr;
}

CInstance* ReachableById(int32_t id) { return g_InstanceServices.firstReachable(id); }

// The first two reports of a failed read: a bad index, or no instance.
bool ReportIndexOrNotFound(int32_t target, int32_t id, int32_t index)
{
    if (g_ArrayIndexError.raised)
        Code_RaiseError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                        g_ArrayIndexError.length, target, id, id, index);
    else if (g_VariableNotFound)
        Code_RaiseError("Unable to find any instance for object index '%d' name '%s'", target,
                        g_InstanceServices.objectName(target));
    else
        return false;
    return true;
}

// The static object of the running code, where members of an object without
// a prototype are looked up next; null outside bytecode or before any static.
DVObjectBase* RunningCodeStatics()
{
    const VMExec* vm = g_VMCurrent;
    return vm && vm->code ? vm->code->staticObject : nullptr;
}

// The report of a failed read through a target number; self (-1) is named by
// the running code's self id when it has one.
void ReportGetFailure(int32_t target, int32_t id, int32_t index)
{
    if (ReportIndexOrNotFound(target, id, index)) return;
    if (target == TARGET_SELF && g_VMCurrent)
        if (const CInstance* self = AsInstance(g_VMCurrent->self)) target = g_InstanceServices.idOf(self);
    Code_RaiseError("Variable Get %d (%d, %d)", target, id, index);
}

// The 32-bit number a non-struct target value names.
int32_t TargetNumber(const RValue* v)
{
    switch (v->Kind()) {
    case VALUE_INT32:
    case VALUE_REF: return v->i32;
    case VALUE_REAL: // truncated; out of range gives INT32_MIN
        return v->real > -2147483649.0 && v->real < 2147483648.0 ? int32_t(v->real) : INT32_MIN;
    default: return RValue_ToInt32(v);
    }
}

bool IsNumberLike(const RValue* v)
{
    switch (v->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: return true;
    default: return false;
    }
}

// The global object's own slot for id, flags kept; a new slot gets flags 7.
void WriteGlobalSlot(int32_t id, int32_t index, const RValue* value)
{
    RValue* slot = g_GlobalObject->GetOrCreateOwnSlot(id);
    const bool wasUnset = slot->Kind() == VALUE_UNSET;
    const uint32_t flags = slot->flags;
    Variable_WriteElement(slot, value, g_GlobalObject, index);
    slot->flags = wasUnset ? MEMBER_ATTR_NORMAL : flags;
}

} // namespace

// ---- Members of objects ----------------------------------------------------------

bool DVObjectBase::GetVariable(int32_t id, int32_t index, RValue* out, bool create, bool grow)
{
    if (kind == OBJECT_KIND_INSTANCE && id >= 0 && id <= SLOT_ID_BUILTIN_LIMIT && id < g_BuiltinVariableGlobalBoundary)
        return g_BuiltinVariables[id].getter(AsSelf(this), index, out);
    ReadHolderScope holder(this);
    RValue* slot = FindOwnSlot(id);
    for (DVObjectBase* p = prototype ? prototype : RunningCodeStatics(); !slot && p; p = p->prototype) {
        slot = p->FindOwnSlot(id);
        // A native class's prototype holds accessors of its objects: they read the object itself.
        if (slot && p->kind != OBJECT_KIND_NATIVE_PROTOTYPE) holder.Set(p);
    }
    if (!slot) {
        if (!create) {
            RValue_FreeIfOwned(out);
            RValue_InitUnset(out);
            return false;
        }
        slot = GetOrCreateOwnSlot(id);
        MakeEmptyArray(slot, this);
    }
    return Variable_ReadElement(out, slot, g_VariableReadHolder, index, create, grow);
}

bool DVObjectBase::SetVariable(int32_t id, int32_t index, const RValue* value)
{
    if (kind == OBJECT_KIND_INSTANCE && g_RollbackState.running) {
        const CInstance* self = reinterpret_cast<const CInstance*>(this);
        if (g_InstanceServices.objectFlagsOf(self) & OBJECTDEF_ROLLBACK_MANAGED) {
            const char* selfObjectName = g_InstanceServices.objectNameOf(self);
            if (g_RollbackState.readOnlyDepth > 0) {
                Code_RaiseError("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                                Variable_GetSlotName(this, id), selfObjectName, g_RollbackState.reason);
                return true;
            }
            if (value->Kind() == VALUE_REF && RefPayload_Type(value->bits) == REFTYPE_INSTANCE) {
                const CInstance* ref = g_InstanceServices.findById(value->i32);
                if (ref && !(g_InstanceServices.flagsOf(ref) & INSTANCE_ROLLBACK_MANAGED)) {
                    const char* refObjectName = g_InstanceServices.objectNameOf(ref);
                    Code_RaiseError(
                        "Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                        refObjectName ? refObjectName : "<undefined>", Variable_GetSlotName(this, id), selfObjectName);
                    return true;
                }
            }
        }
    }
    if (kind == OBJECT_KIND_INSTANCE && id >= 0 && id <= SLOT_ID_BUILTIN_LIMIT &&
        id < g_BuiltinVariableGlobalBoundary) {
        const BuiltinVariable& variable = g_BuiltinVariables[id];
        if (variable.writable) return variable.setter(AsSelf(this), index, const_cast<RValue*>(value));
        Code_RaiseError("unable to set built in variable %s\n", variable.name);
        return false;
    }
    GCWriteContextScope context(this);
    RValue* slot = FindOwnSlot(id);
    if (!slot) {
        RValue* inherited = prototype ? prototype->FindOwnSlot(id) : nullptr;
        slot = inherited && IsProperty(inherited) ? inherited : GetOrCreateOwnSlot(id);
    }
    Variable_WriteElement(slot, value, this, index);
    return true;
}

// ---- Elements ----------------------------------------------------------------

bool Variable_ReadElement(RValue* out, RValue* value, DVObjectBase* holder, int32_t index, bool create, bool grow)
{
    if (index == ARRAY_INDEX_NONE) {
        if (IsProperty(value)) {
            Property_GetValue(out, value, holder, index);
        } else {
            if (RValue_HoldsArray(value)) ClaimIfUnowned(value->arr);
            ReleaseInto(out, value);
        }
        return true;
    }
    if (!RValue_HoldsArray(value)) {
        if (!create) {
            if (IsProperty(value)) {
                Property_GetValue(out, value, holder, index);
            } else {
                Code_RaiseError("trying to index a variable which is not an array");
                ReleaseInto(out, value);
            }
            return true;
        }
        MakeEmptyArray(value, OrGlobal(g_VariableReadHolder));
    }
    RValueArray* array = value->arr;
    ClaimIfUnowned(array);
    if (create && grow) {
        if (index >= array->length) Array_Resize(array, index + 1);
        if (Array_CopyOnWrite && array->ownerStamp != Array_OwnerStamp)
            array = OwnCopy(value, OrGlobal(g_VariableReadHolder));
    }
    if (index < 0 || index >= array->length) {
        SetOutOfRange(index, array->length);
        RValue_FreeIfOwned(out);
        RValue_InitReal(out, 0.0);
        return false;
    }
    RValue* element = array->ElementAt(index);
    if (!create) {
        if (IsProperty(element))
            Property_GetValue(out, element, holder, index);
        else
            ReleaseInto(out, element);
        g_VariableElementHolder = nullptr;
        return true;
    }
    if (!RValue_HoldsArray(element)) MakeEmptyArray(element, GCArrayThing::Of(array));
    RValue_FreeIfOwned(out);
    out->ptr = element;
    out->flags = 0;
    out->kind = VALUE_PTR;
    g_VariableElementHolder = GCArrayThing::Of(array);
    return true;
}

int32_t Variable_WriteElement(RValue* target, const RValue* source, DVObjectBase* holder, int32_t index)
{
    if (IsProperty(target)) {
        Property_SetValue(target, source, holder, index);
        return 0;
    }
    if (index == ARRAY_INDEX_NONE) {
        RValue_Assign(target, source);
        return 0;
    }
    DVObjectBase* container = OrGlobal(GC_GetWriteContext());
    if (!RValue_HoldsArray(target)) {
        MakeEmptyArray(target, container);
    } else if (Array_CopyOnWrite && target->arr->ownerStamp != Array_OwnerStamp && target->arr->refCount > 1) {
        OwnCopy(target, container);
    }
    RValueArray* array = target->arr;
    ClaimIfUnowned(array);
    g_ArrayIndexError.raised = false;
    Array_SetElementAt(target, source, holder, index);
    return g_ArrayIndexError.raised ? array->length : 0;
}

// ---- Through target numbers ----------------------------------------------------

bool Variable_GetFromObjectIndex(int32_t objectIndex, int32_t id, int32_t index, RValue* out, bool create, bool grow)
{
    CInstance* instance = FirstLiveInList(objectIndex);
    if (!instance) {
        g_VariableNotFound = true;
        return false;
    }
    return AsObject(instance)->GetVariable(id, index, out, create, grow);
}

bool Variable_GetFromInstances(int32_t target, int32_t id, int32_t index, RValue* out, bool create, bool grow)
{
    // A stale failure from an earlier access must not name this one.
    g_ArrayIndexError.raised = false;
    g_VariableNotFound = false;
    bool ok = false;
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = ReachableById(target);
        if (!instance) return true;
        ok = AsObject(instance)->GetVariable(id, index, out, create, grow);
    } else if (target >= 0) {
        ok = Variable_GetFromObjectIndex(target, id, index, out, create, grow);
    } else if (target == TARGET_GLOBAL) {
        ok = g_GlobalObject && g_GlobalObject->GetVariable(id, index, out, create, grow);
    } else if (target == TARGET_NOONE) {
        SetUndefined(out);
        return true;
    } else if (target == TARGET_ALL) {
        if (!g_InstanceServices.hasRoomList()) return false;
        if (CInstance* instance = FirstLiveInRoom())
            return AsObject(instance)->GetVariable(id, index, out, create, grow);
    }
    if (!ok) ReportGetFailure(target, id, index);
    return ok;
}

bool Variable_GetFromId(int32_t target, int32_t id, int32_t index, RValue* out, bool create, bool grow)
{
    g_VariableNotFound = false;
    CInstance* instance = nullptr;
    if (target == TARGET_ALL)
        instance = FirstLiveInRoom();
    else if (target >= 0 && target < INSTANCE_ID_FIRST)
        return Variable_GetFromObjectIndex(target, id, index, out, create, grow);
    else if (target >= INSTANCE_ID_FIRST)
        instance = ReachableById(target);
    if (!instance) {
        g_VariableNotFound = true;
        return false;
    }
    return AsObject(instance)->GetVariable(id, index, out, create, grow);
}

bool Variable_GetFromIdOrError(int32_t target, int32_t id, int32_t index, RValue* out)
{
    if (Variable_GetFromId(target, id, index, out, false, false)) return true;
    ReportGetFailure(target, id, index);
    return false;
}

bool Variable_TrySetOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value)
{
    bool result = false;
    if (target == TARGET_ALL) {
        if (!g_InstanceServices.hasRoomList()) return false;
        bool any = false;
        for (CInstance* i = g_InstanceServices.roomFirst(); i; i = g_InstanceServices.roomNextOf(i))
            if (Instance_IsLive(i)) result = AsObject(i)->SetVariable(id, index, value), any = true;
        if (!any) Code_RaiseError("Unable to find any instance for object index '%d'", target);
        return result;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = ReachableById(target);
        if (!instance) {
            Code_RaiseError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        return AsObject(instance)->SetVariable(id, index, value);
    }
    if (target < 0) return false;
    bool wroteFromList = false, metPending = false;
    InstanceServices_ForEachOfObject(target, [&](CInstance* i) {
        if (Instance_IsLive(i)) result = AsObject(i)->SetVariable(id, index, value), wroteFromList = true;
    });
    InstanceServices_ForEachPending(true, [&](CInstance* i) {
        if (!g_InstanceServices.descendsFrom(i, target)) return;
        metPending = true;
        if (Instance_IsLive(i)) result = AsObject(i)->SetVariable(id, index, value);
    });
    if (!wroteFromList && !metPending) {
        const char* name = g_InstanceServices.objectNameOrNull(target);
        Code_RaiseError("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
    }
    return result;
}

bool Variable_SetOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value)
{
    auto write = [&](CInstance* instance) {
        DVObjectBase* object = AsObject(instance);
        GCWriteContextScope context(object);
        Variable_WriteElement(object->GetOrCreateOwnSlot(id), value, object, index);
    };
    if (target == TARGET_ALL) {
        for (CInstance* i = g_InstanceServices.roomFirst(); i; i = g_InstanceServices.roomNextOf(i))
            if (Instance_IsLive(i)) write(i);
        return true;
    }
    if (target >= INSTANCE_ID_FIRST) {
        if (CInstance* instance = ReachableById(target)) write(instance);
        return true;
    }
    if (target < 0) return false;
    InstanceServices_ForEachOfObject(target, [&](CInstance* i) {
        if (Instance_IsLive(i)) write(i);
    });
    InstanceServices_ForEachPending(false, [&](CInstance* i) {
        if (Instance_IsLive(i) && g_InstanceServices.descendsFrom(i, target)) write(i);
    });
    return true;
}

// ---- Through values ------------------------------------------------------------

bool Variable_GetFromValue(const RValue* target, int32_t id, int32_t index, RValue* out, bool create, bool grow)
{
    if (target->Kind() != VALUE_OBJECT)
        return Variable_GetFromInstances(TargetNumber(target), id, index, out, create, grow);
    DVObjectBase* object = target->obj;
    g_ArrayIndexError.raised = false;
    g_VariableNotFound = false;
    if (object && object->GetVariable(id, index, out, create, grow)) return true;
    const CInstance* instance = AsInstance(object);
    const int32_t holder = instance ? g_InstanceServices.objectIndexOf(instance) : -1;
    if (!ReportIndexOrNotFound(holder, id, index))
        Code_RaiseError("Unable to get variable %s from object %p\n", Variable_GetSlotName(object, id),
                        static_cast<void*>(object));
    return false;
}

bool Variable_GetFromValueOrSelf(const RValue* target, int32_t id, int32_t index, RValue* out, CInstance* self,
                                 CInstance* other)
{
    if (target->Kind() == VALUE_OBJECT) return target->obj && target->obj->GetVariable(id, index, out, false, false);
    if (!IsNumberLike(target)) return false;
    int32_t n = RValue_ToInt32(target);
    if (n == TARGET_SELF || n == TARGET_OTHER) {
        CInstance* who = AsInstance(n == TARGET_SELF ? AsObject(self) : AsObject(other));
        if (!who) {
            // A struct self has no id: read its member directly.
            DVObjectBase* object = n == TARGET_SELF ? AsObject(self) : AsObject(other);
            return object && object->GetVariable(id, index, out, false, false);
        }
        n = g_InstanceServices.idOf(who);
    }
    return Variable_GetFromIdOrError(n, id, index, out);
}

bool Variable_TrySetOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value)
{
    if (target->Kind() == VALUE_OBJECT) return target->obj && target->obj->SetVariable(id, index, value);
    if (!IsNumberLike(target)) return false;
    return Variable_TrySetOnInstances(RValue_ToInt32(target), id, index, value);
}

bool Variable_SetOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value)
{
    if (target->Kind() == VALUE_OBJECT) return target->obj && target->obj->SetVariable(id, index, value);
    return Variable_SetOnInstances(RValue_ToInt32(target), id, index, value);
}

// ---- Globals -------------------------------------------------------------------

bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool create, bool grow)
{
    if (!g_GlobalObject || g_VariableNames.memberSlotHint == 0) return false;
    RValue* slot = g_GlobalObject->GetOrCreateOwnSlot(id);
    if (create && !RValue_HoldsArray(slot)) MakeEmptyArray(slot, g_GlobalObject);
    bool result;
    {
        ReadHolderScope holder(g_GlobalObject);
        result = Variable_ReadElement(out, slot, g_GlobalObject, index, create, grow);
    }
    if (out->Kind() == VALUE_UNSET && Variable_MethodForFunctionName(id, out)) return true;
    return result;
}

bool Variable_SetGlobal(int32_t id, int32_t index, const RValue* value)
{
    if (!g_GlobalObject) return false;
    GCWriteContextScope context(g_GlobalObject);
    if (g_VariableNames.memberSlotHint != 0) WriteGlobalSlot(id, index, value);
    return true;
}

bool Variable_MethodForFunctionName(int32_t id, RValue* out)
{
    int32_t function = -1;
    if (!Function_Find(Variable_GetSlotName(nullptr, id), &function)) return false;
    Method_InitForFunction(out, function);
    return true;
}

// ---- Lookups -------------------------------------------------------------------

CInstance* Instance_FindByIdOrObject(int32_t n)
{
    CInstance* found = nullptr;
    if (n >= INSTANCE_ID_FIRST)
        found = g_InstanceServices.findById(n);
    else if (n >= 0)
        found = FirstLiveInList(n);
    if (!found) {
        const char* name = g_InstanceServices.objectNameOrNull(n);
        Code_RaiseError("Unable to find any instance for object index '%d' name '%s'", n, name ? name : "(null)");
    }
    return found;
}

const char* Variable_DescribeOwner(CInstance* self, CInstance* other, int32_t instanceKind, int32_t id)
{
    if (instanceKind == -6 || instanceKind == -8) {
        const bool global = Variable_IsDeclaredGlobal(id) || (id >= g_BuiltinVariableGlobalBoundary && id < 10000);
        instanceKind = global ? TARGET_GLOBAL : TARGET_SELF;
    }
    DVObjectBase* object = nullptr;
    if (instanceKind == TARGET_GLOBAL) {
        object = g_GlobalObject;
    } else {
        InstanceWalk walk;
        g_InstanceServices.walkInit(&walk, instanceKind, AsObject(self), AsObject(other), 0);
        object = g_InstanceServices.walkCurrent(&walk);
    }
    auto unknown = [] {
        g_VariableNotFound = true;
        return "<unknown_object>";
    };
    if (!object) return unknown();
    switch (object->kind) {
    case OBJECT_KIND_INSTANCE: {
        const char* name = g_InstanceServices.objectNameOf(AsSelf(object));
        return name ? name : unknown();
    }
    case OBJECT_KIND_ACCESSOR_PAIR: return "accessor";
    case OBJECT_KIND_METHOD: return "function";
    default: break;
    }
    const char* name = object->className;
    if (!name) return unknown();
    if (std::strncmp(name, "krs_Script", 10) == 0) name = std::strlen(name) >= 11 ? name + 11 : "";
    if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
    return name;
}
