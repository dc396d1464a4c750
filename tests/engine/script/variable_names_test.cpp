#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/builtin_variables.h"
#include "script/function_registry.h"
#include "script/strintmap.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

TEST(MurmurHash, MatchesReferenceVectors)
{
    EXPECT_EQ(MurmurHash_String(""), 0u);
    EXPECT_EQ(MurmurHash_String("hello"), 0x248BFA47u);
    EXPECT_EQ(MurmurHash_String("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
}

TEST(StrIntMap, GrowsOnSixthKeyAndReplacesEqualKeys)
{
    StrIntMap map;
    EXPECT_EQ(map.capacity, 8);
    EXPECT_EQ(map.growAt, 4);
    const char* keys[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 5; ++i) map.Insert(keys[i], i);
    EXPECT_EQ(map.capacity, 8);
    map.Insert(keys[5], 5);
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.count, 6);
    std::string again = "c"; // equal text, different pointer
    map.Insert(again.c_str(), 42);
    EXPECT_EQ(map.count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map.Get(keys[i], -1), i == 2 ? 42 : i) << keys[i];
    EXPECT_EQ(map.Find("g"), nullptr);
}

TEST(StrIntMap, KeepsEveryKeyFindableUnderLoad)
{
    StrIntMap map;
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) keys.push_back("name_" + std::to_string(i));
    for (int i = 0; i < 2000; ++i) map.Insert(keys[i].c_str(), i);
    EXPECT_EQ(map.count, 2000);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(map.Get(keys[i].c_str(), -1), i);
}

// Removal shifts the entries behind a removed one back, so every other key stays findable
// however the probes ran; shrinking keeps them all.
TEST(StrIntMap, RemovesKeysAndShrinksWithoutLosingTheRest)
{
    StrIntMap map;
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) keys.push_back("key_" + std::to_string(i));
    for (int i = 0; i < 2000; ++i) map.Insert(keys[i].c_str(), i);
    const int32_t grown = map.capacity;
    for (int i = 0; i < 2000; ++i) {
        if (i % 10 == 3) continue;
        ASSERT_TRUE(map.Remove(keys[i].c_str())) << i;
    }
    EXPECT_FALSE(map.Remove("key_0"));
    EXPECT_EQ(map.count, 200);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(map.Get(keys[i].c_str(), -1), i % 10 == 3 ? i : -1) << i;
    map.ShrinkToFit();
    EXPECT_LE(map.capacity, grown / 4);
    for (int i = 3; i < 2000; i += 10) ASSERT_EQ(map.Get(keys[i].c_str(), -1), i) << i;
    map.Insert("after", 7);
    EXPECT_EQ(map.Get("after", -1), 7);
}

class VariableNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Add("x", Getter, nullptr);
        Variable_BuiltIn_Add("y", Getter, nullptr);
        Variable_BuiltIn_BeginGlobals();
        Variable_BuiltIn_Add("room", Getter, nullptr);
        Variable_ResetNames(0, 0);
        g_VariableNames.dynamicNames = true;
    }
    void TearDown() override
    {
        Variable_ResetNames(0, 0);
        Variable_BuiltIn_Free();
    }
    static bool Getter(CInstance*, int32_t, RValue*) { return true; }
    ScriptTest_NameTablesScope names;
};

TEST_F(VariableNames, FindSlotByNameAddsOnceAndKnowsBuiltins)
{
    const int32_t a = Variable_FindSlotByName(nullptr, "alpha");
    EXPECT_EQ(a, 100000);
    EXPECT_EQ(Variable_FindSlotByName(nullptr, "alpha"), a);
    EXPECT_EQ(g_VariableNames.namesUsed, 1);
    EXPECT_EQ(Variable_FindSlotByName(nullptr, "x"), 0);
    EXPECT_EQ(Variable_FindSlotByName(nullptr, "room"), 2);
    EXPECT_EQ(g_VariableNames.namesUsed, 1);
    EXPECT_EQ(Variable_FindSlot(nullptr, "beta"), -1);
    EXPECT_EQ(Variable_FindSlot(nullptr, "y"), 1);
    EXPECT_EQ(Variable_MapFind("alpha"), a);
    EXPECT_EQ(Variable_FindSlotForScope("alpha", 4), a);
    EXPECT_EQ(Variable_FindSlotForScope("alpha", 3), -1);
    EXPECT_EQ(Variable_FindSlotForScope("x", 3), 0);
}

TEST_F(VariableNames, SlotNamesOfEverySpace)
{
    Variable_FindSlotByName(nullptr, "alpha");
    EXPECT_STREQ(Variable_GetSlotName(nullptr, 0), "x");
    EXPECT_STREQ(Variable_GetSlotName(nullptr, 99999), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_GetSlotName(nullptr, -7), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_GetSlotName(nullptr, 100000), "alpha");
    EXPECT_STREQ(Variable_GetSlotName(nullptr, 100001), "<unknown variable>");
    g_VariableNames.dynamicNames = false;
    EXPECT_STREQ(Variable_GetSlotName(nullptr, 100000), "alpha");
}

TEST_F(VariableNames, LinkRegistersDeclaredBlockInOrderThenTheRest)
{
    VariableRef a{"alpha", -1}, b{"x", -1}, c{"beta", -1}, d{"alpha", -1}, e{"depth_late", -1}, f{"y", -1};
    VariableRef* refs[] = {&a, &b, &c, &d, &e, &f, nullptr};
    Variable_RegisterLinkNames(refs, 4, 4);
    EXPECT_EQ(a.id, 100000);
    EXPECT_EQ(b.id, 0);
    EXPECT_EQ(c.id, 100001);
    EXPECT_EQ(d.id, 100000);
    EXPECT_EQ(e.id, -1);
    EXPECT_EQ(g_VariableNames.declaredUsed, 4);

    // A name made at run time during the chunk loop keeps its id.
    const int32_t during = Variable_FindSlotByName(nullptr, "made_by_chunk");
    Variable_ResolveLinkNames(refs, 4);
    EXPECT_EQ(a.id, 100000);
    EXPECT_EQ(b.id, 0);
    EXPECT_EQ(f.id, 1);
    EXPECT_GE(e.id, 100000);
    EXPECT_NE(e.id, during);
    EXPECT_NE(e.id, c.id);
    EXPECT_STREQ(Variable_GetSlotName(nullptr, e.id), "depth_late");
    // Later run-time names never reuse a legacy id.
    const int32_t later = Variable_FindSlotByName(nullptr, "later");
    EXPECT_NE(later, e.id);
    EXPECT_EQ(Variable_FindSlotByName(nullptr, "depth_late"), e.id);
    for (int32_t id : {a.id, c.id, during, e.id, later}) {
        g_VariableNames.dynamicNames = false;
        std::string legacy = Variable_GetSlotName(nullptr, id);
        g_VariableNames.dynamicNames = true;
        EXPECT_EQ(legacy, Variable_GetSlotName(nullptr, id)) << id;
    }
}

TEST_F(VariableNames, LinkCountsBelowOneKeepDefaults)
{
    g_VariableNames.declaredVariableCount = 3;
    g_VariableNames.memberSlotHint = 9;
    VariableRef a{"alpha", -1};
    VariableRef* refs[] = {&a, nullptr};
    Variable_RegisterLinkNames(refs, 0, 0);
    EXPECT_EQ(g_VariableNames.declaredVariableCount, 3);
    EXPECT_EQ(g_VariableNames.memberSlotHint, 9);
    EXPECT_EQ(a.id, 100000);
}

TEST(IntegerText, ParsesPrefixesAndSeparators)
{
    struct Case {
        const char* text;
        bool ok32;
        int32_t value32;
    } cases[] = {
        {"0x1_F", true, 31}, {"1_000", true, 1000}, {"0b101", true, 5},   {"0b1_1", true, 3},
        {"-42", true, -42},  {"12ab", false, 12},   {"", false, 0},       {"1_", false, 1},
        {"0x", false, 0},    {"0xff", true, 255},   {"0x1__f", false, 1}, {"99999999999", true, INT32_MAX},
    };
    for (const Case& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(String_ParseInt32(c.text, &v), c.ok32) << c.text;
        EXPECT_EQ(v, c.value32) << c.text;
    }
    // The 32-bit parse clamps; the 64-bit one holds the value.
    int64_t v64 = 0;
    EXPECT_TRUE(String_ParseInt64("99999999999", &v64));
    EXPECT_EQ(v64, 99999999999);
    EXPECT_TRUE(String_ParseInt64("0x1_0000_0000", &v64));
    EXPECT_EQ(v64, 0x100000000);
    g_StrictNumbers = true;
    EXPECT_FALSE(String_ParseInt64("12ab", &v64));
    EXPECT_EQ(v64, 12);
    g_StrictNumbers = false;
    EXPECT_TRUE(String_ParseInt64("12ab", &v64));
    EXPECT_FALSE(String_ParseInt64("", &v64));
    g_StrictNumbers = true;
}

} // namespace
