#include "script/value.h"

#include "script/array.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/string.h"

namespace {

inline DVObjectBase* WrapperOf(RValueArray* array) { return GCArrayThing::Of(array); }

// The container a copied reference is stored into, as the barrier sees it.
inline DVObjectBase* WriteContextTop() { return GC_GetWriteContext(); }
inline DVObjectBase* WriteContextTopEngine()
{
    const GCWriteContextStack& s = g_GCWriteContext;
    return s.count > 0 ? s.items[s.count - 1] : nullptr;
}

template <DVObjectBase* (*Context)()> inline void AddRefPayload(RValue* dst, const RValue* src)
{
    switch (src->kind & KIND_MASK) {
    case VALUE_STRING:
        dst->str = src->str;
        String_AddRef(src->str);
        break;
    case VALUE_ARRAY: {
        RValueArray* array = src->arr;
        dst->arr = array;
        if (!array) break;
        if (Array_CopyOnWrite) {
            ++array->refCount;
            if (array->ownerStamp == 0) array->ownerStamp = Array_OwnerStamp;
        }
        GC_WriteBarrier(Context(), WrapperOf(array));
        break;
    }
    case VALUE_OBJECT:
        dst->obj = src->obj;
        if (src->obj) GC_WriteBarrier(Context(), src->obj);
        break;
    default: break;
    }
}

// The collected object a value refers to (array wrapper, struct or accessor).
inline DVObjectBase* CollectedReference(const RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_ARRAY: return v->arr ? WrapperOf(v->arr) : nullptr;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR: return v->obj;
    default: return nullptr;
    }
}

template <DVObjectBase* (*Context)()> inline void CopyInto(RValue* dst, const RValue* src)
{
    DVObjectBase* dropped = (src->kind & KIND_MASK) == VALUE_UNDEFINED ? CollectedReference(dst) : nullptr;
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_IsOwned(src)) {
        AddRefPayload<Context>(dst, src);
    } else {
        if (dropped) GC_NoteDroppedReference(dropped);
        dst->bits = src->bits;
    }
}

} // namespace

RValueOwnedObject::~RValueOwnedObject() = default;

void RValue_AddRefPayload(RValue* dst, const RValue* src) { AddRefPayload<WriteContextTop>(dst, src); }
void RValue_AddRefPayloadEngine(RValue* dst, const RValue* src) { AddRefPayload<WriteContextTopEngine>(dst, src); }

RValue* RValue_CopyConstructEngine(RValue* dst, const RValue* src)
{
    dst->bits = 0;
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_IsOwned(src))
        RValue_AddRefPayloadEngine(dst, src);
    else
        dst->bits = src->bits;
    return dst;
}

void RValue_Copy(RValue* dst, const RValue* src) { CopyInto<WriteContextTop>(dst, src); }

void RValue_Free(RValue* value)
{
    switch (value->kind & KIND_MASK) {
    case VALUE_STRING:
        if (value->str) String_ReleaseRef(value->str);
        value->str = nullptr;
        break;
    case VALUE_ARRAY:
        if (Array_CopyOnWrite && value->arr) {
            RValueArray* array = value->arr;
            --array->refCount;
            if (array->ownerStamp == 0) array->ownerStamp = Array_OwnerStamp;
        }
        break;
    case VALUE_PTR:
        if ((value->flags & VALUE_FLAG_OWNS_POINTER) && value->ptr) delete static_cast<RValueOwnedObject*>(value->ptr);
        break;
    default: break;
    }
}

namespace {

// src may live inside what dst releases: its bits are kept first.
__attribute__((noinline)) RValue* AssignGeneral(RValue* dst, const RValue* src)
{
    RValue saved = *src;
    RValue_FreeIfOwned(dst);
    CopyInto<WriteContextTop>(dst, &saved);
    return dst;
}

} // namespace

RValue* RValue_Assign(RValue* dst, const RValue* src)
{
    if (dst == src) return dst;
    if (dst->Kind() != VALUE_STRING || src->Kind() != VALUE_STRING) return AssignGeneral(dst, src);
    // String over string, the common case: take the new reference before
    // dropping the old, which may be the same holder.
    RValueString* old = dst->str;
    String_AddRef(src->str);
    dst->str = src->str;
    dst->flags = src->flags;
    dst->kind = src->kind;
    String_ReleaseRef(old);
    return dst;
}

void RValue_AssignEngine(RValue* dst, const RValue* src)
{
    if (dst == src) return;
    RValue saved = *src;
    RValue_FreeIfOwned(dst);
    CopyInto<WriteContextTopEngine>(dst, &saved);
}

void RValue_AssignReal(RValue* dst, double value)
{
    RValue_FreeIfOwned(dst);
    RValue_InitReal(dst, value);
}

void RValue_AssignRealFromInt(RValue* dst, int value)
{
    RValue_FreeIfOwned(dst);
    RValue_InitRealFromInt(dst, value);
}

void RValue_AssignInt64(RValue* dst, int64_t value)
{
    RValue_FreeIfOwned(dst);
    RValue_InitInt64(dst, value);
}

void RValue_AssignBool(RValue* dst, bool value)
{
    RValue_FreeIfOwned(dst);
    RValue_InitBool(dst, value);
}

RValue* Variable_SlotForRead(DVObjectBase* object, int32_t slotId) { return object->SlotForRead(slotId); }
RValue* Variable_SlotForWrite(DVObjectBase* object, int32_t slotId) { return object->SlotForWrite(slotId); }
