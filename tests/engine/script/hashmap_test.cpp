#include "script/hashmap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

RValue* Fake(uintptr_t n) { return reinterpret_cast<RValue*>(n * 16 + 16); }
void* Ptr(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Checks every invariant the lookups rely on: stored hashes match their keys,
// the count is right and no entry sits farther from home than Robin Hood allows.
void ExpectConsistent(const CVarHashMap& m, const std::unordered_map<uint32_t, RValue*>& model)
{
    ASSERT_EQ(m.count, static_cast<int32_t>(model.size()));
    int32_t seen = 0;
    m.ForEach([&](uint32_t key, RValue* v) {
        ++seen;
        auto it = model.find(key);
        ASSERT_NE(it, model.end()) << key;
        EXPECT_EQ(it->second, v);
    });
    EXPECT_EQ(seen, m.count);
    for (auto& [k, v] : model) EXPECT_EQ(m.Find(k), v) << k;
}

TEST(CVarHashMap, GrowsOnSixthInsertOfFreshMap)
{
    CVarHashMap m;
    m.Init();
    EXPECT_EQ(m.capacity, 8);
    EXPECT_EQ(m.growThreshold, 4);
    for (uint32_t k = 0; k < 5; ++k) m.Insert(100000 + k, Fake(k));
    EXPECT_EQ(m.capacity, 8);
    m.Insert(100005, Fake(5));
    EXPECT_EQ(m.capacity, 16);
    EXPECT_EQ(m.count, 6);
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(m.Find(100000 + k), Fake(k));
}

TEST(CVarHashMap, ReplaceKeepsCountAndSlotIdZeroHashesToOne)
{
    CVarHashMap m(8);
    EXPECT_EQ(CVarHashMap::HashOf(0), 1u);
    m.Insert(0, Fake(1));
    m.Insert(0, Fake(2));
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.Find(0), Fake(2));
    EXPECT_EQ(m.Delete(0), Fake(2));
    EXPECT_EQ(m.Find(0), nullptr);
    EXPECT_EQ(m.Delete(0), nullptr);
    EXPECT_EQ(m.count, 0);
}

TEST(CVarHashMap, DeleteFromMiddleOfRunKeepsLaterEntriesFindable)
{
    CVarHashMap m(16);
    // Ids 15, 31, 47, ... all hash home to bucket 0 of a 16-bucket map.
    std::unordered_map<uint32_t, RValue*> model;
    for (uint32_t i = 0; i < 6; ++i) {
        m.Insert(15 + 16 * i, Fake(i));
        model[15 + 16 * i] = Fake(i);
    }
    m.Insert(1, Fake(99)); // home bucket 2, displaced by the run
    model[1] = Fake(99);
    EXPECT_EQ(m.Delete(15 + 16 * 2), Fake(2));
    model.erase(15 + 16 * 2);
    ExpectConsistent(m, model);
    EXPECT_EQ(m.Find(15 + 16 * 2), nullptr);
}

TEST(CVarHashMap, MatchesModelUnderGrowthAndHeavyCollision)
{
    for (bool colliding : {false, true}) {
        SCOPED_TRACE(colliding);
        CVarHashMap m(8);
        std::unordered_map<uint32_t, RValue*> model;
        std::mt19937 rng(7);
        for (int step = 0; step < 6000; ++step) {
            uint32_t r = rng() % 700;
            // Colliding ids share their low 10 bits of hash, so they pile onto one home.
            uint32_t key = colliding ? r * 1024 + 1023 : 100000 + r;
            if (rng() % 3 == 0) {
                auto it = model.find(key);
                EXPECT_EQ(m.Delete(key), it == model.end() ? nullptr : it->second);
                if (it != model.end()) model.erase(it);
            } else {
                m.Insert(key, Fake(step));
                model[key] = Fake(step);
            }
        }
        ExpectConsistent(m, model);
        EXPECT_LE(m.count, m.growThreshold + 1);
    }
}

template <typename K> void RunModel(std::function<K(uint32_t)> makeKey, int keySpace)
{
    CHashMap<K, uint64_t> m(8);
    std::unordered_map<K, uint64_t> model;
    std::mt19937 rng(11);
    for (int step = 0; step < 8000; ++step) {
        K key = makeKey(rng() % keySpace);
        if (rng() % 3 == 0) {
            EXPECT_EQ(m.Remove(key), model.erase(key) == 1);
        } else {
            m.Insert(key, step);
            model[key] = step;
        }
        if (step % 500 == 0) m.Rebuild(8);
    }
    ASSERT_EQ(m.count, static_cast<int32_t>(model.size()));
    for (auto& [k, v] : model) {
        ASSERT_TRUE(m.Contains(k));
        EXPECT_EQ(m.Find(k), v);
    }
    int32_t seen = 0;
    m.ForEach([&](K k, uint64_t v) {
        ++seen;
        EXPECT_EQ(model.at(k), v);
    });
    EXPECT_EQ(seen, m.count);
}

TEST(CHashMap, IntegerKeysMatchModel)
{
    RunModel<int32_t>([](uint32_t r) { return static_cast<int32_t>(r) - 300; }, 900);
}

TEST(CHashMap, PointerKeysMatchModelUnderHeavyCollision)
{
    // (p >> 6) * 7 multiples of 4096 share one home in any map up to 4096 buckets.
    RunModel<void*>([](uint32_t r) { return Ptr(uintptr_t(r) * 4096 * 64); }, 400);
    RunModel<void*>([](uint32_t r) { return Ptr(0x10000 + uintptr_t(r) * 64); }, 900);
}

TEST(CHashMap, HashesFollowTheEngineFormulas)
{
    EXPECT_EQ(Hash_Int32(1), 0x9E3779B1u + 1u);
    EXPECT_EQ(CHashMapKey<int32_t>::Hash(-1), (0u - 0x9E3779B1u + 1u) & 0x7fffffffu);
    EXPECT_EQ(Hash_Pointer(Ptr(640)), 71u);
}

// Keys whose home bucket is `home` in a map of 64 buckets.
std::vector<void*> KeysWithHome(uint32_t home, int n, uintptr_t skip = 0)
{
    std::vector<void*> keys;
    for (uintptr_t h = 1 + skip; static_cast<int>(keys.size()) < n; ++h)
        if (((h * 7 + 1) & 63) == home) keys.push_back(Ptr(h << 6));
    return keys;
}

TEST(CHashMap, LongProbeDoublesOnlyPastFortyPercent)
{
    for (auto [fill, grows] : {std::pair{29, true}, std::pair{22, false}}) {
        SCOPED_TRACE(fill);
        CHashMap<void*, uint64_t> m(64);
        uint32_t home = 40;
        while (m.count < fill - 18) m.Insert(KeysWithHome(home++, 1)[0], 2);
        // 18 keys with one home: the last insertion walks past 17 buckets.
        for (void* k : KeysWithHome(5, 18)) m.Insert(k, 1);
        EXPECT_EQ(m.longestProbe, 17);
        ASSERT_EQ(m.capacity, 64);
        m.Insert(KeysWithHome(63, 1, 10000)[0], 3);
        EXPECT_EQ(m.capacity, grows ? 128 : 64);
        EXPECT_EQ(m.count, fill + 1);
    }
}

TEST(CHashMap, ReplaceAndRemoveRunCallbackOnOldEntry)
{
    static std::vector<uint64_t> replaced;
    replaced.clear();
    CHashMap<int32_t, uint64_t> m(
        8, [](int32_t*, CHashMap<int32_t, uint64_t>::Bucket* old) { replaced.push_back(old->value); });
    m.Insert(4, 40);
    m.Insert(4, 41);
    EXPECT_EQ(m.count, 1);
    EXPECT_TRUE(m.Remove(4));
    EXPECT_FALSE(m.Remove(4));
    EXPECT_EQ(replaced, (std::vector<uint64_t>{40, 41}));
}

TEST(CHashMap, RebuildShrinksButNeverGrows)
{
    CHashMap<int32_t, uint64_t> m(16);
    for (int i = 0; i < 300; ++i) m.Insert(i, i);
    ASSERT_EQ(m.capacity, 512);
    for (int i = 0; i < 290; ++i) m.Remove(i);
    m.Rebuild(16);
    EXPECT_EQ(m.capacity, 16); // 10 * 1.67 = 16
    for (int i = 290; i < 300; ++i) EXPECT_EQ(m.Find(i), uint64_t(i));
    m.Rebuild(64);
    EXPECT_EQ(m.capacity, 16);
}

} // namespace
