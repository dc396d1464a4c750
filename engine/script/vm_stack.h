// Value-stack helpers for instruction handlers. The top value lies at sp;
// popping moves sp up, pushing moves it down. The current function's values
// lie between sp and its frame.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/rollback_state.h"
#include "script/array.h"
#include "script/builtin_variables.h"
#include "script/hashmap.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

// Raises "Stack underflow" (and answers false) unless bytes can be popped.
bool VM_StackUnderflow(VMExec* vm);
inline bool VM_StackHas(VMExec* vm, const uint8_t* sp, int32_t bytes)
{
    return sp + bytes <= reinterpret_cast<const uint8_t*>(vm->frame) || VM_StackUnderflow(vm);
}
// Grows the stack so that bytes more can be pushed below sp; answers the moved sp.
inline uint8_t* VM_StackReserve(uint8_t* sp, VMExec* vm, int32_t bytes)
{
    while (sp - vm->stackBase < VM_STACK_MARGIN + bytes) {
        const int32_t size = vm->stackSize;
        sp = VM_GrowStack(sp, vm, VM_STACK_STEP + bytes);
        if (vm->stackSize == size) break;
    }
    return sp;
}

inline RValue* VM_Top(uint8_t* sp) { return reinterpret_cast<RValue*>(sp); }
inline int32_t VM_ReadI32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint8_t* VM_PushI32(uint8_t* sp, int32_t v)
{
    sp -= 4;
    std::memcpy(sp, &v, 4);
    return sp;
}

// An object's own member slot, or null. Most ids sit in their home bucket,
// which is probed here; the rest take the map's full lookup.
inline RValue* VM_OwnSlot(const DVObjectBase* object, int32_t slot)
{
    const CVarHashMap* map = object->members;
    if (!map || !map->buckets) return nullptr;
    const uint32_t hash = CVarHashMap::HashOf(uint32_t(slot));
    const CVarHashMap::Bucket& home = map->buckets[hash & uint32_t(map->mask)];
    if (home.hash == hash) return home.value;
    return map->Find(uint32_t(slot));
}

// Kinds whose copies need no reference counting, no collector barrier and no
// release: a store of one over another is a plain 16-byte copy.
inline bool VM_IsPlainKind(uint32_t kindWord)
{
    constexpr uint32_t plain = (1u << VALUE_REAL) | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL);
    return kindWord < 32 && ((plain >> kindWord) & 1u) != 0;
}

// ---- Fast forms ---------------------------------------------------------------------------
// Handlers try these first, and the fast run loop runs them without a handler
// call. Each answers the new stack pointer, or null when the general path
// must run (it then does all of the instruction). A variable holding a number
// is read and overwritten by a 16-byte copy: the general paths do the same
// after their lookups, with nothing to count, release, report or bar.

// push of a number constant (double, float, int, long, bool or the immediate form).
inline uint8_t* VM_TryPushConstant(uint32_t word, uint8_t* sp, const uint8_t* operand)
{
    switch (Instr::Type1(word)) {
    case BT_DOUBLE:
    case BT_LONG:
        sp -= 8;
        std::memcpy(sp, operand, 8);
        return sp;
    case BT_FLOAT:
    case BT_INT:
    case BT_BOOL:
        sp -= 4;
        std::memcpy(sp, operand, 4);
        return sp;
    case BT_IMMEDIATE: return VM_PushI32(sp, Instr::Value16(word));
    default: return nullptr;
    }
}

// The specialised conv.i.v: the int32 on top becomes a real value.
inline uint8_t* VM_TryConvIntToValue(uint8_t* sp, const VMExec* vm)
{
    if (sp + 4 > reinterpret_cast<const uint8_t*>(vm->frame)) return nullptr;
    const int32_t v = VM_ReadI32(sp);
    sp -= 12;
    RValue_InitReal(VM_Top(sp), double(v));
    return sp;
}

inline bool VM_UsableLocals(const VMExec* vm) { return vm->locals && vm->locals->sizeHint != 0; }
// The slot id of `argument`; argument N follows at N + 1.
inline int32_t VM_ArgumentSlot() { return g_BuiltinVariableGlobalBoundary + 1; }

// Pushes the 16 bytes of a value that needs no reference taken.
inline uint8_t* VM_PushCopy(uint8_t* sp, const RValue* v)
{
    sp -= 16;
    std::memcpy(sp, static_cast<const void*>(v), 16);
    return sp;
}

// An operand naming one whole variable of a fixed place: no index, no
// instance on the stack, no create or flag-clearing option.
inline bool VM_IsSimpleRef(uint32_t word, const uint8_t* operand, uint32_t* ref)
{
    if (!Instr::HasOperand(word)) return false;
    *ref = uint32_t(VM_ReadI32(operand));
    constexpr uint32_t need = VarRef::NO_INDEX | VarRef::INSTANCE_IN_WORD;
    return (*ref & (need | VarRef::OPTION | VarRef::INSTANCE_PLUS_ID)) == need;
}

// An own member of self, other or a struct, unless the slot is an
// instance's builtin variable.
inline RValue* VM_OwnMemberSlot(const DVObjectBase* o, int32_t slot)
{
    if (!o ||
        (o->kind == OBJECT_KIND_INSTANCE && slot <= SLOT_ID_BUILTIN_LIMIT && slot < g_BuiltinVariableGlobalBoundary))
        return nullptr;
    return VM_OwnSlot(o, slot);
}
// The same member when it holds a number.
inline RValue* VM_PlainMember(DVObjectBase* o, int32_t slot)
{
    RValue* own = VM_OwnMemberSlot(o, slot);
    return own && VM_IsPlainKind(own->kind) ? own : nullptr;
}

// push.l or push.g of an own member of the locals or the global object holding a number.
inline uint8_t* VM_TryPushOwnMember(const DVObjectBase* object, uint8_t* sp, const uint8_t* operand)
{
    if (!object) return nullptr;
    const RValue* own = VM_OwnSlot(object, VarRef::SlotId(uint32_t(VM_ReadI32(operand))));
    return own && VM_IsPlainKind(own->kind) ? VM_PushCopy(sp, own) : nullptr;
}
// push.l of a local holding a number, or a struct or instance: the copy of
// an object value takes the collector barrier only where it would do
// anything (a write context open, or off the main thread, where it warns).
inline uint8_t* VM_TryPushLocal(uint8_t* sp, const uint8_t* operand, VMExec* vm)
{
    const DVObjectBase* locals = vm->locals;
    if (!locals) return nullptr;
    const RValue* own = VM_OwnSlot(locals, VarRef::SlotId(uint32_t(VM_ReadI32(operand))));
    if (!own) return nullptr;
    if (VM_IsPlainKind(own->kind)) return VM_PushCopy(sp, own);
    if (own->kind != VALUE_OBJECT || !own->obj) return nullptr;
    if (!g_GCOn || (vm->mainThread && !GC_GetWriteContext())) return VM_PushCopy(sp, own);
    sp -= 16;
    RValue_CopyConstruct(VM_Top(sp), own);
    return sp;
}
inline uint8_t* VM_TryPushGlobal(uint8_t* sp, const uint8_t* operand)
{
    return VM_TryPushOwnMember(g_GlobalObject, sp, operand);
}

// The local, argument or member of self or other holding a number that a
// push.v names, or null.
[[gnu::always_inline]] inline const RValue* VM_PlainVariable(uint32_t word, const uint8_t* operand, VMExec* vm)
{
    uint32_t ref;
    if (!VM_IsSimpleRef(word, operand, &ref)) return nullptr;
    const int32_t slot = VarRef::SlotId(ref);
    const RValue* v = nullptr;
    switch (Instr::Value16(word)) {
    case INSTANCE_SELF: v = VM_PlainMember(vm->self, slot); break;
    case INSTANCE_OTHER: v = VM_PlainMember(vm->other, slot); break;
    case INSTANCE_LOCAL:
        if (VM_UsableLocals(vm)) v = VM_OwnSlot(vm->locals, slot);
        break;
    case INSTANCE_ARGUMENT: {
        const int32_t n = slot - VM_ArgumentSlot() - 1;
        if (n >= 0 && n < g_VMArgumentCount) v = &g_VMArguments[n];
        break;
    }
    default: break;
    }
    return v && VM_IsPlainKind(v->kind) ? v : nullptr;
}

// push.v stacktop of a whole member holding a number, of the struct or
// instance value on top (a local's, most often): the object's value gives
// way to the member's. Objects are never reference counted, so dropping the
// container's copy releases nothing.
inline uint8_t* VM_TryPushMemberOfTop(uint32_t word, uint8_t* sp, const uint8_t* operand, const VMExec* vm)
{
    uint32_t ref;
    if (!VM_IsSimpleRef(word, operand, &ref) || sp + 16 > reinterpret_cast<const uint8_t*>(vm->frame)) return nullptr;
    const RValue* top = VM_Top(sp);
    if (top->kind != VALUE_OBJECT) return nullptr;
    const RValue* member = VM_OwnMemberSlot(top->obj, VarRef::SlotId(ref));
    if (!member || !VM_IsPlainKind(member->kind)) return nullptr;
    g_VariableNotFound = false;
    g_ArrayIndexError.raised = false;
    std::memcpy(sp, static_cast<const void*>(member), 16);
    return sp;
}

// push.v of a local, an argument or a member of self or other holding a
// number, or of a member of the object on top.
inline uint8_t* VM_TryPushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm)
{
    if (Instr::Value16(word) == INSTANCE_STACKTOP) return VM_TryPushMemberOfTop(word, sp, operand, vm);
    const RValue* v = VM_PlainVariable(word, operand, vm);
    if (!v) return nullptr;
    g_VariableNotFound = false;
    g_ArrayIndexError.raised = false;
    return VM_PushCopy(sp, v);
}

// The specialised pop.v.v to a local: a number over a number in an existing
// slot, without an index, into a locals object that takes stores.
inline uint8_t* VM_TryPopLocal(uint8_t* sp, const uint8_t* operand, VMExec* vm)
{
    const uint32_t ref = uint32_t(VM_ReadI32(operand));
    if (!(ref & VarRef::NO_INDEX)) return nullptr;
    uint8_t* p = (ref & VarRef::INSTANCE_IN_WORD) ? sp : sp + 4;
    if (p + 16 > reinterpret_cast<uint8_t*>(vm->frame) || !VM_IsPlainKind(reinterpret_cast<RValue*>(p)->kind))
        return nullptr;
    if (!VM_UsableLocals(vm)) return nullptr;
    RValue* target = VM_OwnSlot(vm->locals, VarRef::SlotId(ref));
    if (!target || !VM_IsPlainKind(target->kind)) return nullptr;
    g_ArrayIndexError.raised = false;
    std::memcpy(static_cast<void*>(target), p, 16);
    return p + 16;
}

// pop.v.v stacktop: a number below the object on top goes over a member of
// it holding a number (a plain copy: nothing to count, release or bar).
inline uint8_t* VM_TryPopMemberOfTop(uint8_t* sp, int32_t slot, const VMExec* vm)
{
    if (sp + 32 > reinterpret_cast<const uint8_t*>(vm->frame)) return nullptr;
    const RValue* top = VM_Top(sp);
    const RValue* value = VM_Top(sp + 16);
    if (top->kind != VALUE_OBJECT || !VM_IsPlainKind(value->kind)) return nullptr;
    DVObjectBase* o = top->obj;
    if (!o || (o->kind == OBJECT_KIND_INSTANCE && g_RollbackState.running)) return nullptr;
    RValue* target = VM_PlainMember(o, slot);
    if (!target) return nullptr;
    g_ArrayIndexError.raised = false;
    std::memcpy(static_cast<void*>(target), value, 16);
    return sp + 32;
}

// pop.v.v of a number over a member of self or other (or of the object on
// top) holding a number, when no rollback game can make the member read-only.
inline uint8_t* VM_TryPopMember(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm)
{
    if (Instr::Types(word) != 0x55) return nullptr;
    uint32_t ref;
    if (!VM_IsSimpleRef(word, operand, &ref)) return nullptr;
    const int32_t instance = Instr::Value16(word);
    if (instance == INSTANCE_STACKTOP) return VM_TryPopMemberOfTop(sp, VarRef::SlotId(ref), vm);
    if (instance != INSTANCE_SELF && instance != INSTANCE_OTHER) return nullptr;
    if (sp + 16 > reinterpret_cast<const uint8_t*>(vm->frame) || !VM_IsPlainKind(VM_Top(sp)->kind)) return nullptr;
    DVObjectBase* o = instance == INSTANCE_SELF ? vm->self : vm->other;
    if (!o || (o->kind == OBJECT_KIND_INSTANCE && g_RollbackState.running)) return nullptr;
    RValue* target = VM_PlainMember(o, VarRef::SlotId(ref));
    if (!target) return nullptr;
    g_ArrayIndexError.raised = false;
    std::memcpy(static_cast<void*>(target), sp, 16);
    return sp + 16;
}
