// Open-addressing hash maps with Robin Hood probing and backward-shift deletion.
//
// CVarHashMap holds the members of every script object (slot id -> value slot).
// CHashMap<K, V> is the generic map keyed by a 32-bit integer or a pointer.
// Every stored hash is non-zero and below 2^31: hash 0 marks an empty bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct RValue;

// Bucket arrays come from the memory manager, zero-filled.
void* HashMap_AllocBuckets(size_t bytes);
void HashMap_FreeBuckets(void* buckets);

inline uint32_t Hash_Int32(int32_t key) { return static_cast<uint32_t>(key) * 0x9E3779B1u + 1u; }
inline uint32_t Hash_Pointer(const void* p) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) >> 6) * 7u + 1u);
}
inline bool Hash_Int32Equal(int32_t a, int32_t b) { return a == b; }

// ---------------------------------------------------------------------------
// Member map of a script object: slot id -> value slot.
// A slot id's hash is (id + 1) & 0x7fffffff, so a hash identifies its id and
// lookups compare hashes only.
struct CVarHashMap {
    struct Bucket {
        RValue* value;
        uint32_t key;
        uint32_t hash;
    };

    int32_t capacity = 0;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;
    Bucket* buckets = nullptr;

    static constexpr int32_t DefaultCapacity = 8;

    static uint32_t HashOf(uint32_t key) { return (key + 1u) & 0x7fffffffu; }

    CVarHashMap() = default;
    explicit CVarHashMap(int32_t initialCapacity) { Init(initialCapacity); }
    ~CVarHashMap() { Release(); }
    CVarHashMap(const CVarHashMap&) = delete;
    CVarHashMap& operator=(const CVarHashMap&) = delete;

    // capacity must be a power of two.
    void Init(int32_t initialCapacity = DefaultCapacity);
    // Frees the bucket array; the map is empty and unusable until Init.
    void Release();
    // Forgets every entry, keeping the bucket array.
    void Clear();

    RValue* Find(uint32_t key) const {
        const uint32_t h = HashOf(key);
        uint32_t b = h & static_cast<uint32_t>(mask);
        // Most lookups end in their home bucket.
        if (buckets[b].hash == h) return buckets[b].value;
        for (uint32_t dist = 0;; ++dist) {
            const Bucket& e = buckets[b];
            if (e.hash == 0) return nullptr;
            if (e.hash == h) return e.value;
            if (((static_cast<uint32_t>(capacity) + b - (e.hash & mask)) & mask) < dist) return nullptr;
            b = (b + 1) & mask;
        }
    }

    // Replaces the value when the id is present.
    void Insert(uint32_t key, RValue* value);
    // Removes the id; answers the value it held, or null when absent.
    RValue* Delete(uint32_t key);

    // Visits (key, value) of every entry in bucket order.
    template <typename F>
    void ForEach(F&& f) const {
        for (int32_t i = 0; i < capacity; ++i)
            if (static_cast<int32_t>(buckets[i].hash) > 0) f(buckets[i].key, buckets[i].value);
    }

private:
    void Grow();
    void Place(uint32_t key, RValue* value, uint32_t hash);
};
static_assert(sizeof(CVarHashMap::Bucket) == 16);

// ---------------------------------------------------------------------------
// Generic map. Keys are hashed and compared through CHashMapKey<K>; a later
// subsystem with its own key type adds a specialisation.
template <typename K, typename Enable = void>
struct CHashMapKey;

template <typename K>
struct CHashMapKey<K, std::enable_if_t<std::is_integral_v<K> && sizeof(K) == 4>> {
    static uint32_t Hash(K k) { return Hash_Int32(static_cast<int32_t>(k)) & 0x7fffffffu; }
    static bool Equal(K a, K b) { return a == b; }
};

template <typename K>
struct CHashMapKey<K, std::enable_if_t<std::is_pointer_v<K>>> {
    static uint32_t Hash(K p) { return Hash_Pointer(p) & 0x7fffffffu; }
    static bool Equal(K a, K b) { return a == b; }
};

template <typename K, typename V, typename Traits = CHashMapKey<K>>
class CHashMap {
public:
    struct Bucket {
        V value;
        K key;
        int32_t hash;
    };
    // Called with the old entry's key and bucket before it is replaced or removed.
    using ReplaceCallback = void (*)(K* key, Bucket* old);

    int32_t capacity = 0;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;
    Bucket* buckets = nullptr;
    ReplaceCallback onReplace = nullptr;
    int32_t longestProbe = 0;
    int32_t fortyPercent = 0;

    static constexpr int32_t MaxProbeBeforeGrowth = 16;

    CHashMap() = default;
    explicit CHashMap(int32_t initialCapacity, ReplaceCallback callback = nullptr) {
        Init(initialCapacity);
        onReplace = callback;
    }
    ~CHashMap() { Release(); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // capacity must be a power of two.
    void Init(int32_t initialCapacity) {
        Release();
        Allocate(initialCapacity);
    }

    void Release() {
        if (buckets) HashMap_FreeBuckets(buckets);
        buckets = nullptr;
        capacity = count = mask = growThreshold = fortyPercent = longestProbe = 0;
    }

    // Forgets every entry (no callbacks), keeping the bucket array.
    void Clear() {
        if (buckets) std::memset(static_cast<void*>(buckets), 0, sizeof(Bucket) * capacity);
        count = 0;
        longestProbe = 0;
    }

    V* FindSlot(K key) const {
        if (!buckets) return nullptr;
        const int32_t i = IndexOf(key, Traits::Hash(key));
        return i < 0 ? nullptr : &buckets[i].value;
    }

    // The value stored under key, or a value-initialised V (null) when absent.
    V Find(K key) const {
        V* slot = FindSlot(key);
        return slot ? *slot : V{};
    }

    bool Contains(K key) const { return FindSlot(key) != nullptr; }

    void Insert(K key, V value) {
        if (count > growThreshold || (longestProbe > MaxProbeBeforeGrowth && count > fortyPercent))
            Resize(capacity * 2);
        ++count;
        Place(key, value, static_cast<int32_t>(Traits::Hash(key)));
    }

    // Removes the key; answers whether it was present.
    bool Remove(K key) {
        if (!buckets) return false;
        int32_t b = IndexOf(key, Traits::Hash(key));
        if (b < 0) return false;
        if (onReplace) onReplace(&buckets[b].key, &buckets[b]);
        for (;;) {
            const int32_t next = (b + 1) & mask;
            const Bucket& n = buckets[next];
            if (n.hash == 0 || Distance(next, n.hash) == 0) break;
            buckets[b] = n;
            b = next;
        }
        std::memset(static_cast<void*>(&buckets[b]), 0, sizeof(Bucket));
        --count;
        return true;
    }

    // Shrinks to the next power of two not below max(minimum, count * 5/3),
    // only when that does not exceed the current capacity.
    void Rebuild(int32_t minimum) {
        int32_t want = static_cast<int32_t>(count * 1.6666666);
        if (want < minimum) want = minimum;
        int32_t cap = 1;
        while (cap < want) cap <<= 1;
        if (cap <= capacity) Resize(cap);
    }

    // Visits (key, value) of every entry in bucket order.
    template <typename F>
    void ForEach(F&& f) const {
        for (int32_t i = 0; i < capacity; ++i)
            if (buckets[i].hash > 0) f(buckets[i].key, buckets[i].value);
    }

private:
    int32_t Distance(int32_t b, int32_t hash) const { return (capacity + b - (hash & mask)) & mask; }

    int32_t IndexOf(K key, uint32_t h) const {
        int32_t b = static_cast<int32_t>(h) & mask;
        for (int32_t dist = 0;; ++dist) {
            const Bucket& e = buckets[b];
            if (e.hash == 0) return -1;
            if (static_cast<uint32_t>(e.hash) == h && Traits::Equal(e.key, key)) return b;
            if (Distance(b, e.hash) < dist) return -1;
            b = (b + 1) & mask;
        }
    }

    void Allocate(int32_t cap) {
        buckets = static_cast<Bucket*>(HashMap_AllocBuckets(sizeof(Bucket) * cap));
        capacity = cap;
        mask = cap - 1;
        count = 0;
        longestProbe = 0;
        growThreshold = static_cast<int32_t>(cap * 0.6);
        fortyPercent = static_cast<int32_t>(cap * 0.4);
    }

    void Resize(int32_t cap) {
        Bucket* old = buckets;
        const int32_t oldCap = capacity;
        Allocate(cap);
        for (int32_t i = 0; i < oldCap; ++i)
            if (old[i].hash > 0) {
                ++count;
                Place(old[i].key, old[i].value, old[i].hash);
            }
        if (old) HashMap_FreeBuckets(old);
    }

    void Place(K key, V value, int32_t hash) {
        Bucket carried{value, key, hash};
        int32_t b = hash & mask;
        int32_t dist = 0;
        int32_t steps = 0;
        for (;; ++steps) {
            Bucket& e = buckets[b];
            if (e.hash == 0) {
                e = carried;
                break;
            }
            if (e.hash == carried.hash && Traits::Equal(e.key, carried.key)) {
                if (onReplace) onReplace(&e.key, &e);
                e.value = carried.value;
                --count;
                break;
            }
            const int32_t residentDist = Distance(b, e.hash);
            if (residentDist < dist) {
                Bucket tmp = e;
                e = carried;
                carried = tmp;
                dist = residentDist;
            }
            b = (b + 1) & mask;
            ++dist;
        }
        if (steps > longestProbe) longestProbe = steps;
    }
};
