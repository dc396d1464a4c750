// CDS_Map: key hashing and matching, iteration order, find next and previous, copy, and
// the native map interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/checksum.h"
#include "engine/data/ds_fixture.h"
#include "platform/console.h"
#include "script/string.h"

namespace {

class DsMap : public DsTest {
protected:
    CDS_Map* map = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        map = Map(NewMap());
    }
    static RValue Str(const char* text)
    {
        RValue v;
        RValue_InitStringCopy(&v, text);
        return v;
    }
    static RValue Int32(int32_t i)
    {
        RValue v;
        RValue_InitInt32(&v, i);
        return v;
    }
    static std::vector<double> Keys(const CDS_Map* m)
    {
        std::vector<double> keys;
        m->ForEach([&](const RValue* key, const RValue*) { keys.push_back(key->real); });
        return keys;
    }
    static uint32_t Bucket(double d, uint32_t mask) { return CRC32_Compute(&d, 8) & mask; }
};

TEST_F(DsMap, AddKeepsTheFirstValueAndSetReplacesIt)
{
    RValue a = Str("a"), one = Num(1), two = Num(2);
    EXPECT_TRUE(map->Add(&a, &one));
    EXPECT_FALSE(map->Add(&a, &two));
    EXPECT_EQ(map->Find(&a)->value.real, 1.0);
    map->Set(&a, &two);
    EXPECT_EQ(map->Find(&a)->value.real, 2.0);
    EXPECT_TRUE(map->Replace(&a, &one));
    RValue b = Str("b");
    EXPECT_FALSE(map->Replace(&b, &two)) << "a missing key is added";
    EXPECT_EQ(map->Size(), 2);
    RValue_Free(&a);
    RValue_Free(&b);
}

TEST_F(DsMap, OneInt32OneInt64OneAndTrueShareAnEntryButTextOneDoesNot)
{
    RValue number = Num(1), int32 = Int32(1), int64, boolean = TestValue_Bool(true), text = Str("1");
    RValue_InitInt64(&int64, 1);
    EXPECT_EQ(CDS_Map::HashKey(&number), CDS_Map::HashKey(&int32));
    EXPECT_EQ(CDS_Map::HashKey(&number), CDS_Map::HashKey(&int64));
    EXPECT_EQ(CDS_Map::HashKey(&number), CDS_Map::HashKey(&boolean));
    map->Add(&int32, &number);
    for (const RValue* key : {&number, &int32, &int64, &boolean}) EXPECT_TRUE(map->Exists(key));
    EXPECT_FALSE(map->Exists(&text));
    map->Set(&number, &number);
    EXPECT_EQ(map->FindFirst()->key.kind, VALUE_REAL) << "a set overwrites the stored key";
    RValue_Free(&text);
}

TEST_F(DsMap, KeyHashesByKind)
{
    RValue undefined, empty = Str("");
    RValue_InitUndefined(&undefined);
    double d = 2.5;
    RValue text = Str("key"), real = Num(d);
    EXPECT_EQ(CDS_Map::HashKey(&undefined), 0u);
    EXPECT_EQ(CDS_Map::HashKey(&empty), 0xFFFFFFFFu);
    EXPECT_EQ(CDS_Map::HashKey(&text), CRC32_String("key"));
    EXPECT_EQ(CDS_Map::HashKey(&real), CRC32_Compute(&d, 8));
    RValue_Free(&empty);
    RValue_Free(&text);
}

TEST_F(DsMap, IterationFollowsBucketsThenInsertionOrder)
{
    std::vector<double> keys;
    for (int i = 0; i < 40; ++i) {
        RValue k = Num(i);
        map->Add(&k, &k);
        keys.push_back(i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](double a, double b) { return Bucket(a, 255) < Bucket(b, 255); });
    EXPECT_EQ(Keys(map), keys);

    // Delete and re-add moves a key to the end of its bucket.
    CDS_Map* small = Map(NewMap(1));
    for (double d : {1.0, 2.0, 3.0}) {
        RValue k = Num(d);
        small->Add(&k, &k);
    }
    RValue two = Num(2);
    small->Delete(&two);
    small->Add(&two, &two);
    EXPECT_EQ(Keys(small), (std::vector<double>{1, 3, 2}));
}

TEST_F(DsMap, FourBucketsAreVisitedFromBucketZero)
{
    CDS_Map* four = Map(NewMap(4));
    EXPECT_EQ(four->mask, 3);
    std::vector<double> keys;
    for (int i = 0; i < 12; ++i) {
        RValue k = Num(i);
        four->Add(&k, &k);
        keys.push_back(i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](double a, double b) { return Bucket(a, 3) < Bucket(b, 3); });
    EXPECT_EQ(Keys(four), keys);
    EXPECT_EQ(Bucket(four->FindFirst()->key.real, 3), Bucket(keys.front(), 3));
}

TEST_F(DsMap, ABucketCountBelowOneFallsBackToTheDefault)
{
    for (int32_t n : {0, -1, -256}) {
        CDS_Map* m = Map(NewMap(n));
        EXPECT_EQ(m->mask, 255) << n;
        RValue k = Num(7);
        m->Add(&k, &k);
        EXPECT_TRUE(m->Exists(&k)) << n;
    }
}

TEST_F(DsMap, FindNextMatchesByHashAndFindPreviousByValueOnly)
{
    DS_SetPrecision(0.5);
    RValue low = Num(1.0), high = Num(1.2);
    map->Add(&low, &low);
    map->Add(&high, &high);
    ASSERT_EQ(map->Size(), 2) << "different hashes: two keys although within the precision";
    const DsMapEntry* first = map->FindFirst();
    const DsMapEntry* last = map->FindLast();
    ASSERT_NE(first, last);
    // Previous of 1.2 anchors on the first entry in order, whichever key it holds.
    EXPECT_EQ(map->FindPrevious(&high), nullptr);
    EXPECT_EQ(map->FindPrevious(&last->key), nullptr);
    // Next of 1.2 anchors only on 1.2's own entry.
    if (first->key.real == 1.2)
        EXPECT_EQ(map->FindNext(&high), last);
    else
        EXPECT_EQ(map->FindNext(&high), nullptr);
    EXPECT_EQ(map->FindNext(&last->key), nullptr) << "the last key has no next";
    RValue missing = Num(9);
    EXPECT_EQ(map->FindNext(&missing), nullptr);
    EXPECT_EQ(map->FindPrevious(&missing), nullptr);
}

TEST_F(DsMap, FindNextWalksEveryEntryInOrder)
{
    for (int i = 0; i < 30; ++i) {
        RValue k = Num(i * 7);
        map->Add(&k, &k);
    }
    std::vector<double> walked;
    for (const DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) walked.push_back(e->key.real);
    EXPECT_EQ(walked, Keys(map));
    std::vector<double> back;
    for (const DsMapEntry* e = map->FindLast(); e; e = map->FindPrevious(&e->key))
        back.insert(back.begin(), e->key.real);
    EXPECT_EQ(back, Keys(map));
}

TEST_F(DsMap, SetRefusesIllegalKeyKinds)
{
    RValue value = Num(1);
    for (uint32_t kind : {uint32_t(VALUE_NULL), uint32_t(VALUE_ITERATOR), uint32_t(VALUE_VEC3),
                          uint32_t(VALUE_ACCESSOR), uint32_t(VALUE_UNSET)}) {
        RValue key = TestValue_Kind(kind);
        EXPECT_EQ(ScriptTest_RaisedBy([&] { map->Set(&key, &value); }), "Illegal key type for ds_map") << kind;
    }
    EXPECT_EQ(map->Size(), 0);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    map->Set(&undefined, &value);
    EXPECT_EQ(map->Size(), 1) << "undefined is a legal key";
}

TEST_F(DsMap, SetHandsBackThePreviousOrTheNewValue)
{
    RValue k = Str("k"), one = Num(1), two = Num(2), out;
    RValue_InitUndefined(&out);
    map->Set(&k, &one, &out);
    EXPECT_EQ(out.real, 1.0);
    map->Set(&k, &two, &out);
    EXPECT_EQ(out.real, 1.0);
    EXPECT_EQ(map->Find(&k)->value.real, 2.0);
    RValue_Free(&k);
}

TEST_F(DsMap, CopyKeepsOrderAndSelfCopyKeepsTheMap)
{
    RValue text = Str("v");
    for (int i = 0; i < 20; ++i) {
        RValue k = Num(i);
        map->Add(&k, &text);
    }
    EXPECT_EQ(text.str->refCount, 21);
    map->Assign(map);
    EXPECT_EQ(map->Size(), 20);
    EXPECT_EQ(text.str->refCount, 21);

    CDS_Map* copy = Map(NewMap());
    RValue stale = Num(99);
    copy->Add(&stale, &stale);
    copy->Assign(map);
    EXPECT_EQ(Keys(copy), Keys(map));
    EXPECT_EQ(text.str->refCount, 41);
    DS_DestroyMapSlot(1);
    EXPECT_EQ(text.str->refCount, 21);
    map->Clear();
    EXPECT_EQ(text.str->refCount, 1);
    EXPECT_EQ(map->mask, 255) << "clearing keeps the buckets";
    RValue_Free(&text);
}

TEST_F(DsMap, CreateDsMapKeepsTheFirstTripleOfAKey)
{
    const int32_t index = CreateDsMap(3, "x", 1.0, nullptr, "x", 2.0, nullptr, "name", 0.0, "text");
    CDS_Map* made = DS_GetMap(index);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Size(), 2);
    RValue x = Str("x"), name = Str("name");
    EXPECT_EQ(made->Find(&x)->value.real, 1.0);
    EXPECT_STREQ(RValue_StringText(&made->Find(&name)->value), "text");
    RValue_Free(&x);
    RValue_Free(&name);
}

TEST_F(DsMap, NativeAddsByIndex)
{
    const int32_t index = CreateDsMap(0);
    EXPECT_TRUE(DsMapAddNumberByIndex(index, "n", 3.0));
    EXPECT_TRUE(DsMapAddNumberByIndex(index, "n", 4.0)) << "true also when the key was there";
    EXPECT_TRUE(DsMapAddBoolByIndex(index, "b", 1));
    EXPECT_FALSE(DsMapAddNumberByIndex(index, nullptr, 1.0));
    EXPECT_FALSE(DsMapAddNumberByIndex(-1, "n", 1.0));
    EXPECT_FALSE(DsMapAddBoolByIndex(index + 1, "b", 1));
    RValue n = Str("n"), b = Str("b");
    EXPECT_EQ(DS_GetMap(index)->Find(&n)->value.real, 3.0);
    const RValue& flag = DS_GetMap(index)->Find(&b)->value;
    EXPECT_EQ(flag.kind, VALUE_BOOL);
    EXPECT_EQ(flag.real, 1.0);
    RValue_Free(&n);
    RValue_Free(&b);
}

std::string g_lines;

TEST_F(DsMap, DestroyDsMapReportsAnAlreadyDestroyedMapUnlessQuiet)
{
    const int32_t index = CreateDsMap(0);
    g_lines.clear();
    Console_SetCallback([](const char* text) { g_lines += text; });
    DestroyDsMap(index, false);
    EXPECT_EQ(DS_GetMap(index), nullptr);
    EXPECT_EQ(g_lines, "");
    DestroyDsMap(index, true);
    EXPECT_EQ(g_lines, "");
    DestroyDsMap(index, false);
    Console_SetCallback(nullptr);
    EXPECT_EQ(g_lines,
              "DestroyDsMap Attempting to destroy map that has already been destroyed " + std::to_string(index) + "\n");
}

} // namespace
