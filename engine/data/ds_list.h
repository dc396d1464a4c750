// The list behind a ds_list handle: a growable array of values.
//
// 0 <= count <= capacity, and every slot at or past count reads as the number 0 (growth
// zero-fills, deleted slots are reset, clearing zero-fills the array). Appends grow by 16
// slots below a capacity of 128 and by an eighth above it.
#pragma once

#include <cstdint>

#include "script/value.h"

class DS_GCProxy;

class CDS_List {
public:
    int32_t count = 0;
    int32_t capacity = 0;
    RValue* items = nullptr;
    uint32_t stamp = 0; // destroy-pass stamp
    DS_GCProxy* proxy = nullptr;

    CDS_List() = default;
    // Clears the list (destroying flagged nested structures) and frees the array.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    // Nothing happens outside 0..count.
    void Insert(int32_t position, const RValue* value);
    // Extends the list to position+1 items (new ones the number 0) when needed; old, when
    // given, receives a copy of the slot's previous value. A negative position is an error.
    void Set(int32_t position, const RValue* value, RValue* old = nullptr);
    // Outside the list: an error, nothing stored.
    void Replace(int32_t position, const RValue* value);
    // Nothing happens outside the list.
    void Delete(int32_t position);
    // First item equal to the value at the data-structure precision, or -1.
    int32_t FindIndex(const RValue* value) const;
    // The item slot itself, or null outside the list.
    RValue* GetItem(int32_t position) const;
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    // Under "DsMutex": destroys flagged nested structures, releases every item, keeps the capacity.
    void Clear();
    void Sort(bool ascending);
    // count x 8 swaps of two slots drawn from the engine's random generator.
    void Shuffle();
    // Becomes a copy of source (flags included, nested structures not copied); null clears.
    // A list assigned to itself stays as it is.
    void Assign(const CDS_List* source);
    // The text form: a new[] text the caller deletes; a text that fails to read changes nothing.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

private:
    void Reserve(int32_t newCapacity);
};
