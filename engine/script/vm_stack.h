// Value-stack helpers for instruction handlers. The top value lies at sp;
// popping moves sp up, pushing moves it down. The current function's values
// lie between sp and its frame.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/array.h"
#include "script/hashmap.h"
#include "script/object.h"
#include "script/value.h"
#include "script/vm_exec.h"

// Raises "Stack underflow" (and answers false) unless bytes can be popped.
bool VM_StackUnderflow(VMExec* vm);
inline bool VM_StackHas(VMExec* vm, const uint8_t* sp, int32_t bytes) {
  return sp + bytes <= reinterpret_cast<const uint8_t*>(vm->frame) || VM_StackUnderflow(vm);
}
// Grows the stack so that bytes more can be pushed below sp; answers the moved sp.
inline uint8_t* VM_StackReserve(uint8_t* sp, VMExec* vm, int32_t bytes) {
  while (sp - vm->stackBase < VM_STACK_MARGIN + bytes) {
    const int32_t size = vm->stackSize;
    sp = VM_GrowStack(sp, vm, VM_STACK_STEP + bytes);
    if (vm->stackSize == size) break;
  }
  return sp;
}

inline RValue* VM_Top(uint8_t* sp) { return reinterpret_cast<RValue*>(sp); }
inline int32_t VM_ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint8_t* VM_PushI32(uint8_t* sp, int32_t v) {
  sp -= 4;
  std::memcpy(sp, &v, 4);
  return sp;
}

// An object's own member slot, or null. Most ids sit in their home bucket,
// which is probed here; the rest take the map's full lookup.
inline RValue* VM_OwnSlot(const DVObjectBase* object, int32_t slot) {
  const CVarHashMap* map = object->members;
  if (!map || !map->buckets) return nullptr;
  const uint32_t hash = CVarHashMap::HashOf(uint32_t(slot));
  const CVarHashMap::Bucket& home = map->buckets[hash & uint32_t(map->mask)];
  if (home.hash == hash) return home.value;
  return map->Find(uint32_t(slot));
}

// Kinds whose copies need no reference counting, no collector barrier and no
// release: a store of one over another is a plain 16-byte copy.
inline bool VM_IsPlainKind(uint32_t kindWord) {
  constexpr uint32_t plain = (1u << VALUE_REAL) | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL);
  return kindWord < 32 && ((plain >> kindWord) & 1u) != 0;
}

// ---- Fast forms the run loop takes without a handler call ----------------------------
// Each answers the new stack pointer, or null when the handler must run
// (anything but a number in an existing slot): the handler then does all of it.

// push.l of a local holding a number.
inline uint8_t* VM_TryPushLocal(uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  if (!vm->locals) return nullptr;
  const RValue* own = VM_OwnSlot(vm->locals, VarRef::SlotId(uint32_t(VM_ReadI32(operand))));
  if (!own || !VM_IsPlainKind(own->kind)) return nullptr;
  sp -= 16;
  std::memcpy(sp, static_cast<const void*>(own), 16);
  return sp;
}

// The specialised pop.v.v to a local: a number over a number in an existing
// slot, without an index, into a locals object that takes stores.
inline uint8_t* VM_TryPopLocal(uint8_t* sp, const uint8_t* operand, VMExec* vm) {
  const uint32_t ref = uint32_t(VM_ReadI32(operand));
  if (!(ref & VarRef::NO_INDEX)) return nullptr;
  uint8_t* p = (ref & VarRef::INSTANCE_IN_WORD) ? sp : sp + 4;
  if (p + 16 > reinterpret_cast<uint8_t*>(vm->frame) || !VM_IsPlainKind(reinterpret_cast<RValue*>(p)->kind))
    return nullptr;
  DVObjectBase* locals = vm->locals;
  if (!locals || locals->sizeHint == 0) return nullptr;
  RValue* target = VM_OwnSlot(locals, VarRef::SlotId(ref));
  if (!target || !VM_IsPlainKind(target->kind)) return nullptr;
  g_ArrayIndexError.raised = false;
  std::memcpy(static_cast<void*>(target), p, 16);
  return p + 16;
}

// push of a number constant (double, float, int, long, bool or the immediate form).
inline uint8_t* VM_TryPushConstant(uint32_t word, uint8_t* sp, const uint8_t* operand) {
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
    case BT_IMMEDIATE:
      return VM_PushI32(sp, Instr::Value16(word));
    default:
      return nullptr;
  }
}
