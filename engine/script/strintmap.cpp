#include "script/strintmap.h"

#include <cstdlib>
#include <cstring>

static inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

uint32_t MurmurHash_String(const char* text)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(text);
    const size_t len = std::strlen(text);
    const size_t blocks = len / 4;
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = 0;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl32(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    switch (len & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= c1;
        k = Rotl32(k, 15);
        k *= c2;
        h ^= k;
    }
    h ^= uint32_t(len);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

bool String_Equal(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }

StrIntMap::~StrIntMap() { std::free(entries); }

void StrIntMap::Init()
{
    std::free(entries);
    entries = static_cast<Entry*>(std::calloc(size_t(capacity), sizeof(Entry)));
    count = 0;
    mask = capacity - 1;
    growAt = int32_t(capacity * 0.6);
    growAtIfLongProbes = int32_t(capacity * 0.4);
    longestProbe = 0;
}

void StrIntMap::Grow() { Rehash(capacity * 2); }

void StrIntMap::Rehash(int32_t newCapacity)
{
    Entry* old = entries;
    const int32_t oldCapacity = capacity;
    capacity = newCapacity;
    entries = nullptr;
    Init();
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) Insert(old[i].key, old[i].value);
    std::free(old);
}

void StrIntMap::Insert(const char* key, int32_t value)
{
    if (count > growAt || (longestProbe > 16 && count > growAtIfLongProbes)) Grow();
    ++count;
    Entry carried{value, key, HashOf(key)};
    int32_t pos = carried.hash & mask;
    int32_t dist = 0, probes = 0;
    for (;;) {
        Entry& e = entries[pos];
        if (e.hash == 0) {
            e = carried;
            break;
        }
        if (e.hash == carried.hash && String_Equal(e.key, carried.key)) {
            if (releaseEntry) releaseEntry(&e.key, &e);
            e = carried;
            --count;
            break;
        }
        const int32_t residentDist = (capacity + pos - (e.hash & mask)) & mask;
        if (residentDist < dist) {
            Entry displaced = e;
            e = carried;
            carried = displaced;
            dist = residentDist;
        }
        pos = (pos + 1) & mask;
        ++dist;
        ++probes;
    }
    if (probes > longestProbe) longestProbe = probes;
}

StrIntMap::Entry* StrIntMap::Find(const char* key) const
{
    const int32_t hash = HashOf(key);
    int32_t pos = hash & mask;
    for (int32_t dist = 0;; ++dist) {
        Entry& e = entries[pos];
        if (e.hash == 0) return nullptr;
        if (e.hash == hash && String_Equal(e.key, key)) return &e;
        if (((capacity + pos - (e.hash & mask)) & mask) < dist) return nullptr;
        pos = (pos + 1) & mask;
    }
}

bool StrIntMap::Remove(const char* key)
{
    Entry* e = Find(key);
    if (!e) return false;
    // Backward shift: each following entry away from its home moves up one.
    int32_t pos = int32_t(e - entries);
    for (;;) {
        const int32_t next = (pos + 1) & mask;
        const Entry& n = entries[next];
        if (n.hash == 0 || ((capacity + next - (n.hash & mask)) & mask) == 0) break;
        entries[pos] = n;
        pos = next;
    }
    entries[pos] = Entry{};
    --count;
    return true;
}

void StrIntMap::ShrinkToFit()
{
    int32_t fit = 8;
    while (fit * 3 < count * 10) fit *= 2;
    if (fit < capacity) Rehash(fit);
}
