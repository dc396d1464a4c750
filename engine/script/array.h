// Script arrays: the element record behind an array value, its growth on
// write, copy-on-write by owner stamp, and the element-store error record.
#pragma once

#include <cstdint>

#include "script/value.h"

class DVObjectBase;
class GCArrayThing;

enum : uint8_t {
    ARRAY_FLAG_IMMUTABLE = 1,    // writes are refused
    ARRAY_FLAG_GROW_BY_HALF = 2, // the write path grows capacity by half, not to the exact need
};

// The record of one array. It lives as long as its collector wrapper; values
// only point at it. Slots from `length` up to `capacity` keep what they held.
// `capacity` is the array's capacity as scripts and stored data see it; the
// block may have room for more (`allocated`), grown geometrically so that
// appends cost constant time. Slots past `capacity` are never written and
// are cleared when the capacity grows over them.
struct RValueArray {
    GCArrayThing* wrapper;
    RValue* elements;    // `capacity` values; null while capacity is 0
    uint64_t ownerStamp; // 0: not claimed by any owner yet
    int32_t refCount;    // values that refer to it; kept only with copy-on-write on
    uint8_t flags;
    int32_t length;
    int32_t capacity;
    int32_t allocated; // slots the block has room for; below `capacity` (0) means exactly `capacity`

    // The index-th element, unchecked.
    RValue* ElementAt(int32_t index) const { return elements + index; }
    int32_t Length() const { return length; }
};

// Left by the element stores and the element read for their callers, who
// report their own out-of-range messages.
struct ArrayIndexError {
    bool raised;
    int32_t index;
    int32_t index2;
    int32_t length;
    int32_t length2;
};
extern ArrayIndexError g_ArrayIndexError;

// A value holding an array record.
inline bool RValue_HoldsArray(const RValue* value) { return value->Kind() == VALUE_ARRAY && value->arr != nullptr; }

// Copy-on-write arrays (a game option, read once when the options load).
// While off, reference counts and owner stamps are left alone everywhere.
extern bool Array_CopyOnWrite;
// The current owner: the stamp new arrays take and the write path compares.
extern uint64_t Array_OwnerStamp;

// Saves the current owner, sets another and restores it on scope exit: for
// engine code that fills arrays on a caller's behalf.
class ArrayOwnerScope {
public:
    explicit ArrayOwnerScope(uint64_t stamp) : m_saved(Array_OwnerStamp) { Array_OwnerStamp = stamp; }
    ~ArrayOwnerScope() { Array_OwnerStamp = m_saved; }
    ArrayOwnerScope(const ArrayOwnerScope&) = delete;
    ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;

private:
    uint64_t m_saved;
};

// A new empty record with its wrapper (reference count 1 with copy-on-write).
RValueArray* Array_New();

// The general write path: Array_SlotForWrite's route for everything but a
// store within the length of a writable array the value may write into.
RValue* Array_SlotForWriteSlow(RValue* value, int32_t index);
RValue* Array_ElementForReadSlow(RValue* value, int32_t index);

// The slot to store into after making `value` an array of its own and growing
// it to hold `index`; null (after raising) for a negative index.
inline RValue* Array_SlotForWrite(RValue* value, int32_t index)
{
    RValueArray* a = value->Kind() == VALUE_ARRAY ? value->arr : nullptr;
    if (a != nullptr && !(a->flags & ARRAY_FLAG_IMMUTABLE) &&
        (!Array_CopyOnWrite || a->ownerStamp == Array_OwnerStamp || a->refCount == 1)) {
        if (uint32_t(index) < uint32_t(a->length)) return a->elements + index;
        // Growth that the block already has room for (without the grow-by-half
        // rule, the capacity becomes exactly the new length).
        if (index >= 0 && index < a->allocated && (index < a->capacity || !(a->flags & ARRAY_FLAG_GROW_BY_HALF))) {
            a->length = index + 1;
            if (a->length > a->capacity) a->capacity = a->length;
            return a->elements + index;
        }
    }
    return Array_SlotForWriteSlow(value, index);
}
// The same, with the array's wrapper pushed as the write context; the caller
// pops one entry after its store.
RValue* Array_SlotForWritePush(RValue* value, int32_t index);

// The element at `index`, raising when the value is no array or the index is
// out of range.
inline RValue* Array_ElementForRead(RValue* value, int32_t index)
{
    RValueArray* a = value->Kind() == VALUE_ARRAY ? value->arr : nullptr;
    if (a != nullptr && uint32_t(index) < uint32_t(a->length)) return a->elements + index;
    return Array_ElementForReadSlow(value, index);
}
// The element at `index`, or null when there is none; an unset value raises.
RValue* Array_ElementOrNull(RValue* value, int32_t index);

// The element store of builtins: a copy of `source` at `index`, growing the
// array. A negative index fills g_ArrayIndexError and stores nothing.
void Array_SetElementAt(RValue* array, const RValue* source, DVObjectBase* self, int32_t index);
// Appends a copy of `value`; nothing when `array` holds no array record.
void Array_AppendValueSlow(RValue* array, const RValue* value);
inline void Array_AppendValue(RValue* array, const RValue* value)
{
    RValueArray* a = array->Kind() == VALUE_ARRAY ? array->arr : nullptr;
    // Common case: a value with nothing to count or trace, and room in the
    // block (slots past the capacity already hold the number 0).
    if (a != nullptr && !RValue_IsOwned(value) && a->length < a->allocated) {
        const int32_t length = a->length + 1;
        if (length > a->capacity) a->capacity = length;
        a->length = length;
        a->elements[length - 1] = *value;
        return;
    }
    Array_AppendValueSlow(array, value);
}
// `dst` becomes a new array of `count` reals; its old payload is not released.
RValue* Array_FromReals(RValue* dst, int32_t count, ...);
// A new record holding copies of `count` elements of `source` from `start`
// (0x7FFFFFFF: the whole length). The caller's reference moves to the copy.
RValueArray* Array_CloneRange(RValueArray* source, uint64_t stamp, int32_t start, int32_t count);
// Changes the length; shortening releases and empties the dropped elements,
// growing past the capacity reallocates to exactly the new length.
bool Array_Resize(RValueArray* array, int32_t newLength);
