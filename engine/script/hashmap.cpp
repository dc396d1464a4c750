#include "script/hashmap.h"

#include "script/memory.h"

void* HashMap_AllocBuckets(size_t bytes) { return MemoryManager::Alloc(bytes, __FILE__, __LINE__, true); }

void HashMap_FreeBuckets(void* buckets) { MemoryManager::Free(buckets); }

void CVarHashMap::Init(int32_t initialCapacity) {
    Release();
    buckets = static_cast<Bucket*>(HashMap_AllocBuckets(sizeof(Bucket) * initialCapacity));
    capacity = initialCapacity;
    mask = initialCapacity - 1;
    count = 0;
    growThreshold = static_cast<int32_t>(initialCapacity * 0.6);
}

void CVarHashMap::Release() {
    if (buckets) HashMap_FreeBuckets(buckets);
    buckets = nullptr;
    capacity = count = mask = growThreshold = 0;
}

void CVarHashMap::Clear() {
    if (buckets) std::memset(static_cast<void*>(buckets), 0, sizeof(Bucket) * capacity);
    count = 0;
}

void CVarHashMap::Insert(uint32_t key, RValue* value) {
    if (count > growThreshold) Grow();
    ++count;
    Place(key, value, HashOf(key));
}

void CVarHashMap::Place(uint32_t key, RValue* value, uint32_t hash) {
    Bucket carried{value, key, hash};
    uint32_t b = hash & static_cast<uint32_t>(mask);
    uint32_t dist = 0;
    for (;;) {
        Bucket& e = buckets[b];
        if (e.hash == 0) {
            e = carried;
            return;
        }
        if (e.hash == carried.hash) {
            e.value = carried.value;
            --count;
            return;
        }
        const uint32_t residentDist = (static_cast<uint32_t>(capacity) + b - (e.hash & mask)) & mask;
        if (residentDist < dist) {
            const Bucket tmp = e;
            e = carried;
            carried = tmp;
            dist = residentDist;
        }
        b = (b + 1) & mask;
        ++dist;
    }
}

void CVarHashMap::Grow() {
    Bucket* old = buckets;
    const int32_t oldCap = capacity;
    buckets = static_cast<Bucket*>(HashMap_AllocBuckets(sizeof(Bucket) * oldCap * 2));
    capacity = oldCap * 2;
    mask = capacity - 1;
    growThreshold = static_cast<int32_t>(capacity * 0.6);
    for (int32_t i = 0; i < oldCap; ++i)
        if (static_cast<int32_t>(old[i].hash) > 0) Place(old[i].key, old[i].value, old[i].hash);
    HashMap_FreeBuckets(old);
}

RValue* CVarHashMap::Delete(uint32_t key) {
    const uint32_t h = HashOf(key);
    uint32_t b = h & static_cast<uint32_t>(mask);
    for (uint32_t dist = 0;; ++dist) {
        const Bucket& e = buckets[b];
        if (e.hash == 0) return nullptr;
        if (e.hash == h) break;
        if (((static_cast<uint32_t>(capacity) + b - (e.hash & mask)) & mask) < dist) return nullptr;
        b = (b + 1) & mask;
    }
    RValue* removed = buckets[b].value;
    for (;;) {
        const uint32_t next = (b + 1) & mask;
        const Bucket& n = buckets[next];
        if (n.hash == 0 || (n.hash & mask) == next) break;
        buckets[b] = n;
        b = next;
    }
    buckets[b] = Bucket{nullptr, 0, 0};
    --count;
    return removed;
}
