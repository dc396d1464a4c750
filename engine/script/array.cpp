#include "script/array.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "script/errors.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/variable_access.h"

ArrayIndexError g_ArrayIndexError = {};
bool Array_CopyOnWrite = false;
uint64_t Array_OwnerStamp = 0;

namespace {

bool RaiseOutOfMemory(int64_t capacity)
{
    Code_RaiseError("Out of memory: array of %lld elements", static_cast<long long>(capacity));
    return false;
}

inline int32_t SlotsAllocated(const RValueArray* a) { return a->allocated > a->capacity ? a->allocated : a->capacity; }

// Grows the block to hold at least `capacity` slots, doubling, so that a run
// of small growths reallocates only a logarithmic number of times. The new
// slots are cleared here: every slot past the capacity holds the number 0.
__attribute__((noinline)) bool GrowBlock(RValueArray* a, int64_t capacity)
{
    if (capacity > INT32_MAX) return RaiseOutOfMemory(capacity);
    const int32_t had = SlotsAllocated(a);
    const int64_t doubled = std::max<int64_t>(int64_t(had) * 2, 4);
    const int64_t slots = std::min<int64_t>(std::max(capacity, doubled), INT32_MAX);
    auto* block = static_cast<RValue*>(
        MemoryManager::ReAlloc(a->elements, static_cast<size_t>(slots) * sizeof(RValue), __FILE__, __LINE__, false));
    if (block == nullptr) return RaiseOutOfMemory(capacity);
    std::memset(static_cast<void*>(block + had), 0, static_cast<size_t>(slots - had) * sizeof(RValue));
    a->elements = block;
    a->allocated = static_cast<int32_t>(slots);
    return true;
}

// Raises the capacity to `capacity` slots; the new slots read as the number
// 0 (nothing writes past the capacity, so they still hold it). Answers false
// (after raising) when the memory is not there.
inline bool Reserve(RValueArray* a, int64_t capacity)
{
    if (capacity <= a->capacity) return true;
    if (capacity > SlotsAllocated(a) && !GrowBlock(a, capacity)) return false;
    a->capacity = static_cast<int32_t>(capacity);
    return true;
}

// The capacity the write path grows to for `need` slots.
int64_t GrownCapacity(const RValueArray* a, int64_t need)
{
    if (a->flags & ARRAY_FLAG_GROW_BY_HALF) {
        const int64_t half = int64_t(a->capacity) * 3 / 2;
        if (half > need) return half;
    }
    return need;
}

DVObjectBase* BarrierContainer()
{
    DVObjectBase* container = GC_GetWriteContext();
    return container != nullptr ? container : g_GlobalObject;
}

// A new record of `length` elements (zero-filled: the number 0).
RValueArray* NewWithLength(uint64_t stamp, int32_t length)
{
    RValueArray* a = Array_New();
    a->ownerStamp = stamp;
    if (length > 0) {
        a->elements = static_cast<RValue*>(MM_ALLOC(static_cast<size_t>(length) * sizeof(RValue)));
        a->length = a->capacity = length;
    }
    return a;
}

// Copy-on-write: the value gets a private copy owned by the current owner.
RValueArray* CopyForCurrentOwner(RValue* value, RValueArray* shared)
{
    RValueArray* copy = NewWithLength(Array_OwnerStamp, shared->length);
    {
        GCWriteContextScope context(copy->wrapper);
        for (int32_t i = 0; i < shared->length; ++i) RValue_Copy(&copy->elements[i], &shared->elements[i]);
    }
    shared->refCount -= 1;
    value->arr = copy;
    GC_WriteBarrier(BarrierContainer(), copy->wrapper);
    return copy;
}

} // namespace

RValueArray* Array_New()
{
    RValueArray* a = &(new GCArrayThing())->array;
    if (Array_CopyOnWrite) {
        a->refCount = 1;
        a->ownerStamp = 0;
    }
    return a;
}

RValue* Array_SlotForWriteSlow(RValue* value, int32_t index)
{
    RValueArray* a;
    if (!RValue_HoldsArray(value)) {
        RValue_FreeIfOwned(value);
        a = Array_New();
        a->ownerStamp = Array_OwnerStamp;
        value->arr = a;
        value->flags = 0;
        value->kind = VALUE_ARRAY;
        GC_WriteBarrier(BarrierContainer(), a->wrapper);
    } else {
        a = value->arr;
        if (Array_CopyOnWrite && a->ownerStamp != Array_OwnerStamp && a->refCount != 1)
            a = CopyForCurrentOwner(value, a);
    }
    if (a->flags & ARRAY_FLAG_IMMUTABLE) {
        Code_RaiseError("Unable to write to immutable array");
        return nullptr;
    }
    if (index >= a->length) {
        const int64_t length = int64_t(index) + 1;
        if (length > a->capacity && !Reserve(a, GrownCapacity(a, length))) return nullptr;
        a->length = static_cast<int32_t>(length);
    }
    if (index < 0) {
        Code_RaiseError("Array index must be positive");
        return nullptr;
    }
    return &a->elements[index];
}

RValue* Array_SlotForWritePush(RValue* value, int32_t index)
{
    RValue* slot = Array_SlotForWrite(value, index);
    GC_PushWriteContext(RValue_HoldsArray(value) ? value->arr->wrapper : nullptr);
    return slot;
}

RValue* Array_ElementForReadSlow(RValue* value, int32_t index)
{
    if (!RValue_HoldsArray(value)) {
        Code_RaiseError("trying to index variable that is not an array");
        return nullptr;
    }
    RValueArray* a = value->arr;
    if (index < 0 || index >= a->length) {
        Code_RaiseError("index out of bounds request %d maximum size is %d", index, a->length);
        return nullptr;
    }
    return &a->elements[index];
}

RValue* Array_ElementOrNull(RValue* value, int32_t index)
{
    if (value->Kind() == VALUE_UNSET) {
        Code_RaiseError("ARRAY argument is unset");
        return nullptr;
    }
    if (!RValue_HoldsArray(value) || index < 0 || index >= value->arr->length) return nullptr;
    return &value->arr->elements[index];
}

void Array_SetElementAt(RValue* array, const RValue* source, DVObjectBase* self, int32_t index)
{
    if (!RValue_HoldsArray(array)) return;
    RValueArray* a = array->arr;
    if (a->flags & ARRAY_FLAG_IMMUTABLE) {
        Code_RaiseError("Unable to write to immutable array");
        return;
    }
    if (index >= a->length) {
        if (index >= a->capacity) {
            // The source may be an element of this very array: find it again
            // in the new block.
            const RValue* old = a->elements;
            const bool inside = old != nullptr && source >= old && source < old + a->capacity;
            const ptrdiff_t offset = source - old;
            if (!Reserve(a, GrownCapacity(a, int64_t(index) + 1))) return;
            if (inside) source = a->elements + offset;
        }
        a->length = index + 1;
    }
    if (index < 0) {
        g_ArrayIndexError = {true, index, 0, a->length, -1};
        return;
    }
    GCWriteContextScope context(a->wrapper);
    Property_SetValue(&a->elements[index], source, self, ARRAY_INDEX_NONE);
}

void Array_AppendValueSlow(RValue* array, const RValue* value)
{
    if (!RValue_HoldsArray(array)) return;
    RValueArray* a = array->arr;
    const int32_t length = a->length + 1;
    if (length > a->capacity) {
        const RValue* old = a->elements;
        const bool inside = old != nullptr && value >= old && value < old + a->capacity;
        const ptrdiff_t offset = value - old;
        if (!Reserve(a, length)) return;
        if (inside) value = a->elements + offset;
    }
    a->length = length;
    RValue* slot = &a->elements[length - 1];
    if (!RValue_IsOwned(value)) {
        // Nothing for the collector to see: the fresh slot takes the bits.
        *slot = *value;
        return;
    }
    RValue_InitUndefined(slot);
    GCWriteContextScope context(a->wrapper);
    RValue_Copy(slot, value);
}

RValue* Array_FromReals(RValue* dst, int32_t count, ...)
{
    if (count < 0) count = 0;
    RValueArray* a = NewWithLength(0, count);
    va_list reals;
    va_start(reals, count);
    for (int32_t i = 0; i < count; ++i) RValue_InitReal(&a->elements[i], va_arg(reals, double));
    va_end(reals);
    dst->arr = a;
    dst->flags = 0;
    dst->kind = VALUE_ARRAY;
    return dst;
}

RValueArray* Array_CloneRange(RValueArray* source, uint64_t stamp, int32_t start, int32_t count)
{
    if (source == nullptr) return nullptr;
    if (count == 0x7FFFFFFF) count = source->length;
    if (count < 0) count = 0;
    RValueArray* copy = NewWithLength(stamp, count);
    {
        GCWriteContextScope context(copy->wrapper);
        // Elements past the source's end stay the number 0.
        for (int32_t i = 0; i < count; ++i) {
            const int64_t from = int64_t(start) + i;
            if (from >= 0 && from < source->length) RValue_Copy(&copy->elements[i], &source->elements[from]);
        }
    }
    if (Array_CopyOnWrite) source->refCount -= 1;
    return copy;
}

bool Array_Resize(RValueArray* array, int32_t newLength)
{
    if (newLength < 0) newLength = 0;
    if (newLength < array->length) {
        for (int32_t i = newLength; i < array->length; ++i) {
            RValue* e = &array->elements[i];
            RValue_FreeIfOwned(e);
            RValue_InitUndefined(e);
        }
        array->length = newLength;
    } else if (newLength > array->length) {
        if (newLength > array->capacity && !Reserve(array, newLength)) return true;
        array->length = newLength;
    }
    return true;
}
