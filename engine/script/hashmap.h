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
inline uint32_t Hash_Pointer(const void* p)
{
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) >> 6) * 7u + 1u);
}
inline bool Hash_Int32Equal(int32_t a, int32_t b) { return a == b; }

// The table both maps share: capacity (a power of two), count, mask, grow
// threshold and the bucket array, in that order. Derived supplies
//   static uint32_t HashOf(K), static bool SameKey(K, K),
//   void OnReplace(Bucket&), void NoteProbe(int32_t steps) and void OnResize().
template <typename Derived, typename K, typename V> class RobinHoodTable {
public:
    struct Bucket {
        V value;
        K key;
        uint32_t hash;
    };

    int32_t capacity = 0;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;
    Bucket* buckets = nullptr;

    RobinHoodTable() = default;
    ~RobinHoodTable() { FreeBuckets(); }
    RobinHoodTable(const RobinHoodTable&) = delete;
    RobinHoodTable& operator=(const RobinHoodTable&) = delete;

    // Visits (key, value) of every entry in bucket order.
    template <typename F> void ForEach(F&& f) const
    {
        for (int32_t i = 0; i < capacity; ++i)
            if (static_cast<int32_t>(buckets[i].hash) > 0) f(buckets[i].key, buckets[i].value);
    }

    // Forgets every entry (no callbacks), keeping the bucket array.
    void Clear()
    {
        if (buckets) std::memset(static_cast<void*>(buckets), 0, sizeof(Bucket) * capacity);
        count = 0;
        Self().OnResize();
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    uint32_t Distance(uint32_t b, uint32_t hash) const
    {
        return (static_cast<uint32_t>(capacity) + b - (hash & static_cast<uint32_t>(mask))) &
               static_cast<uint32_t>(mask);
    }

    // The bucket holding the key, or -1.
    int32_t IndexOf(K key) const
    {
        if (!buckets) return -1;
        const uint32_t h = Derived::HashOf(key);
        uint32_t b = h & static_cast<uint32_t>(mask);
        // Most lookups end in their home bucket.
        if (buckets[b].hash == h && Derived::SameKey(buckets[b].key, key)) return static_cast<int32_t>(b);
        for (uint32_t dist = 0;; ++dist) {
            const Bucket& e = buckets[b];
            if (e.hash == 0 || Distance(b, e.hash) < dist) return -1;
            if (e.hash == h && Derived::SameKey(e.key, key)) return static_cast<int32_t>(b);
            b = (b + 1) & static_cast<uint32_t>(mask);
        }
    }

    void Allocate(int32_t cap)
    {
        buckets = static_cast<Bucket*>(HashMap_AllocBuckets(sizeof(Bucket) * cap));
        capacity = cap;
        mask = cap - 1;
        count = 0;
        growThreshold = static_cast<int32_t>(cap * 0.6);
        Self().OnResize();
    }

    void FreeBuckets()
    {
        if (buckets) HashMap_FreeBuckets(buckets);
        buckets = nullptr;
        capacity = count = mask = growThreshold = 0;
    }

    // Re-inserts every entry into a fresh array of cap buckets.
    void Resize(int32_t cap)
    {
        Bucket* old = buckets;
        const int32_t oldCap = capacity;
        Allocate(cap);
        for (int32_t i = 0; i < oldCap; ++i)
            if (static_cast<int32_t>(old[i].hash) > 0) {
                ++count;
                Place(old[i].key, old[i].value, old[i].hash);
            }
        if (old) HashMap_FreeBuckets(old);
    }

    // Robin Hood insertion of an entry already counted; a present key is
    // overwritten and the count given back.
    void Place(K key, V value, uint32_t hash)
    {
        Bucket carried{value, key, hash};
        uint32_t b = hash & static_cast<uint32_t>(mask);
        uint32_t dist = 0;
        int32_t steps = 0;
        for (;; ++steps) {
            Bucket& e = buckets[b];
            if (e.hash == 0) {
                e = carried;
                break;
            }
            if (e.hash == carried.hash && Derived::SameKey(e.key, carried.key)) {
                Self().OnReplace(e);
                e.value = carried.value;
                --count;
                break;
            }
            const uint32_t residentDist = Distance(b, e.hash);
            if (residentDist < dist) {
                const Bucket tmp = e;
                e = carried;
                carried = tmp;
                dist = residentDist;
            }
            b = (b + 1) & static_cast<uint32_t>(mask);
            ++dist;
        }
        Self().NoteProbe(steps);
    }

    // Backward-shift deletion of the entry in bucket b.
    void RemoveAt(int32_t at)
    {
        uint32_t b = static_cast<uint32_t>(at);
        for (;;) {
            const uint32_t next = (b + 1) & static_cast<uint32_t>(mask);
            const Bucket& n = buckets[next];
            if (n.hash == 0 || Distance(next, n.hash) == 0) break;
            buckets[b] = n;
            b = next;
        }
        std::memset(static_cast<void*>(&buckets[b]), 0, sizeof(Bucket));
        --count;
    }
};

// ---------------------------------------------------------------------------
// Member map of a script object: slot id -> value slot. A slot id's hash is
// (id + 1) & 0x7fffffff, so a hash identifies its id and lookups compare
// hashes only.
struct CVarHashMap : RobinHoodTable<CVarHashMap, uint32_t, RValue*> {
    static constexpr int32_t DefaultCapacity = 8;

    static uint32_t HashOf(uint32_t key) { return (key + 1u) & 0x7fffffffu; }
    static bool SameKey(uint32_t, uint32_t) { return true; }
    void OnReplace(Bucket&) {}
    void NoteProbe(int32_t) {}
    void OnResize() {}

    CVarHashMap() = default;
    explicit CVarHashMap(int32_t initialCapacity) { Init(initialCapacity); }

    // capacity must be a power of two.
    void Init(int32_t initialCapacity = DefaultCapacity)
    {
        FreeBuckets();
        Allocate(initialCapacity);
    }
    // Frees the bucket array; the map is empty and unusable until Init.
    void Release() { FreeBuckets(); }

    RValue* Find(uint32_t key) const
    {
        const int32_t b = IndexOf(key);
        return b < 0 ? nullptr : buckets[b].value;
    }

    // Replaces the value when the id is present. Grows when the count before
    // the insertion exceeds the threshold.
    void Insert(uint32_t key, RValue* value)
    {
        if (count > growThreshold) Resize(capacity * 2);
        ++count;
        Place(key, value, HashOf(key));
    }

    // Removes the id; answers the value it held, or null when absent.
    RValue* Delete(uint32_t key)
    {
        const int32_t b = IndexOf(key);
        if (b < 0) return nullptr;
        RValue* removed = buckets[b].value;
        RemoveAt(b);
        return removed;
    }
};
static_assert(sizeof(CVarHashMap::Bucket) == 16);

// ---------------------------------------------------------------------------
// Generic map. Keys are hashed and compared through CHashMapKey<K>; a later
// subsystem with its own key type adds a specialisation.
template <typename K, typename Enable = void> struct CHashMapKey;

template <typename K> struct CHashMapKey<K, std::enable_if_t<std::is_integral_v<K> && sizeof(K) == 4>> {
    static uint32_t Hash(K k) { return Hash_Int32(static_cast<int32_t>(k)) & 0x7fffffffu; }
    static bool Equal(K a, K b) { return a == b; }
};

template <typename K> struct CHashMapKey<K, std::enable_if_t<std::is_pointer_v<K>>> {
    static uint32_t Hash(K p) { return Hash_Pointer(p) & 0x7fffffffu; }
    static bool Equal(K a, K b) { return a == b; }
};

template <typename K, typename V, typename Traits = CHashMapKey<K>>
class CHashMap : public RobinHoodTable<CHashMap<K, V, Traits>, K, V> {
    using Base = RobinHoodTable<CHashMap<K, V, Traits>, K, V>;
    friend Base;

public:
    using Bucket = typename Base::Bucket;
    // Called with the old entry's key and bucket before it is replaced or removed.
    using ReplaceCallback = void (*)(K* key, Bucket* old);

    ReplaceCallback onReplace = nullptr;
    int32_t longestProbe = 0;
    int32_t fortyPercent = 0;

    static constexpr int32_t MaxProbeBeforeGrowth = 16;

    CHashMap() = default;
    explicit CHashMap(int32_t initialCapacity, ReplaceCallback callback = nullptr)
    {
        Init(initialCapacity);
        onReplace = callback;
    }

    // capacity must be a power of two.
    void Init(int32_t initialCapacity)
    {
        Release();
        this->Allocate(initialCapacity);
    }

    void Release()
    {
        this->FreeBuckets();
        fortyPercent = longestProbe = 0;
    }

    V* FindSlot(K key) const
    {
        const int32_t b = this->IndexOf(key);
        return b < 0 ? nullptr : &this->buckets[b].value;
    }

    // The value stored under key, or a value-initialised V (null) when absent.
    V Find(K key) const
    {
        V* slot = FindSlot(key);
        return slot ? *slot : V{};
    }

    bool Contains(K key) const { return FindSlot(key) != nullptr; }

    // Grows first when the count exceeds the threshold, or when a long probe
    // was seen and the map is over 40 percent full.
    void Insert(K key, V value)
    {
        if (this->count > this->growThreshold || (longestProbe > MaxProbeBeforeGrowth && this->count > fortyPercent))
            this->Resize(this->capacity * 2);
        ++this->count;
        this->Place(key, value, HashOf(key));
    }

    // Removes the key; answers whether it was present.
    bool Remove(K key)
    {
        const int32_t b = this->IndexOf(key);
        if (b < 0) return false;
        if (onReplace) onReplace(&this->buckets[b].key, &this->buckets[b]);
        this->RemoveAt(b);
        return true;
    }

    // Shrinks to the next power of two not below max(minimum, count * 5/3),
    // only when that does not exceed the current capacity.
    void Rebuild(int32_t minimum)
    {
        int32_t want = static_cast<int32_t>(this->count * 1.6666666);
        if (want < minimum) want = minimum;
        int32_t cap = 1;
        while (cap < want) cap <<= 1;
        if (cap <= this->capacity) this->Resize(cap);
    }

private:
    static uint32_t HashOf(K key) { return Traits::Hash(key); }
    static bool SameKey(K a, K b) { return Traits::Equal(a, b); }
    void OnReplace(Bucket& e)
    {
        if (onReplace) onReplace(&e.key, &e);
    }
    void NoteProbe(int32_t steps)
    {
        if (steps > longestProbe) longestProbe = steps;
    }
    // A fresh or emptied array measures its probes anew.
    void OnResize()
    {
        fortyPercent = static_cast<int32_t>(this->capacity * 0.4);
        longestProbe = 0;
    }
};
