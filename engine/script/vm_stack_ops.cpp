// Stack and variable instructions: push, pop, dup, popz, the locals, global,
// builtin and immediate pushes, and the specialised local store and
// integer-to-value conversion.
#include <cstdio>
#include <cstring>

#include "script/game_data.h"
#include "script/array.h"
#include "script/builtin_variables.h"
#include "script/code.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/instance_services.h"
#include "script/object.h"
#include "script/string.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "script/vm_handlers.h"
#include "script/vm_stack.h"

namespace {

// A decoded variable reference.
struct VarTarget {
    int32_t slot = -1;
    int32_t instance = 0;
    int32_t index = ARRAY_INDEX_NONE;
    uint32_t ref = 0;
    bool hasRef = false;
};

bool PopI32(VMExec* vm, uint8_t*& sp, int32_t* out)
{
    if (!VM_StackHas(vm, sp, 4)) return false;
    *out = VM_ReadI32(sp);
    sp += 4;
    return true;
}

// Pops the index (when the reference asks for one) and then the instance.
bool DecodeRef(uint32_t word, const uint8_t* operand, VMExec* vm, uint8_t*& sp, bool popIndexWhenBoth, VarTarget* t)
{
    t->instance = Instr::Value16(word);
    if (!Instr::HasOperand(word)) return true;
    t->hasRef = true;
    t->ref = uint32_t(VM_ReadI32(operand));
    t->slot = VarRef::SlotId(t->ref);
    const bool noIndex = (t->ref & VarRef::NO_INDEX) != 0;
    const bool both = noIndex && (t->ref & VarRef::OPTION) != 0;
    if ((!noIndex || (popIndexWhenBoth && both)) && !PopI32(vm, sp, &t->index)) return false;
    if (!(t->ref & VarRef::INSTANCE_IN_WORD) && !PopI32(vm, sp, &t->instance)) return false;
    if (t->ref & VarRef::INSTANCE_PLUS_ID) t->instance += 100000;
    return true;
}

const char* SlotName(int32_t slot)
{
    const char* name = slot < 0 ? nullptr : Variable_GetSlotName(nullptr, slot);
    return name ? name : "<unknown>";
}

bool UsableLocals(VMExec* vm) { return VM_UsableLocals(vm); }

int32_t ArgumentSlot() { return VM_ArgumentSlot(); }

DVObjectBase* StackStaticObject(VMExec* vm)
{
    if (!vm->code) return nullptr;
    if (!vm->code->staticObject) vm->code->staticObject = Prototype_Create();
    return vm->code->staticObject;
}

void ReadLocal(VMExec* vm, int32_t slot, int32_t index, RValue* out, bool create, bool grow)
{
    RValue* value = vm->locals->GetOrCreateOwnSlot(slot);
    if (create && value->Kind() != VALUE_ARRAY) {
        RValue_FreeIfOwned(value);
        value->arr = Array_New();
        value->flags = 0;
        value->kind = VALUE_ARRAY;
        GC_WriteBarrier(vm->locals, nullptr);
    }
    Variable_ReadElement(out, value, vm->locals, index, create, grow);
}

void ReadArgument(VMExec* vm, int32_t n, int32_t index, RValue* out, bool whole)
{
    if (n < 0 || n >= g_VMArgumentCount) {
        RValue_InitUndefined(out);
        return;
    }
    RValue* arg = &g_VMArguments[n];
    if (whole) {
        RValue_CopyConstruct(out, arg);
        return;
    }
    RValue copy;
    RValue_CopyConstruct(&copy, arg);
    Variable_ReadElement(out, &copy, nullptr, index, false, false);
    RValue_FreeIfOwned(&copy);
}

// Reads by instance code; false when the read failed.
bool ReadVariable(VMExec* vm, const VarTarget& t, RValue* out, bool create, bool grow)
{
    switch (t.instance) {
    case INSTANCE_SELF:
    case INSTANCE_OTHER: {
        DVObjectBase* o = t.instance == INSTANCE_SELF ? vm->self : vm->other;
        return o && o->GetVariable(t.slot, t.index, out, create, grow);
    }
    case INSTANCE_NOONE: g_VariableNotFound = true; return false;
    case INSTANCE_GLOBAL: return Variable_GetGlobal(t.slot, t.index, out, create, grow);
    case INSTANCE_BUILTIN:
        if (Variable_IsDeclaredGlobal(t.slot)) return Variable_GetGlobal(t.slot, t.index, out, create, grow);
        if (t.slot >= g_BuiltinVariableGlobalBoundary && t.slot <= SLOT_ID_BUILTIN_LIMIT)
            return Variable_BuiltIn_Get(AsSelf(vm->self), t.slot, t.index, out);
        return vm->self && vm->self->GetVariable(t.slot, t.index, out, create, grow);
    case INSTANCE_LOCAL:
        if (!UsableLocals(vm) || t.slot < 0) return false;
        ReadLocal(vm, t.slot, t.index, out, create, grow);
        return true;
    case INSTANCE_LOCAL_OR_SELF:
        if (t.slot >= SLOT_ID_FIRST_NAME && vm->locals) {
            if (RValue* own = vm->locals->FindOwnSlot(t.slot); own && own->Kind() != VALUE_UNSET) {
                Variable_ReadElement(out, own, vm->locals, t.index, create, grow);
                return true;
            }
        }
        return vm->self && vm->self->GetVariable(t.slot, t.index, out, create, grow);
    case INSTANCE_OUTER_ARGUMENT: {
        const int32_t level = (t.slot >> 8) & 0xFF;
        if (level != 0) return false;
        ReadArgument(vm, t.slot & 0xFF, t.index, out, true);
        return true;
    }
    case INSTANCE_RESERVED: return true;
    case INSTANCE_ARGUMENT: {
        const int32_t a = ArgumentSlot();
        if (t.slot < a) return false;
        if (t.slot == a)
            ReadArgument(vm, t.index, ARRAY_INDEX_NONE, out, true);
        else
            ReadArgument(vm, t.slot - a - 1, t.index, out, false);
        return true;
    }
    case INSTANCE_STATIC: {
        DVObjectBase* s = StackStaticObject(vm);
        return s && s->GetVariable(t.slot, t.index, out, create, grow);
    }
    default: return Variable_GetFromId(t.instance, t.slot, t.index, out, create, grow);
    }
}

// The first live instance an id or object index names, or null.
DVObjectBase* FirstLiveInstance(int32_t n) { return AsObject(g_InstanceServices.firstReachable(n)); }

// The object a container value names for a member access, or null after an error.
DVObjectBase* ContainerObject(VMExec* vm, const RValue* c, const VarTarget& t, bool* done, RValue* out)
{
    *done = false;
    switch (c->Kind()) {
    case VALUE_OBJECT:
    case VALUE_PTR:
        if (!c->ptr) *done = true;
        return c->obj;
    case VALUE_STRING:
        Code_RaiseError("Unable to use string \"%s\" as struct", RValue_StringText(c));
        *done = true;
        return nullptr;
    case VALUE_UNDEFINED:
        *done = true;
        if (g_VMBadRefsIgnore) {
            if (out) RValue_InitUndefined(out);
            return nullptr;
        }
        Code_RaiseError("Variable %s.%s(%d, %d) cannot be resolved.", "<undefined>", SlotName(t.slot), t.slot, t.index);
        return nullptr;
    case VALUE_UNSET: {
        *done = true;
        if (g_VMBadRefsIgnore) {
            if (out) RValue_InitUndefined(out);
            return nullptr;
        }
        char message[1024];
        std::snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", "<unset>",
                      SlotName(t.slot), t.slot, t.index);
        Code_ThrowReferenceError(message);
        return nullptr;
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        if (t.instance == INSTANCE_STACKTOP) {
            const int32_t n = RValue_ToInt32(c);
            DVObjectBase* o = FirstLiveInstance(n);
            if (!o) {
                Code_RaiseError("Unable to find instance for object index %d", n);
                *done = true;
            }
            return o;
        }
        [[fallthrough]];
    default: {
        const int32_t n = RValue_ToInt32(c);
        DVObjectBase* o = AsObject(Instance_FindByIdOrObject(n));
        if (!o) {
            Code_RaiseError("Unable to get object for index %d\n", n);
            *done = true;
        }
        (void)vm;
        return o;
    }
    }
}

bool StoreValue(VMExec* vm, const VarTarget& t, RValue* value, uint8_t*& sp, bool deleteForm, bool* pushedBool,
                bool* result);

} // namespace

// ---- push ------------------------------------------------------------------------------

VM_HANDLER(DoPushImmediate)
{
    (void)operand;
    (void)vm;
    return VM_PushI32(sp, Instr::Value16(word));
}

namespace {

uint8_t* PushString(uint8_t* sp, const char* text, bool present)
{
    RValueString* holder = nullptr;
    if (present) {
        RValue v;
        RValue_InitStringCopy(&v, text);
        holder = v.str;
    }
    sp -= 8;
    std::memcpy(sp, &holder, 8);
    return sp;
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm)
{
    VarTarget t;
    g_VariableNotFound = false;
    g_ArrayIndexError.raised = false;
    if (!DecodeRef(word, operand, vm, sp, true, &t)) return sp;
    const bool create = (t.ref & VarRef::OPTION) != 0;
    const bool grow = create && (t.ref & VarRef::NO_INDEX) != 0;
    RValue* out;
    bool ok;
    if (t.instance == INSTANCE_STACKTOP || t.instance == INSTANCE_CONTAINER) {
        const bool keyed = t.instance == INSTANCE_CONTAINER;
        if (!VM_StackHas(vm, sp, keyed ? 32 : 16)) return sp;
        RValue container = *VM_Top(sp);
        RValue key;
        if (keyed) key = *reinterpret_cast<RValue*>(sp + 16);
        sp += keyed ? 16 : 0;
        out = VM_Top(sp);
        RValue_InitUnset(out);
        ok = true;
        if (keyed && container.Kind() == VALUE_ARRAY) {
            const int32_t i = RValue_ToInt32(&key);
            RValueArray* a = container.arr;
            if (a && i >= 0 && i < a->length)
                RValue_CopyConstruct(out, a->ElementAt(i));
            else
                RValue_InitUndefined(out);
        } else {
            bool done;
            DVObjectBase* o = ContainerObject(vm, &container, t, &done, out);
            if (o) {
                if (keyed) {
                    TextBuffer name;
                    TextBuffer_AppendValue(&name, &key);
                    if (RValue* member = DVObjectBase_FindMemberByName(o, name.data ? name.data : ""))
                        RValue_CopyConstruct(out, member);
                    TextBuffer_Free(&name);
                } else {
                    ok = o->GetVariable(t.slot, t.index, out, create, grow);
                }
            }
            if (keyed && out->Kind() == VALUE_UNSET) RValue_InitUndefined(out);
        }
        RValue_FreeIfOwned(&container);
        if (keyed) RValue_FreeIfOwned(&key);
        if (out->Kind() == VALUE_UNSET && !ok) ok = false;
    } else {
        sp -= 16;
        out = VM_Top(sp);
        RValue_InitUnset(out);
        ok = ReadVariable(vm, t, out, create, grow);
    }
    if (ok && out->Kind() == VALUE_UNSET) {
        const char* owner = Variable_DescribeOwner(AsSelf(vm->self), AsSelf(vm->other), t.instance, t.slot);
        VM_Error(vm, "Variable %s.%s(%d, %d) not set before reading it.", owner ? owner : "<unknown_object>",
                 SlotName(t.slot), t.slot, t.index);
        RValue_InitUndefined(out);
        return sp;
    }
    if (!ok) {
        if (g_ArrayIndexError.raised)
            VM_Error(vm, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, t.instance, SlotName(t.slot), t.slot, t.index);
        else if (g_VariableNotFound) {
            const char* name = t.instance >= 0 ? g_InstanceServices.objectName(t.instance) : nullptr;
            VM_Error(vm, "Unable to find any instance for object index '%d' name '%s'", t.instance,
                     name ? name : "<undefined>");
        } else {
            CInstance* self = AsInstance(vm->self);
            const int32_t shown = t.instance == INSTANCE_SELF && self && g_InstanceServices.objectIndexOf(self) >= 0
                                      ? g_InstanceServices.objectIndexOf(self)
                                      : t.instance;
            VM_Error(vm, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, SlotName(t.slot), t.slot,
                     t.index);
        }
        if (out->Kind() == VALUE_UNSET) RValue_InitUndefined(out);
    }
    return sp;
}

// Pushes an empty write context and puts the stack back to the depth it had
// however the scope ends, a script error raised inside included.
class PushContext {
public:
    PushContext() : depth_(GC_GetWriteContextDepth()) { GC_PushWriteContext(nullptr); }
    ~PushContext() { GC_RestoreWriteContextDepth(depth_); }
    PushContext(const PushContext&) = delete;
    PushContext& operator=(const PushContext&) = delete;

private:
    int32_t depth_;
};

} // namespace

VM_HANDLER(DoPush)
{
    // Numbers allocate nothing, so only strings and variables need the write context.
    if (uint8_t* done = VM_TryPushConstant(word, sp, operand)) return done;
    switch (Instr::Type1(word)) {
    case BT_VARIABLE:
        if (uint8_t* done = VM_TryPushVariable(word, sp, operand, vm)) return done;
        break;
    case BT_STRING:
    case BT_DEBUG_STRING: break;
    default: return sp;
    }
    PushContext context;
    switch (Instr::Type1(word)) {
    case BT_STRING: {
        const int32_t i = VM_ReadI32(operand);
        if (i < 0 || size_t(i) >= g_GameData.strings.size()) {
            VM_Error(vm, "String index %d outside the string table (%d)", i, int32_t(g_GameData.strings.size()));
            break;
        }
        sp = PushString(sp, g_GameData.strings[size_t(i)], true);
        break;
    }
    case BT_DEBUG_STRING: {
        const int32_t i = VM_ReadI32(operand);
        if (i < 0 || i >= g_VMDebugStringCount) {
            VM_Error(vm, "String index %d outside the string table (%d)", i, g_VMDebugStringCount);
            break;
        }
        const char* text = g_VMDebugStrings[i];
        sp = PushString(sp, text, text != nullptr);
        break;
    }
    default: sp = PushVariable(word, sp, operand, vm); break;
    }
    return sp;
}

VM_HANDLER(DoPushLocal)
{
    if (uint8_t* done = VM_TryPushLocal(sp, operand, vm)) return done;
    const int32_t slot = VarRef::SlotId(uint32_t(VM_ReadI32(operand)));
    (void)word;
    sp -= 16;
    RValue* out = VM_Top(sp);
    RValue* own = vm->locals ? VM_OwnSlot(vm->locals, slot) : nullptr;
    if (!own || own->Kind() == VALUE_UNSET) {
        RValue_InitUndefined(out);
        VM_Error(vm, "local variable %s(%d) not set before reading it.", SlotName(slot), slot);
        return sp;
    }
    RValue_CopyConstruct(out, own);
    return sp;
}

VM_HANDLER(DoPushGlobal)
{
    if (uint8_t* done = VM_TryPushGlobal(sp, operand)) return done;
    const int32_t slot = VarRef::SlotId(uint32_t(VM_ReadI32(operand)));
    (void)word;
    sp -= 16;
    RValue* out = VM_Top(sp);
    RValue* own = g_GlobalObject ? g_GlobalObject->FindOwnSlot(slot) : nullptr;
    if (!own || own->Kind() == VALUE_UNSET) {
        RValue_InitUndefined(out);
        VM_Error(vm, "global variable name '%s' index (%d) not set before reading it.", SlotName(slot), slot);
        return sp;
    }
    RValue_CopyConstruct(out, own);
    return sp;
}

VM_HANDLER(DoPushBuiltin)
{
    const int32_t slot = VarRef::SlotId(uint32_t(VM_ReadI32(operand)));
    (void)word;
    sp -= 16;
    RValue* out = VM_Top(sp);
    RValue_InitReal(out, 0.0);
    if (slot >= g_BuiltinVariableCount) {
        VM_Error(vm, "DoPushBuiltin :: variable index is out of range %d max is %d", slot, g_BuiltinVariableCount);
        return sp;
    }
    if (BuiltinVariableGetter get = g_BuiltinVariables[slot].getter) get(AsInstance(vm->self), ARRAY_INDEX_NONE, out);
    return sp;
}

// ---- pop ---------------------------------------------------------------------------------

namespace {

// Builds the value to store from type 2; false for a form that has none.
bool TakeValue(VMExec* vm, uint32_t type1, uint32_t type2, uint8_t* at, RValue* v, bool* deleteForm)
{
    *deleteForm = false;
    switch (type2) {
    case BT_DOUBLE: {
        double d;
        std::memcpy(&d, at, 8);
        RValue_InitReal(v, d);
        return true;
    }
    case BT_INT: RValue_InitReal(v, double(VM_ReadI32(at))); return true;
    case BT_LONG: {
        int64_t l;
        std::memcpy(&l, at, 8);
        if (type1 == BT_VARIABLE)
            RValue_InitInt64(v, l);
        else
            RValue_InitReal(v, double(l));
        return true;
    }
    case BT_BOOL: RValue_InitBool(v, VM_ReadI32(at) != 0); return true;
    case BT_VARIABLE: std::memcpy(static_cast<void*>(v), at, 16); return true;
    case BT_STRING: {
        RValueString* holder;
        std::memcpy(&holder, at, 8);
        v->str = holder;
        v->flags = 0;
        v->kind = VALUE_STRING;
        return true;
    }
    case BT_DELETE:
        if (type1 != BT_VARIABLE) break;
        *deleteForm = true;
        RValue_InitUnset(v);
        return true;
    case BT_UNSET:
        if (type1 != BT_VARIABLE) break;
        RValue_InitUnset(v);
        return true;
    default: break;
    }
    VM_Error(vm, "Pop :: Execution Engine");
    return false;
}

int32_t ValueBytes(uint32_t type2)
{
    switch (type2) {
    case BT_DOUBLE:
    case BT_LONG:
    case BT_STRING: return 8;
    case BT_INT:
    case BT_BOOL: return 4;
    case BT_VARIABLE: return 16;
    default: return 0;
    }
}

bool WriteLocal(VMExec* vm, int32_t slot, int32_t index, const RValue* value)
{
    if (!UsableLocals(vm) || slot < 0) return true;
    GCWriteContextScope context(vm->locals);
    RValue* target = vm->locals->GetOrCreateOwnSlot(slot);
    Variable_WriteElement(target, value, vm->locals, index);
    return !g_ArrayIndexError.raised;
}

bool WriteArgument(int32_t n, int32_t index, const RValue* value, bool whole)
{
    if (n < 0 || n >= g_VMArgumentCount) return false;
    RValue* arg = &g_VMArguments[n];
    if (whole) {
        RValue_Assign(arg, value);
        return true;
    }
    Variable_WriteElement(arg, value, nullptr, index);
    return !g_ArrayIndexError.raised;
}

bool StoreValue(VMExec* vm, const VarTarget& t, RValue* value, uint8_t*& sp, bool deleteForm, bool* pushedBool,
                bool* boolResult)
{
    *pushedBool = false;
    switch (t.instance) {
    case INSTANCE_SELF:
    case INSTANCE_OTHER: {
        DVObjectBase* o = t.instance == INSTANCE_SELF ? vm->self : vm->other;
        return o && o->SetVariable(t.slot, t.index, value);
    }
    case INSTANCE_GLOBAL: return Variable_SetGlobal(t.slot, t.index, value);
    case INSTANCE_BUILTIN:
        if (Variable_IsDeclaredGlobal(t.slot)) return Variable_SetGlobal(t.slot, t.index, value);
        if (t.slot >= g_BuiltinVariableGlobalBoundary && t.slot <= SLOT_ID_BUILTIN_LIMIT) {
            if (t.slot < g_BuiltinVariableCount && g_BuiltinVariables[t.slot].writable &&
                g_BuiltinVariables[t.slot].setter)
                return g_BuiltinVariables[t.slot].setter(AsSelf(vm->self), t.index, value);
            Code_RaiseError("unable to set built in variable %s\n", SlotName(t.slot));
            return false;
        }
        return vm->self && vm->self->SetVariable(t.slot, t.index, value);
    case INSTANCE_LOCAL:
        if (deleteForm) {
            RValue* own = UsableLocals(vm) ? vm->locals->FindOwnSlot(t.slot) : nullptr;
            *pushedBool = true;
            *boolResult = own && own->Kind() == VALUE_UNDEFINED;
            return true;
        }
        return WriteLocal(vm, t.slot, t.index, value);
    case INSTANCE_LOCAL_OR_SELF:
        if (Variable_IsDeclaredGlobal(t.slot)) return Variable_SetGlobal(t.slot, t.index, value);
        return vm->self && vm->self->SetVariable(t.slot, t.index, value);
    case INSTANCE_OUTER_ARGUMENT: {
        if (deleteForm) {
            *pushedBool = true;
            *boolResult = false;
            return true;
        }
        const int32_t level = (t.slot >> 8) & 0xFF;
        if (level != 0) {
            VM_Error(vm, "Unable to find any instance for argument scope '%d / %d'", t.slot & 0xFF, level);
            return true;
        }
        return WriteArgument(t.slot & 0xFF, ARRAY_INDEX_NONE, value, true);
    }
    case INSTANCE_ARGUMENT: {
        const int32_t a = ArgumentSlot();
        if (t.slot == a) return WriteArgument(t.index, ARRAY_INDEX_NONE, value, true);
        if (t.slot > a) return WriteArgument(t.slot - a - 1, t.index, value, false);
        return false;
    }
    case INSTANCE_STATIC: {
        DVObjectBase* s = StackStaticObject(vm);
        if (!s) return false;
        if (RValue* own = s->FindOwnSlot(t.slot)) {
            GCWriteContextScope context(s);
            Variable_WriteElement(own, value, s, t.index);
            return !g_ArrayIndexError.raised;
        }
        return s->SetVariable(t.slot, t.index, value);
    }
    case INSTANCE_STACKTOP: {
        if (!VM_StackHas(vm, sp, 16)) return true;
        RValue container = *VM_Top(sp);
        sp += 16;
        bool ok = true;
        switch (container.Kind()) {
        case VALUE_OBJECT:
        case VALUE_PTR: ok = !container.obj || container.obj->SetVariable(t.slot, t.index, value); break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: ok = Variable_TrySetOnInstances(RValue_ToInt32(&container), t.slot, t.index, value); break;
        default:
            if (!g_VMBadRefsIgnore)
                Code_RaiseError("Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>", SlotName(t.slot),
                                t.slot, t.index);
            break;
        }
        RValue_FreeIfOwned(&container);
        return ok;
    }
    case INSTANCE_CONTAINER: {
        if (!VM_StackHas(vm, sp, 32)) return true;
        RValue container = *VM_Top(sp);
        RValue key = *reinterpret_cast<RValue*>(sp + 16);
        sp += 32;
        bool ok = true;
        if (deleteForm && container.Kind() == VALUE_UNSET) {
            RValue_FreeIfOwned(&key);
            Code_ThrowReferenceError("Cannot find variable to delete");
            return true;
        }
        if (container.Kind() == VALUE_ARRAY && !deleteForm) {
            RValue slotValue;
            RValue_CopyConstruct(&slotValue, &container);
            Variable_WriteElement(&slotValue, value, nullptr, RValue_ToInt32(&key));
            RValue_FreeIfOwned(&slotValue);
            ok = !g_ArrayIndexError.raised;
        } else if (container.Kind() == VALUE_OBJECT && container.obj) {
            TextBuffer name;
            TextBuffer_AppendValue(&name, &key);
            const char* text = name.data ? name.data : "";
            if (deleteForm) {
                bool deleted = false;
                if (container.obj->deletePropertyHook)
                    container.obj->deletePropertyHook(container.obj, &deleted, text, false);
                *pushedBool = true;
                *boolResult = deleted;
            } else if (RValue* member = DVObjectBase_FindMemberByName(container.obj, text);
                       member && member->Kind() == VALUE_OBJECT && member->obj &&
                       member->obj->kind == OBJECT_KIND_ACCESSOR_PAIR) {
                Property_SetValue(member, value, container.obj, ARRAY_INDEX_NONE);
            } else {
                GCWriteContextScope context(container.obj);
                RValue* slot = DVObjectBase_GetOrCreateMemberByName(container.obj, text);
                RValue_Assign(slot, value);
            }
            TextBuffer_Free(&name);
        } else if (!g_VMBadRefsIgnore) {
            TextBuffer name;
            TextBuffer_AppendValue(&name, &key);
            Code_RaiseError("Variable %s[%s](%d, %d) cannot be resolved.", "<unknown_object>",
                            name.data ? name.data : "", t.slot, t.index);
            TextBuffer_Free(&name);
        }
        RValue_FreeIfOwned(&container);
        RValue_FreeIfOwned(&key);
        return ok;
    }
    case INSTANCE_ALL:
    case INSTANCE_NOONE:
    case INSTANCE_UNUSED_11:
    case INSTANCE_UNUSED_12:
    case INSTANCE_RESERVED:
        VM_Error(vm, "Pop :: Execution Error - Variable references invalid object (%d).%s", t.instance,
                 SlotName(t.slot));
        return true;
    default:
        if (t.instance >= 0) return Variable_TrySetOnInstances(t.instance, t.slot, t.index, value);
        VM_Error(vm, "Pop :: Execution Error - Variable references invalid object (%d).%s", t.instance,
                 SlotName(t.slot));
        return true;
    }
}

uint8_t* PopSwap(uint32_t word, uint8_t* sp, VMExec* vm)
{
    const int32_t s = ValueBytes(Instr::Type2(word));
    const int32_t d = int8_t(word & 0xFF) * 4;
    const int32_t e = int8_t((word >> 8) & 0xFF) * 4;
    if (s > 0 && d == s) {
        if (!VM_StackHas(vm, sp, 2 * s)) return sp;
        uint8_t tmp[16];
        std::memcpy(tmp, sp, size_t(s));
        std::memmove(sp, sp + s, size_t(s));
        std::memcpy(sp + s, tmp, size_t(s));
    }
    if (e > 0 && !VM_StackHas(vm, sp, e)) return sp;
    return sp + e;
}

} // namespace

VM_HANDLER(DoPop)
{
    const uint32_t type1 = Instr::Type1(word);
    if (type1 == BT_IMMEDIATE) return PopSwap(word, sp, vm);
    if (type1 != BT_INT && type1 != BT_VARIABLE) {
        VM_Error(vm, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    const uint32_t type2 = Instr::Type2(word);
    if (uint8_t* done = VM_TryPopMember(word, sp, operand, vm)) return done;
    const int32_t bytes = ValueBytes(type2);
    RValue value;
    bool deleteForm;
    VarTarget t;
    g_ArrayIndexError.raised = false;
    // The stacktop and container forms keep their operands next to the reference.
    auto containerBytes = [&] {
        return t.instance == INSTANCE_STACKTOP ? 16 : t.instance == INSTANCE_CONTAINER ? 32 : 0;
    };
    uint8_t* cursor;
    uint8_t* end;
    if (type1 == BT_INT) {
        if (!VM_StackHas(vm, sp, bytes) || !TakeValue(vm, type1, type2, sp, &value, &deleteForm)) return sp;
        sp += bytes;
        if (!DecodeRef(word, operand, vm, sp, false, &t)) {
            RValue_FreeIfOwned(&value);
            return sp;
        }
        if (!VM_StackHas(vm, sp, containerBytes())) {
            RValue_FreeIfOwned(&value);
            return sp;
        }
        cursor = sp;
        end = sp + containerBytes();
    } else {
        if (!DecodeRef(word, operand, vm, sp, false, &t)) return sp;
        const int32_t c = containerBytes();
        if (!VM_StackHas(vm, sp, c + bytes) || !TakeValue(vm, type1, type2, sp + c, &value, &deleteForm)) return sp;
        cursor = sp;
        end = sp + c + bytes;
    }
    if (t.hasRef && (t.ref & VarRef::OPTION)) value.flags &= ~2u;
    bool pushedBool = false;
    bool boolResult = false;
    const bool ok = StoreValue(vm, t, &value, cursor, deleteForm, &pushedBool, &boolResult);
    if (!ok) {
        if (g_ArrayIndexError.raised)
            VM_Error(vm, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, t.instance, SlotName(t.slot), t.slot, t.index);
        else
            VM_Error(vm, "Pop :: Execution Error - Variable set failed %s - read only variable?", SlotName(t.slot));
    }
    RValue_FreeIfOwned(&value);
    sp = end;
    if (pushedBool) {
        sp -= 16;
        RValue_InitBool(VM_Top(sp), boolResult);
    }
    return sp;
}

VM_HANDLER(DoPopLocal)
{
    const uint32_t ref = uint32_t(VM_ReadI32(operand));
    uint8_t* p = sp;
    if (!(ref & VarRef::NO_INDEX)) p += 4;
    if (!(ref & VarRef::INSTANCE_IN_WORD)) p += 4;
    (void)word;
    if (!VM_StackHas(vm, p, 16)) return sp;
    if (uint8_t* done = VM_TryPopLocal(sp, operand, vm)) return done;
    RValue* value = reinterpret_cast<RValue*>(p);
    g_ArrayIndexError.raised = false;
    int32_t index = ARRAY_INDEX_NONE;
    if (!(ref & VarRef::NO_INDEX)) index = VM_ReadI32(sp);
    if (!WriteLocal(vm, VarRef::SlotId(ref), index, value))
        VM_Error(vm, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 g_ArrayIndexError.index, g_ArrayIndexError.length, INSTANCE_LOCAL, SlotName(VarRef::SlotId(ref)),
                 VarRef::SlotId(ref), index);
    RValue_FreeIfOwned(value);
    return p + 16;
}

VM_HANDLER(DoConvIntToValue)
{
    (void)word;
    (void)operand;
    if (!VM_StackHas(vm, sp, 4)) return sp;
    return VM_TryConvIntToValue(sp, vm);
}

// ---- dup and popz ---------------------------------------------------------------------------

VM_HANDLER(DoDup)
{
    (void)operand;
    const uint32_t type = Instr::Types(word);
    if (word & 0x8000u) {
        const int32_t a = int32_t(word & 0x7FF);
        const int32_t b = int32_t((word >> 11) & 0xF);
        int32_t unit;
        switch (type) {
        case BT_INT: unit = 4; break;
        case BT_VARIABLE:
        case BT_IMMEDIATE: unit = 16; break;
        case BT_DOUBLE:
        case BT_FLOAT:
        case BT_LONG:
        case BT_BOOL:
        case BT_STRING:
            Code_RaiseError("Argument type %d currently unhandled by DoDup swap mode", int32_t(type));
            return sp;
        default: return sp;
        }
        const int32_t top = (type == BT_IMMEDIATE ? b : a) * unit;
        const int32_t rest = (type == BT_IMMEDIATE ? a : b) * unit;
        if (!VM_StackHas(vm, sp, top + rest) || top == 0 || rest == 0) return sp;
        // Rotate: the first `top` bytes move below the next `rest` bytes.
        uint8_t small[256];
        uint8_t* tmp = top <= int32_t(sizeof small) ? small : static_cast<uint8_t*>(::operator new(size_t(top)));
        std::memcpy(tmp, sp, size_t(top));
        std::memmove(sp, sp + top, size_t(rest));
        std::memcpy(sp + rest, tmp, size_t(top));
        if (tmp != small) ::operator delete(tmp);
        return sp;
    }
    const int32_t n = int32_t(word & 0x7FFF) + 1;
    int32_t size;
    switch (type) {
    case BT_DOUBLE:
    case BT_LONG:
    case BT_STRING: size = 8; break;
    case BT_FLOAT:
    case BT_INT:
    case BT_BOOL: size = 4; break;
    case BT_VARIABLE: size = 16; break;
    default: return sp;
    }
    const int32_t bytes = n * size;
    if (!VM_StackHas(vm, sp, bytes)) return sp;
    sp = VM_StackReserve(sp, vm, bytes);
    if (sp - vm->stackBase < bytes) return sp;
    uint8_t* dst = sp - bytes;
    std::memcpy(dst, sp, size_t(bytes));
    if (type == BT_VARIABLE) {
        auto* values = reinterpret_cast<RValue*>(dst);
        for (int32_t i = 0; i < n; ++i) RValue_AddRefPayload(&values[i], reinterpret_cast<RValue*>(sp) + i);
    } else if (type == BT_STRING) {
        for (int32_t i = 0; i < n; ++i) {
            RValueString* src;
            std::memcpy(&src, sp + 8 * i, 8);
            RValue copy;
            RValue_InitStringCopy(&copy, src ? src->text : nullptr);
            std::memcpy(dst + 8 * i, &copy.str, 8);
        }
    }
    return dst;
}

VM_HANDLER(DoPopNull)
{
    (void)operand;
    if (word >= Instr::EXTENDED_FIRST) {
        VMHandler extended = g_VMExtendedHandler;
        if (extended) return extended(word, sp, operand, vm);
        VM_Error(vm, "Unsupported instruction 0x%08x", word);
        return sp;
    }
    switch (Instr::Type1(word)) {
    case BT_VARIABLE: {
        if (!VM_StackHas(vm, sp, 16)) return sp;
        RValue* v = VM_Top(sp);
        if (v->Kind() == VALUE_UNSET) {
            sp += 16;
            Code_ThrowReferenceError("DoPopNull : Could not find variable");
            return sp;
        }
        RValue_FreeIfOwned(v);
        return sp + 16;
    }
    case BT_STRING: {
        if (!VM_StackHas(vm, sp, 8)) return sp;
        RValueString* s;
        std::memcpy(&s, sp, 8);
        String_ReleaseRef(s);
        return sp + 8;
    }
    case BT_DOUBLE:
    case BT_LONG: return VM_StackHas(vm, sp, 8) ? sp + 8 : sp;
    case BT_FLOAT:
    case BT_INT:
    case BT_BOOL: return VM_StackHas(vm, sp, 4) ? sp + 4 : sp;
    default: return sp;
    }
}
