#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "script/random.h"
#include "script/string.h"
#include "support/script_runtime.h"

namespace {

RValue RandomCall(void (*native)(RValue&, CInstance*, CInstance*, int32_t, RValue*), std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    native(result, nullptr, nullptr, int32_t(args.size()), args.data());
    return result;
}

std::vector<uint32_t> Draws(int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Random_Next());
    return out;
}

TEST(Random, FixedSeedsGivePinnedSequences)
{
    Random_SeedShifted(0);
    EXPECT_EQ(Draws(4), (std::vector<uint32_t>{3473694700u, 3873705934u, 1301109006u, 3997463045u}));
    Random_SeedShifted(12345);
    EXPECT_EQ(Draws(4), (std::vector<uint32_t>{2670599112u, 3933051648u, 907064960u, 1467223935u}));
    Random_SeedMasked(12345);
    EXPECT_EQ(Draws(4), (std::vector<uint32_t>{1867585156u, 412817204u, 2215759746u, 2693524485u}));
}

TEST(Random, SetSeedZeroReproducesTheStartState)
{
    RandomCall(F_RandomSetSeed, {TestValue_Real(77)});
    RandomCall(F_RandomSetSeed, {TestValue_Real(0)});
    RandomState state;
    Random_SaveState(&state);
    EXPECT_EQ((std::vector<uint32_t>(state.words, state.words + 4)), (std::vector<uint32_t>{38, 162, 567, 1890}));
    EXPECT_EQ(state.index, 0u);
    EXPECT_EQ(RandomCall(F_RandomGetSeed, {}).real, 0.0);
    EXPECT_EQ(Draws(2), (std::vector<uint32_t>{3473694700u, 3873705934u}));
}

TEST(Random, SeedRulesAndTheStoredSeed)
{
    RandomState state;
    RandomCall(F_RandomSetSeed, {TestValue_Real(4000000000.0)});
    Random_SaveState(&state);
    for (uint32_t w : state.words) EXPECT_LE(w, 65535u);
    EXPECT_EQ(RandomCall(F_RandomGetSeed, {}).real, 4000000000.0);

    RandomCall(F_RandomSetSeed, {TestValue_Real(4000000000.0), TestValue_Real(0)}); // two arguments: rule B
    Random_SaveState(&state);
    bool anyWide = false;
    for (uint32_t w : state.words) {
        EXPECT_LE(w, 2147483647u);
        anyWide |= w > 65535u;
    }
    EXPECT_TRUE(anyWide);

    RValue seed = RandomCall(F_Randomize, {});
    EXPECT_EQ(seed.Kind(), VALUE_REAL);
    EXPECT_EQ(RandomCall(F_RandomGetSeed, {}).real, seed.real);
}

TEST(Random, SavedStateRepeatsDraws)
{
    Random_SeedShifted(99);
    Draws(5);
    RandomState saved;
    Random_SaveState(&saved);
    std::vector<uint32_t> first = Draws(20);
    Random_RestoreState(&saved);
    EXPECT_EQ(Draws(20), first);
}

TEST(Random, Int64DrawsLowWordThenHighWord)
{
    Random_SeedShifted(5);
    RandomState saved;
    Random_SaveState(&saved);
    uint64_t lo = Random_Next();
    uint64_t hi = Random_Next();
    int64_t v = int64_t(((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull);
    Random_RestoreState(&saved);
    EXPECT_EQ(Random_Int64(1000003), v % 1000003);
    Random_RestoreState(&saved);
    EXPECT_EQ(Random_Int64(-1000003), -(v % 1000003));
}

TEST(Random, BuiltinRanges)
{
    Random_SeedShifted(1);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomCall(F_IRandom, {TestValue_Real(0)}).real, 0.0);
        double neg = RandomCall(F_IRandom, {TestValue_Real(-3)}).real;
        EXPECT_TRUE(neg >= -3 && neg <= 0 && neg == std::floor(neg)) << neg;
        double r = RandomCall(F_IRandomRange, {TestValue_Real(5), TestValue_Real(2)}).real;
        EXPECT_TRUE(r >= 2 && r <= 5 && r == std::floor(r)) << r;
        double x = RandomCall(F_RandomRange, {TestValue_Real(5), TestValue_Real(2)}).real;
        EXPECT_TRUE(x >= 2 && x < 5) << x;
        double n = RandomCall(F_Random, {TestValue_Real(-2)}).real;
        EXPECT_TRUE(n > -2 && n <= 0) << n;
    }
    EXPECT_EQ(RandomCall(F_Random, {TestValue_Real(0)}).real, 0.0);
}

TEST(Random, ChooseCopiesAnArgument)
{
    RValue none = RandomCall(F_Choose, {});
    EXPECT_EQ(none.Kind(), VALUE_REAL);
    EXPECT_EQ(none.real, 0.0);

    RValue text;
    RValue_InitStringCopy(&text, "a");
    RValue picked = RandomCall(F_Choose, {text});
    ASSERT_EQ(picked.Kind(), VALUE_STRING);
    EXPECT_STREQ(picked.str->Text(), "a");
    RValue_FreeIfOwned(&picked);
    RValue_FreeIfOwned(&text);

    bool seen[3] = {};
    for (int i = 0; i < 100; ++i)
        seen[int(RandomCall(F_Choose, {TestValue_Real(0), TestValue_Real(1), TestValue_Real(2)}).real)] = true;
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(Random, ReadOnlySeedRefusesReseeding)
{
    Random_SeedShifted(3);
    g_RandomSeedReadOnly = true;
    for (auto native : {F_Randomize, F_RandomSetSeed})
        EXPECT_EQ(ScriptTest_RaisedBy([&] { RandomCall(native, {TestValue_Real(1)}); }),
                  "The random number seed is set to be read-only");
    g_RandomSeedReadOnly = false;
    EXPECT_EQ(Random_GetSeed(), 3u);
}

} // namespace
