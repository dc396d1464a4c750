// CDS_Map: the fixed-bucket hash map of script values, and the native map interface.
//
// Every node's hash is its key's hash and the node sits in bucket hash & mask, appended at
// the bucket's end; nothing ever moves a node to another bucket. count is the number of
// nodes. Keys and values are owned copies, stored and released by the element rules.
#include "data/ds_map.h"

#include <cstdarg>
#include <cstdlib>

#include "script/checksum.h"
#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "platform/console.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/memory.h"
#include "script/string.h"

namespace {

inline uint32_t HashBytesOf(const void* eightBytes) { return CRC32_Compute(eightBytes, 8); }

inline uint32_t HashNumber(double d) { return HashBytesOf(&d); }

bool IsIllegalKeyKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR: return true;
    default: return kind > VALUE_REF;
    }
}

// A temporary value made for one call; released when it goes.
struct TempValue {
    RValue v;
    TempValue() { RValue_InitUndefined(&v); }
    ~TempValue() { RValue_FreeIfOwned(&v); }
    TempValue(const TempValue&) = delete;
    TempValue& operator=(const TempValue&) = delete;
};

} // namespace

CDS_Map::CDS_Map(int32_t bucketCount)
{
    CRC32_InitTable();
    if (bucketCount < 1) bucketCount = 256;
    buckets = static_cast<DsMapBucket*>(
        MemoryManager::Alloc(sizeof(DsMapBucket) * size_t(bucketCount), __FILE__, __LINE__, true));
    if (buckets == nullptr) std::abort();
    mask = bucketCount - 1;
}

CDS_Map::~CDS_Map()
{
    Clear();
    MemoryManager::Free(buckets);
    buckets = nullptr;
    DS_DetachProxy(&proxy);
}

uint32_t CDS_Map::HashKey(const RValue* key)
{
    switch (key->kind & KIND_MASK) {
    case VALUE_REAL: return HashNumber(key->real);
    case VALUE_STRING: return CRC32_String(key->str ? key->str->text : nullptr);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR: return HashBytesOf(&key->bits);
    case VALUE_UNDEFINED:
    case VALUE_UNSET: return 0;
    case VALUE_INT32: return HashNumber(double(key->i32));
    case VALUE_INT64: return HashNumber(double(key->i64));
    case VALUE_BOOL: return HashNumber(key->real);
    case VALUE_REF: return HashNumber(double(int32_t(uint32_t(key->bits))));
    default: return HashNumber(RValue_ToReal(key));
    }
}

DsMapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const
{
    for (DsMapNode* n = buckets[hash & uint32_t(mask)].first; n; n = n->next)
        if (n->hash == hash && DS_Compare(&n->entry.key, key) == 0) return n;
    return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue* key) const
{
    DsMapNode* n = FindNode(key, HashKey(key));
    return n ? &n->entry : nullptr;
}

void CDS_Map::Append(uint32_t hash, const RValue* key, const RValue* value)
{
    auto* node = new DsMapNode{};
    node->hash = hash;
    DS_StoreValue(&node->entry.key, key, proxy);
    DS_StoreValue(&node->entry.value, value, proxy);
    DsMapBucket& bucket = buckets[hash & uint32_t(mask)];
    node->prev = bucket.last;
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++count;
}

void CDS_Map::Unlink(DsMapNode* node)
{
    DsMapBucket& bucket = buckets[node->hash & uint32_t(mask)];
    if (node->prev)
        node->prev->next = node->next;
    else
        bucket.first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        bucket.last = node->prev;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    const uint32_t hash = HashKey(key);
    if (FindNode(key, hash)) return false;
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, key);
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, value);
    Append(hash, key, value);
    return true;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    DsMapNode* n = FindNode(key, HashKey(key));
    if (n == nullptr) {
        Add(key, value);
        return false;
    }
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, value);
    DS_StoreValue(&n->entry.value, value, proxy);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out)
{
    if (IsIllegalKeyKind(key->kind & KIND_MASK)) {
        Code_RaiseError("Illegal key type for ds_map");
        return;
    }
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, key);
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, value);
    const uint32_t hash = HashKey(key);
    DsMapNode* n = FindNode(key, hash);
    if (n == nullptr) {
        if (out) RValue_Assign(out, value);
        Append(hash, key, value);
        return;
    }
    if (out) RValue_Assign(out, &n->entry.value);
    DS_StoreValue(&n->entry.key, key, proxy);
    DS_StoreValue(&n->entry.value, value, proxy);
}

void CDS_Map::Delete(const RValue* key)
{
    DsMapNode* n = FindNode(key, HashKey(key));
    if (n == nullptr) return;
    Unlink(n);
    DS_ReleaseValue(&n->entry.key);
    DS_ReleaseValue(&n->entry.value);
    delete n;
    --count;
}

DsMapEntry* CDS_Map::FindFirst() const
{
    for (int32_t b = 0; b <= mask; ++b)
        if (buckets[b].first) return &buckets[b].first->entry;
    return nullptr;
}

DsMapEntry* CDS_Map::FindLast() const
{
    for (int32_t b = mask; b >= 0; --b)
        if (buckets[b].last) return &buckets[b].last->entry;
    return nullptr;
}

DsMapNode* CDS_Map::NextInOrder(const DsMapNode* node) const
{
    if (node->next) return node->next;
    for (int32_t b = int32_t(node->hash & uint32_t(mask)) + 1; b <= mask; ++b)
        if (buckets[b].first) return buckets[b].first;
    return nullptr;
}

DsMapEntry* CDS_Map::FindNext(const RValue* key) const
{
    // Entries that match by hash all sit in the key's bucket, so the first match there is
    // the first in iteration order.
    DsMapNode* anchor = FindNode(key, HashKey(key));
    if (anchor == nullptr) return nullptr;
    DsMapNode* next = NextInOrder(anchor);
    return next ? &next->entry : nullptr;
}

DsMapEntry* CDS_Map::FindPrevious(const RValue* key) const
{
    DsMapNode* previous = nullptr;
    for (int32_t b = 0; b <= mask; ++b) {
        for (DsMapNode* n = buckets[b].first; n; n = n->next) {
            if (DS_Compare(&n->entry.key, key) == 0) return previous ? &previous->entry : nullptr;
            previous = n;
        }
    }
    return nullptr;
}

void CDS_Map::FreeEntries(bool followFlags)
{
    for (int32_t b = 0; b <= mask; ++b) {
        DsMapNode* n = buckets[b].first;
        while (n) {
            DsMapNode* next = n->next;
            if (followFlags && DS_IsFlagged(&n->entry.value)) DS_DestroyNested(&n->entry.value);
            DS_ReleaseValue(&n->entry.key);
            DS_ReleaseValue(&n->entry.value);
            delete n;
            --count;
            n = next;
        }
        buckets[b].first = buckets[b].last = nullptr;
    }
}

void CDS_Map::Clear()
{
    DsMutexLock hold;
    const uint32_t savedStamp = stamp;
    stamp = DS_STAMP_BUSY;
    FreeEntries(true);
    DS_DetachProxy(&proxy);
    stamp = savedStamp;
}

void CDS_Map::Assign(const CDS_Map* source)
{
    if (source == this || source == nullptr) return;
    FreeEntries(false);
    if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_TYPE_MAP, this);
    for (int32_t b = 0; b <= source->mask; ++b)
        for (const DsMapNode* n = source->buckets[b].first; n; n = n->next)
            Append(n->hash, &n->entry.key, &n->entry.value);
}

bool CDS_Map::AddByName(const char* key, double number, const char* text)
{
    TempValue k, v;
    RValue_InitStringCopy(&k.v, key);
    if (text)
        RValue_InitStringCopy(&v.v, text);
    else
        RValue_InitReal(&v.v, number);
    return Add(&k.v, &v.v);
}

void CDS_Map::AppendUnmatched(const RValue* key, const RValue* value)
{
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, key);
    DS_NoteStore(&proxy, DS_TYPE_MAP, this, value);
    Append(HashKey(key), key, value);
}

// ---- native map interface ----------------------------------------------------------

int32_t CreateDsMap(int32_t count, ...)
{
    // Filling the map writes the collector's shared write context: under the lock too.
    DsMutexLock hold;
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddByName(key, number, text);
    }
    va_end(args);
    const int32_t index = DS_AllocMapSlot();
    DS_GetTable(DS_TYPE_MAP)->slots[index] = map;
    return index;
}

bool DsMapAddNumberByIndex(int32_t index, const char* key, double value)
{
    if (key == nullptr) return false;
    DsMutexLock hold;
    auto* map = static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(index));
    if (map == nullptr) return false;
    map->AddByName(key, value, nullptr);
    return true;
}

bool DsMapAddBoolByIndex(int32_t index, const char* key, uint8_t flag)
{
    if (key == nullptr) return false;
    DsMutexLock hold;
    auto* map = static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(index));
    if (map == nullptr) return false;
    TempValue k;
    RValue_InitStringCopy(&k.v, key);
    RValue value;
    value.real = double(flag);
    value.flags = 0;
    value.kind = VALUE_BOOL;
    map->Add(&k.v, &value);
    return true;
}

void DestroyDsMap(int32_t index, bool quiet)
{
    DsMutexLock hold;
    if (!DS_DestroyMapSlot(index) && !quiet)
        g_MainConsole->Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
}

CDS_Map* DS_GetMap(int32_t index)
{
    DsMutexLock hold;
    return static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(index));
}
