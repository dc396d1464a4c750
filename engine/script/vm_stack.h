// Value-stack helpers for instruction handlers. The top value lies at sp;
// popping moves sp up, pushing moves it down. The current function's values
// lie between sp and its frame.
#pragma once

#include <cstdint>
#include <cstring>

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
