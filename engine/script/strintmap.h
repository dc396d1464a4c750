// String-keyed hashing shared by the name tables: MurmurHash3 over a C text and
// a Robin Hood map from text to a 32-bit value.
#pragma once

#include <cstdint>

// MurmurHash3, x86 32-bit variant, seed 0, over the bytes before the NUL.
uint32_t MurmurHash_String(const char* text);
// Byte-wise equality of two NUL-terminated texts.
bool String_Equal(const char* a, const char* b);

// Open addressing with linear probing and Robin Hood displacement. Keys are not
// copied: the caller's text must outlive its entry. A stored hash of 0 marks an
// empty entry, so stored hashes are the Murmur hash with bit 31 cleared and
// never 0 (see HashOf).
struct StrIntMap {
    struct Entry {
        int32_t value;
        const char* key;
        int32_t hash;
    };
    using ReleaseEntry = void (*)(const char** key, Entry* entry);

    int32_t capacity = 8;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t growAt = 0;
    Entry* entries = nullptr;
    ReleaseEntry releaseEntry = nullptr;
    int32_t longestProbe = 0;
    int32_t growAtIfLongProbes = 0;

    StrIntMap() { Init(); }
    explicit StrIntMap(int32_t initialCapacity) : capacity(initialCapacity) { Init(); }
    ~StrIntMap();
    StrIntMap(const StrIntMap&) = delete;
    StrIntMap& operator=(const StrIntMap&) = delete;

    // Makes a zero-filled entry array of the current capacity (a power of two)
    // and resets the count, mask, thresholds and longest probe.
    void Init();
    void Insert(const char* key, int32_t value);
    Entry* Find(const char* key) const;
    // Takes the key's entry out (no release callback); false when absent.
    bool Remove(const char* key);
    // Moves the entries into the smallest array they fill to at most 30
    // percent, when that is smaller than the current one.
    void ShrinkToFit();
    // Value for the key, or the fallback when absent.
    int32_t Get(const char* key, int32_t fallback) const
    {
        const Entry* e = Find(key);
        return e ? e->value : fallback;
    }

    static int32_t HashOf(const char* key)
    {
        uint32_t h = MurmurHash_String(key) & 0x7FFFFFFFu;
        return int32_t(h ? h : 1u);
    }

private:
    void Grow();
    void Rehash(int32_t newCapacity);
};
