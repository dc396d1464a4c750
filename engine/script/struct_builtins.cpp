#include "script/struct_builtins.h"

#include "script/instance_services.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

#include "platform/console.h"
#include "script/date_settings.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kInternalSlotId = 99999; // an internal member the name lists leave out
constexpr const char* kUnknownName = "<unknown variable>";
constexpr int32_t kDefaultCloneDepth = 128;
// The flags a method's clone takes; the collector's own bits stay the copy's.
constexpr uint32_t kMethodFlagsCopied = OBJFLAG_ACCEPTS_MEMBERS | OBJFLAG_CONSTRUCTOR | OBJFLAG_CLASS_NAME_SET;

bool IsInstanceBuiltin(int32_t id) { return id >= 0 && id < g_BuiltinVariableGlobalBoundary; }

// A member name's id: its builtin variable first, then its slot id; -1 when it
// has neither. `fromBuiltin` tells which one answered.
int32_t ResolveName(const char* name, bool* fromBuiltin = nullptr)
{
    if (fromBuiltin) *fromBuiltin = false;
    if (!name) return -1;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (fromBuiltin) *fromBuiltin = builtin >= 0;
    return builtin >= 0 ? builtin : Variable_MapFind(name);
}

bool IsStructValue(const RValue& value) { return value.Kind() == VALUE_OBJECT; }

// The instances or struct the first argument names.
struct Targets {
    DVObjectBase* single = nullptr;
    InstanceWalk instances;
    bool iterating = false;

    Targets(RValue* args, CInstance* self, CInstance* other)
    {
        if (IsStructValue(args[0])) {
            single = args[0].obj;
            return;
        }
        g_InstanceServices.walkInit(&instances, Arg_GetInt32(args, 0), AsObject(self), AsObject(other), 0);
        iterating = true;
    }

    DVObjectBase* First() { return iterating ? g_InstanceServices.walkCurrent(&instances) : single; }

    template <typename F> bool AnyLive(F&& test)
    {
        if (!iterating) return single && test(single);
        for (DVObjectBase* o; (o = g_InstanceServices.walkCurrent(&instances));
             g_InstanceServices.walkNext(&instances)) {
            if (o->kind == OBJECT_KIND_INSTANCE && !Instance_IsLive(AsSelf(o))) continue;
            if (test(o)) return true;
        }
        return false;
    }
};

bool IsUnset(const RValue* v) { return v->kind == VALUE_UNSET; }

// Name checks of the setters; `emptyMessage` differs between them.
bool CheckSetterName(const char* name, const char* emptyMessage)
{
    if (!name) name = "";
    if (name[0] == '@' && name[1] == '@') {
        Code_RaiseError("illegal to use internal names (names that start with @@)");
        return false;
    }
    if (name[0] == '\0') {
        Code_RaiseError("%s", emptyMessage);
        return false;
    }
    return true;
}

constexpr const char* kSetEmptyName = "variable_struct_set: illegal to use empty names";

void ReadMember(RValue& result, DVObjectBase* object, int32_t id)
{
    if (!object || id < 0) return;
    RValue value;
    RValue_InitUnset(&value);
    if (object->GetVariable(id, ARRAY_INDEX_NONE, &value, false, false) && !IsUnset(&value)) {
        result = value; // the read's reference moves into the result
        return;
    }
    RValue_FreeIfOwned(&value);
}

// ---- clone state ----------------------------------------------------------------

// Source struct or array (identified by its record) to its clone's value; the
// clone is held by the copy being built, so the map takes no reference.
using CloneMap = CHashMap<const void*, RValue>;
using ObjectMap = CHashMap<const void*, DVObjectBase*>;
using DoneSet = CHashMap<const void*, bool>;

struct CloneState {
    CloneMap sourceToClone{8};
    ObjectMap objects{8};
    DoneSet done{8};
};

const void* Identity(const RValue* v)
{
    return v->Kind() == VALUE_ARRAY ? static_cast<const void*>(v->arr) : static_cast<const void*>(v->obj);
}

void CloneStep(CloneState& st, RValue* dst, const RValue* src, int32_t depth);

void CloneMembersInto(CloneState& st, DVObjectBase* copy, DVObjectBase* source, int32_t depth)
{
    if (!source->members) return;
    // Ids first: cloning may run code that changes nothing here, but the copy's
    // own map grows while we walk, so we never walk it.
    std::vector<int32_t> ids;
    ids.reserve(size_t(source->members->count));
    source->members->ForEach([&](uint32_t id, RValue* v) {
        if (!IsUnset(v)) ids.push_back(int32_t(id));
    });
    for (int32_t id : ids) {
        RValue* member = source->members->Find(uint32_t(id));
        if (!member || IsUnset(member)) continue;
        RValue temp;
        RValue_InitUndefined(&temp);
        CloneStep(st, &temp, member, depth - 1);
        copy->SetVariable(id, ARRAY_INDEX_NONE, &temp);
        RValue_FreeIfOwned(&temp);
    }
}

DVObjectBase* CloneMethod(const CScriptRef* source)
{
    auto* copy = new CScriptRef();
    GCWriteContextScope context(copy);
    copy->className = source->className;
    copy->scriptRecord = source->scriptRecord;
    copy->builtinNative = source->builtinNative;
    copy->compiledFunction = source->compiledFunction;
    RValue_Copy(&copy->extraValue, &source->extraValue);
    RValue_Copy(&copy->boundSelf, &source->boundSelf);
    copy->functionName = source->functionName;
    copy->staticObject = source->staticObject;
    if (copy->staticObject) GC_WriteBarrier(copy, copy->staticObject);
    copy->hasInstanceEntry = source->hasInstanceEntry;
    copy->constructEntry = source->constructEntry;
    // Kept so that a cloned extension method or constructor still works.
    copy->flags = (copy->flags & ~kMethodFlagsCopied) | (source->flags & kMethodFlagsCopied);
    copy->extensionIndex = source->extensionIndex;
    return copy;
}

void CloneObject(CloneState& st, RValue* dst, const RValue* src, int32_t depth)
{
    DVObjectBase* source = src->obj;
    if (!source) {
        Code_RaiseError("variable_clone(): Trying to clone variable of object type but object pointer is null");
        return;
    }
    DVObjectBase* copy = nullptr;
    switch (source->kind) {
    case OBJECT_KIND_STRUCT: {
        RValue made;
        RValue_InitObject(&made, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
        Struct_InitGeneric(&made);
        copy = made.obj;
        break;
    }
    case OBJECT_KIND_METHOD: copy = CloneMethod(static_cast<const CScriptRef*>(source)); break;
    case OBJECT_KIND_NATIVE_PROTOTYPE: Code_RaiseError("variable_clone(): Unable to clone a static structure"); return;
    default:
        g_MainConsole->Output(
            "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
        RValue_Copy(dst, src);
        return;
    }
    RValue_FreeIfOwned(dst);
    RValue_InitObject(dst, copy);
    copy->prototype = source->prototype;
    if (copy->prototype) GC_WriteBarrier(copy, copy->prototype);
    copy->className = source->className;
    st.sourceToClone.Insert(source, *dst);
    st.objects.Insert(source, copy);
    CloneMembersInto(st, copy, source, depth);
}

void CloneArray(CloneState& st, RValue* dst, const RValue* src, int32_t depth)
{
    RValueArray* source = src->arr;
    RValue_FreeIfOwned(dst);
    dst->arr = Array_New();
    dst->flags = 0;
    dst->kind = VALUE_ARRAY;
    dst->arr->ownerStamp = Array_OwnerStamp;
    st.sourceToClone.Insert(source, *dst);
    st.objects.Insert(source->wrapper, dst->arr->wrapper);
    // Last element first, so the first store sizes the copy.
    for (int32_t i = source->length - 1; i >= 0; --i) {
        RValue temp;
        RValue_InitUndefined(&temp);
        CloneStep(st, &temp, source->ElementAt(i), depth - 1);
        Array_SetElementAt(dst, &temp, nullptr, i);
        RValue_FreeIfOwned(&temp);
    }
}

void CloneStep(CloneState& st, RValue* dst, const RValue* src, int32_t depth)
{
    const RValueKind kind = src->Kind();
    if ((kind == VALUE_ARRAY || kind == VALUE_OBJECT) && Identity(src)) {
        if (const RValue* done = st.sourceToClone.FindSlot(Identity(src))) {
            RValue_Copy(dst, done);
            return;
        }
    }
    if (depth < 0) {
        RValue_Copy(dst, src);
        return;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: RValue_Copy(dst, src); return;
    case VALUE_ARRAY:
        if (src->arr)
            CloneArray(st, dst, src, depth);
        else
            RValue_Copy(dst, src);
        return;
    case VALUE_OBJECT: CloneObject(st, dst, src, depth); return;
    case VALUE_UNSET: Code_RaiseError("variable_clone :: argument is unset"); return;
    default: // vectors, accessors, null and iterators are left alone
        return;
    }
}

// A method among the copy's members: bound to a struct that was cloned, it is
// bound to that clone.
void FixupMethod(CloneState& st, RValue* value)
{
    auto* method = static_cast<CScriptRef*>(value->obj);
    if (!st.done.Contains(method)) st.done.Insert(method, true);
    if (DVObjectBase* self = method->BoundSelf())
        if (DVObjectBase* clone = st.objects.Find(self)) method->Bind(clone);
}

void FixupScriptrefs(CloneState& st, RValue* value, int32_t depth)
{
    if (depth <= 0) return;
    if (value->Kind() == VALUE_ARRAY) {
        RValueArray* array = value->arr;
        if (!array) {
            Code_RaiseError("Fixup_Scriptrefs: NULL array pointer");
            return;
        }
        if (st.done.Contains(array->wrapper)) return;
        st.done.Insert(array->wrapper, true);
        for (int32_t i = array->length - 1; i >= 0; --i) {
            RValue* element = array->ElementAt(i);
            if (Method_IsValue(element))
                FixupMethod(st, element);
            else
                FixupScriptrefs(st, element, depth - 1);
        }
    } else if (value->Kind() == VALUE_OBJECT) {
        DVObjectBase* object = value->obj;
        if (!object) {
            Code_RaiseError("Fixup_Scriptrefs: NULL object pointer");
            return;
        }
        if (st.done.Contains(object)) return;
        st.done.Insert(object, true);
        if (!object->members) return;
        std::vector<RValue*> members;
        object->members->ForEach([&](uint32_t, RValue* v) { members.push_back(v); });
        for (RValue* member : members) {
            if (Method_IsValue(member))
                FixupMethod(st, member);
            else
                FixupScriptrefs(st, member, depth - 1);
        }
    }
}

// ---- builtins -------------------------------------------------------------------

void F_VariableClone(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t depth = kDefaultCloneDepth;
    if (argc > 1 && args[1].Kind() != VALUE_UNDEFINED) depth = Arg_GetInt32(args, 1);
    if (depth < 0) depth = 0;
    Variable_CloneValue(&result, &args[0], depth);
}

void F_VariableGetHash(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    if (!name) name = "";
    RValue_InitReal(&result,
                    std::strcmp(name, "@@Dispose@@") == 0 ? -1.0 : double(Variable_FindSlotByName(nullptr, name)));
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ResolveName(Arg_GetString(args, 0));
    bool exists = false;
    if (id >= 0 && g_GlobalObject) {
        RValue value;
        RValue_InitUnset(&value);
        exists = g_GlobalObject->GetVariable(id, ARRAY_INDEX_NONE, &value, false, false) && !IsUnset(&value);
        RValue_FreeIfOwned(&value);
    }
    RValue_InitBool(&result, exists);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ResolveName(Arg_GetString(args, 0));
    if (IsInstanceBuiltin(id)) return;
    ReadMember(result, g_GlobalObject, id);
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin < 0) {
        Variable_SetGlobal(Variable_FindSlotByName(nullptr, name), ARRAY_INDEX_NONE, &args[1]);
    } else if (!IsInstanceBuiltin(builtin) && g_GlobalObject) {
        g_GlobalObject->SetVariable(builtin, ARRAY_INDEX_NONE, &args[1]);
    }
}

void F_StructExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    Targets targets(args, self, other);
    RValue_InitBool(&result, targets.AnyLive([&](DVObjectBase* o) { return o->HasVariableByName(name); }));
}

void F_StructExistsFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 1);
    Targets targets(args, self, other);
    RValue_InitBool(&result, targets.AnyLive([&](DVObjectBase* o) { return o->HasVariableById(id); }));
}

void F_StructGet(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    Targets targets(args, self, other);
    ReadMember(result, targets.First(), ResolveName(name));
}

void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 1);
    Targets targets(args, self, other);
    ReadMember(result, targets.First(), id);
}

void F_StructSet(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    if (!CheckSetterName(name, kSetEmptyName)) return;
    Targets targets(args, self, other);
    if (DVObjectBase* target = targets.First())
        target->SetVariable(Variable_FindSlotByName(target, name), ARRAY_INDEX_NONE, &args[2]);
}

void F_StructSetFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 1);
    Targets targets(args, self, other);
    if (DVObjectBase* target = targets.First()) target->SetVariable(id, ARRAY_INDEX_NONE, &args[2]);
}

// The store of the pre and post forms; `old` (post form only) receives the value replaced.
void StoreMember(DVObjectBase* target, int32_t id, const RValue* value, RValue* old)
{
    if (target != g_GlobalObject && id > g_BuiltinVariableGlobalBoundary) {
        GCWriteContextScope context(target);
        RValue* slot = Object_FindOrAddOwnSlot(target, id);
        if (old && !IsUnset(slot)) RValue_CopyConstruct(old, slot);
        Variable_WriteElement(slot, value, target, ARRAY_INDEX_NONE);
        return;
    }
    if (old) {
        RValue read;
        RValue_InitUnset(&read);
        if (target->GetVariable(id, ARRAY_INDEX_NONE, &read, false, false) && !IsUnset(&read))
            *old = read;
        else
            RValue_FreeIfOwned(&read);
    }
    target->SetVariable(id, ARRAY_INDEX_NONE, value);
}

void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    if (!CheckSetterName(name, "illegal to use empty names")) return;
    Targets targets(args, self, other);
    DVObjectBase* target = targets.First();
    if (!target) return;
    StoreMember(target, Variable_FindSlotByName(target, name), &args[2], nullptr);
    RValue_CopyConstruct(&result, &args[2]);
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    if (!CheckSetterName(name, kSetEmptyName)) return;
    Targets targets(args, self, other);
    if (DVObjectBase* target = targets.First())
        StoreMember(target, Variable_FindSlotByName(target, name), &args[2], &result);
}

template <typename F> void ForEachListedMember(DVObjectBase* object, F&& f)
{
    object->members->ForEach([&](uint32_t id, RValue* v) {
        if (IsUnset(v) || int32_t(id) == kInternalSlotId) return;
        const char* name = Variable_GetSlotName(object, int32_t(id));
        if (name && std::strcmp(name, kUnknownName) != 0) f(name);
    });
}

void F_StructGetNames(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    Targets targets(args, self, other);
    DVObjectBase* target = targets.First();
    RValueArray* array = Array_New();
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    if (!target || !target->members) return;
    Array_Resize(array, target->members->count);
    int32_t stored = 0;
    ForEachListedMember(target, [&](const char* name) { RValue_InitStringCopy(array->ElementAt(stored++), name); });
    Array_Resize(array, stored);
}

void F_StructNamesCount(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    Targets targets(args, self, other);
    DVObjectBase* target = targets.First();
    int32_t count = -1;
    if (target) {
        count = 0;
        if (target->members) ForEachListedMember(target, [&](const char*) { ++count; });
    }
    RValue_InitReal(&result, count);
}

void RemoveMember(DVObjectBase* target, int32_t id)
{
    RValue* slot = target->members->Delete(uint32_t(id));
    if (!slot) return;
    RValue_FreeIfOwned(slot);
    RValue_InitUndefined(slot);
    RValuePool_FreeSlot(slot);
}

void F_StructRemove(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 1);
    Targets targets(args, self, other);
    DVObjectBase* target = targets.First();
    bool fromBuiltin = false;
    int32_t id = ResolveName(name, &fromBuiltin);
    if (!target || id < 0 || !target->members) return;
    if (!target->members->Find(uint32_t(id)) && fromBuiltin) id = Variable_MapFind(name);
    if (id >= 0) RemoveMember(target, id);
}

void F_StructRemoveFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 1);
    Targets targets(args, self, other);
    DVObjectBase* target = targets.First();
    if (target && id >= 0 && target->members) RemoveMember(target, id);
}

void F_StructForeach(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    if (args[0].kind != VALUE_OBJECT) {
        Code_RaiseError("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    RValue* function = Arg_GetMethod(args, 1, self, other);
    DVObjectBase* object = args[0].obj;
    if (!function || !object || !object->members) return;
    // A snapshot of the ids, and a counted copy of each value, so a callback
    // that removes members cannot pull a value out from under the call.
    std::vector<int32_t> ids;
    object->members->ForEach([&](uint32_t id, RValue*) { ids.push_back(int32_t(id)); });
    for (int32_t id : ids) {
        if (!object->members) break;
        RValue* member = object->members->Find(uint32_t(id));
        if (!member) continue;
        // [0] name, [1] value, [2] the callback's result
        struct CallValues {
            RValue v[3];
            ~CallValues()
            {
                for (RValue& value : v) RValue_FreeIfOwned(&value);
            }
        } call;
        RValue_InitStringCopy(&call.v[0], Variable_GetSlotName(object, id));
        RValue_CopyConstruct(&call.v[1], member);
        RValue_InitUndefined(&call.v[2]);
        Method_CallWithSelfOther(self, other, &call.v[2], function, 2, call.v);
    }
}

} // namespace

void F_WindowPostMessage(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void Variable_CloneValue(RValue* result, const RValue* source, int32_t depth)
{
    CloneState state;
    CloneStep(state, result, source, depth);
    state.sourceToClone.Release();
    FixupScriptrefs(state, result, depth);
}

void Variable_CloneAllMembers(DVObjectBase* destination, DVObjectBase* source, int32_t depth, RValue* (*newSlot)())
{
    CloneState state;
    state.objects.Insert(source, destination);
    if (source->members) {
        std::vector<int32_t> ids;
        source->members->ForEach([&](uint32_t id, RValue*) { ids.push_back(int32_t(id)); });
        for (int32_t id : ids) {
            RValue* member = source->members->Find(uint32_t(id));
            if (!member) continue;
            RValue* slot = newSlot();
            RValue_InitUndefined(slot);
            CloneStep(state, slot, member, depth);
            if (destination->kind == OBJECT_KIND_INSTANCE && id > 0 && id < g_BuiltinVariableGlobalBoundary) {
                destination->SetVariable(id, ARRAY_INDEX_NONE, slot);
                RValue_FreeIfOwned(slot);
                RValuePool_FreeSlot(slot);
                continue;
            }
            if (!destination->members) destination->FindOrAddOwnSlot(id); // makes the map
            if (RValue* old = destination->members->Delete(uint32_t(id))) {
                RValue_FreeIfOwned(old);
                RValuePool_FreeSlot(old);
            }
            destination->members->Insert(uint32_t(id), slot);
        }
    }
    state.sourceToClone.Release();
    RValue value;
    RValue_InitObject(&value, destination);
    FixupScriptrefs(state, &value, depth);
}

bool DVObjectBase::HasVariableById(int32_t slotId)
{
    if (slotId < 0) return false;
    if (kind == OBJECT_KIND_INSTANCE) {
        RValue value;
        RValue_InitUnset(&value);
        const bool found = GetVariable(slotId, ARRAY_INDEX_NONE, &value, false, false) && !IsUnset(&value);
        RValue_FreeIfOwned(&value);
        return found;
    }
    if (RValue* slot = FindSlotInChain(slotId)) return !IsUnset(slot);
    return false;
}

bool DVObjectBase::HasVariableByName(const char* name)
{
    const int32_t id = ResolveName(name);
    return id >= 0 && HasVariableById(id);
}

void Struct_AddFunctions()
{
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, false);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, false);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, false);
    Function_Add("variable_instance_exists", F_StructExists, 2, false);
    Function_Add("variable_instance_get", F_StructGet, 2, false);
    Function_Add("variable_instance_set", F_StructSet, 3, false);
    Function_Add("variable_instance_get_names", F_StructGetNames, 1, false);
    Function_Add("variable_instance_names_count", F_StructNamesCount, 1, false);
    Function_Add("variable_struct_exists", F_StructExists, 2, false);
    Function_Add("variable_struct_get", F_StructGet, 2, false);
    Function_Add("variable_struct_set", F_StructSet, 3, false);
    Function_Add("variable_struct_set_pre", F_VariableStructSetPre, 3, false);
    Function_Add("variable_struct_set_post", F_VariableStructSetPost, 3, false);
    Function_Add("variable_struct_get_names", F_StructGetNames, 1, false);
    Function_Add("variable_struct_names_count", F_StructNamesCount, 1, false);
    Function_Add("variable_struct_remove", F_StructRemove, 2, false);
    Function_Add("variable_clone", F_VariableClone, -1, false);
    Function_Add("variable_get_hash", F_VariableGetHash, 1, false);
    Function_Add("struct_exists", F_StructExists, 2, false);
    Function_Add("struct_exists_from_hash", F_StructExistsFromHash, 2, false);
    Function_Add("struct_get", F_StructGet, 2, false);
    Function_Add("struct_get_from_hash", F_StructGetFromHash, 2, false);
    Function_Add("struct_set", F_StructSet, 3, false);
    Function_Add("struct_set_from_hash", F_StructSetFromHash, 3, false);
    Function_Add("struct_get_names", F_StructGetNames, 1, false);
    Function_Add("struct_names_count", F_StructNamesCount, 1, false);
    Function_Add("struct_remove", F_StructRemove, 2, false);
    Function_Add("struct_remove_from_hash", F_StructRemoveFromHash, 2, false);
    Function_Add("struct_foreach", F_StructForeach, 2, false);
}

namespace {
// The name argument of the direct entries; released also when the call raises.
struct NameArgument {
    RValue value;
    explicit NameArgument(const char* name) { RValue_InitStringCopy(&value, name != nullptr ? name : ""); }
    ~NameArgument() { RValue_Free(&value); }
    NameArgument(const NameArgument&) = delete;
    NameArgument& operator=(const NameArgument&) = delete;
};
} // namespace

void Struct_Set(CInstance* self, CInstance* other, const RValue* target, const char* name, const RValue* value)
{
    NameArgument nameArgument(name);
    RValue args[3] = {*target, nameArgument.value, *value};
    RValue unused;
    RValue_InitUndefined(&unused);
    F_StructSet(unused, self, other, 3, args);
}

void Struct_Remove(CInstance* self, CInstance* other, const RValue* target, const char* name)
{
    NameArgument nameArgument(name);
    RValue args[2] = {*target, nameArgument.value};
    RValue unused;
    RValue_InitUndefined(&unused);
    F_StructRemove(unused, self, other, 2, args);
}

void MemoryDump_AddEntry(DVObjectBase* object, const char* name, int64_t count)
{
    if (object) object->AddInt64ByName(name, count);
}

std::tm Date_NowBrokenDown()
{
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    if (DateTimezone == DATE_TIMEZONE_UTC)
        gmtime_r(&now, &fields);
    else
        localtime_r(&now, &fields);
    return fields;
}
