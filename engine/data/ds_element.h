// Values inside data structures: how they are stored and released, the collector proxy
// that lets the collector see them, nested-structure flags and their destruction, and the
// clean-up of every handle table.
//
// A structure owns one reference to each value it holds; every store releases the slot's
// old value first and copies the new one inside the store bracket (the proxy as write
// context). A structure gets its proxy with the first collected value and lets it go when
// cleared or destroyed; a let-go proxy (ds kind -1) visits nothing.
#pragma once

#include <cstdint>

#include "script/object.h"
#include "script/value.h"

struct GCReleaseList;

// Kinds that hold a collected object: array, struct or method, accessor.
inline constexpr uint32_t DS_COLLECTED_KIND_MASK = 0x844u;
// Kind-word bits of a nested map or list handle, and the wider ranges builtins clear.
inline constexpr uint32_t DS_NESTED_FLAGS = KIND_TAG_NESTED_MAP | KIND_TAG_NESTED_LIST;

inline bool DS_IsCollectedKind(const RValue* value)
{
    const uint32_t k = value->kind & KIND_MASK;
    return k < 32 && ((DS_COLLECTED_KIND_MASK >> k) & 1u) != 0;
}
inline bool DS_IsFlagged(const RValue* value) { return (value->kind & DS_NESTED_FLAGS) != 0; }

// result := a copy of value with its nesting tags dropped.
inline void DS_SetCopy(RValue& result, const RValue* value)
{
    RValue_Assign(&result, value);
    result.kind &= KIND_MASK;
}

// A value that lives where the array may move, copied by bits only (no reference taken).
inline RValue DS_BitsOf(const RValue* value) { return *value; }

// A stamp no pass reaches: the structure is being cleared and must not be destroyed
// again by a flag that leads back to it.
inline constexpr uint32_t DS_STAMP_BUSY = 0xFFFFFFFFu;

class DS_GCProxy final : public DVObjectBase {
public:
    int32_t dsKind;  // DsType of the owner, -1 once let go
    void* structure; // the owner while dsKind is not -1

    DS_GCProxy(int32_t kind, void* owner);
    ~DS_GCProxy() override;

    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
};

// Makes the structure's proxy when the value is of a collected kind and it has none.
void DS_NoteStore(DS_GCProxy** proxy, int32_t dsType, void* structure, const RValue* value);
// Lets the proxy go: the collector frees it later.
void DS_DetachProxy(DS_GCProxy** proxy);

// Releases what the slot held and stores a copy of value (value may live in the slot).
void DS_StoreValue(RValue* slot, const RValue* value, DS_GCProxy* proxy);
// Releases what the slot held; the slot reads undefined afterwards.
void DS_ReleaseValue(RValue* slot);

// The comparison of two values inside a structure, at the data-structure precision.
int DS_Compare(const RValue* a, const RValue* b);

// Destroys the map or list a flagged value names, once, and frees its slot.
void DS_DestroyNested(const RValue* value);

// Destroys and frees the map or list in the slot and empties it; false for a free slot.
// The slot is emptied before the structure is torn down.
bool DS_DestroyMapSlot(int32_t index);
bool DS_DestroyListSlot(int32_t index);

// Destroys every structure of every table, then resets async_load (through the hook).
void DS_DestroyAll();
// What DS_DestroyAll runs after the tables are empty (the owner of async_load sets it).
void DS_SetDestroyAllHook(void (*hook)());
// How the kinds without a class here release a structure of their table.
void DS_SetDestroyFunction(int32_t dsType, void (*destroy)(void* structure));
