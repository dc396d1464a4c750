// The map behind a ds_map handle, and the native map interface other areas build
// async_load and information maps with.
//
// A chained hash table whose bucket count is fixed at creation: it never grows or
// rehashes. Keys hash by the CRC-32 of their number, text or payload bytes (so 1, int32 1,
// int64 1 and true share a hash); a key matches an entry when the hashes are equal and the
// values compare equal at the data-structure precision. Iteration runs bucket by bucket,
// each bucket in insertion order. Script-facing use holds "DsMutex".
#pragma once

#include <cstdint>

#include "script/value.h"

class DS_GCProxy;
struct json_object;

struct DsMapEntry {
    RValue key;
    RValue value;
};

struct DsMapNode {
    DsMapNode* prev;
    DsMapNode* next;
    uint32_t hash;
    DsMapEntry entry;
};

struct DsMapBucket {
    DsMapNode* first;
    DsMapNode* last;
};

class CDS_Map {
public:
    DsMapBucket* buckets = nullptr;
    int32_t mask = 0;
    int32_t count = 0;
    uint32_t stamp = 0; // destroy-pass stamp
    DS_GCProxy* proxy = nullptr;

    // 256 buckets; a count below 1 also gives 256.
    explicit CDS_Map(int32_t bucketCount = 256);
    // Clears the map (destroying flagged nested structures) and frees the buckets.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static uint32_t HashKey(const RValue* key);

    DsMapEntry* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // False, and nothing changes, when the key is already there.
    bool Add(const RValue* key, const RValue* value);
    // True when an entry's value was replaced; otherwise adds and answers false.
    bool Replace(const RValue* key, const RValue* value);
    // Refuses keys of kinds vec3, vec4, vec44, accessor, null, iterator and above 15.
    // out, when given, receives the entry's previous value, or value for a new key.
    void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
    void Delete(const RValue* key);
    DsMapEntry* FindFirst() const;
    DsMapEntry* FindLast() const;
    // The entry after the key's entry (matched by hash and value), or null.
    DsMapEntry* FindNext(const RValue* key) const;
    // The entry before the first entry whose key compares equal (no hash test), or null.
    DsMapEntry* FindPrevious(const RValue* key) const;
    int32_t Size() const { return count; }
    bool Empty() const { return count == 0; }
    // Under "DsMutex": destroys flagged nested structures and releases every entry; the
    // buckets stay.
    void Clear();
    // Becomes a copy of source, entries appended in source order under this map's own
    // buckets. A map assigned to itself stays as it is.
    void Assign(const CDS_Map* source);
    // A JSON object with one member per entry in iteration order (the JSON code defines it).
    json_object* ToJSON() const;
    // Add with a string key and the text (when not null) or the number as value.
    bool AddByName(const char* key, double number, const char* text);
    // Appends the entry under the key's hash without looking for the key.
    void AppendUnmatched(const RValue* key, const RValue* value);
    // The text form: a new[] text the caller deletes. The colon text always reads; a hex
    // text that fails to read changes nothing.
    char* WriteText() const;
    bool ReadText(const char* text);

    template <typename F> void ForEach(F&& visit) const
    {
        for (int32_t b = 0; b <= mask; ++b)
            for (const DsMapNode* n = buckets[b].first; n; n = n->next) visit(&n->entry.key, &n->entry.value);
    }

private:
    DsMapNode* FindNode(const RValue* key, uint32_t hash) const;
    void Append(uint32_t hash, const RValue* key, const RValue* value);
    void Unlink(DsMapNode* node);
    void FreeEntries(bool followFlags);
    DsMapNode* NextInOrder(const DsMapNode* node) const;
};

// ---- native map interface (each takes "DsMutex") ---------------------------

// A new map in the first free map slot from count triples (const char* key, double
// number, const char* text or null); the first triple of a key wins. Answers the slot.
int32_t CreateDsMap(int32_t count, ...);
// False for a null key or a free or out-of-range slot; true otherwise, also when the key was there.
bool DsMapAddNumberByIndex(int32_t index, const char* key, double value);
bool DsMapAddBoolByIndex(int32_t index, const char* key, uint8_t flag);
// Destroys the map in the slot; a free slot prints a console line unless quiet.
void DestroyDsMap(int32_t index, bool quiet);
// The map in the slot, or null.
CDS_Map* DS_GetMap(int32_t index);
