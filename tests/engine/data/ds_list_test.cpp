// CDS_List: growth, positional edits, search, sort, shuffle and copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/ds_fixture.h"
#include "script/string.h"

namespace {

class DsList : public DsTest {
protected:
    CDS_List* list = nullptr;
    void SetUp() override
    {
        DsTest::SetUp();
        list = List(NewList());
    }
    void AddNumbers(std::initializer_list<double> numbers)
    {
        for (double d : numbers) {
            RValue v = Num(d);
            list->Add(&v);
        }
    }
    std::vector<double> Numbers() const
    {
        std::vector<double> out;
        for (int32_t i = 0; i < list->Size(); ++i) out.push_back(list->GetItem(i)->real);
        return out;
    }
};

TEST_F(DsList, SetPastTheEndFillsWithZeros)
{
    RValue seven = Num(7);
    list->Set(5, &seven);
    EXPECT_EQ(list->Size(), 6);
    EXPECT_EQ(list->capacity, 22);
    EXPECT_EQ(Numbers(), (std::vector<double>{0, 0, 0, 0, 0, 7}));
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(list->GetItem(i)->kind, VALUE_REAL);
}

TEST_F(DsList, AppendsGrowBySixteenThenByAnEighth)
{
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 182; ++i) {
        RValue v = Num(i);
        const int32_t before = list->capacity;
        list->Add(&v);
        if (list->capacity != before) capacities.push_back(list->capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182}));
}

TEST_F(DsList, InsertAndDeleteKeepTheTailAndZeroTheFreedSlot)
{
    AddNumbers({1, 2, 3});
    RValue nine = Num(9);
    list->Insert(3, &nine);
    EXPECT_EQ(Numbers(), (std::vector<double>{1, 2, 3, 9})) << "insert at count appends";
    list->Insert(5, &nine);
    list->Insert(-1, &nine);
    EXPECT_EQ(list->Size(), 4) << "past count or negative: nothing";
    list->Insert(0, &nine);
    EXPECT_EQ(Numbers(), (std::vector<double>{9, 1, 2, 3, 9}));
    list->Delete(4);
    list->Delete(7);
    EXPECT_EQ(Numbers(), (std::vector<double>{9, 1, 2, 3}));
    RValue one = Num(1);
    list->Set(5, &one);
    EXPECT_EQ(Numbers(), (std::vector<double>{9, 1, 2, 3, 0, 1})) << "the deleted slot reads 0 again";
}

TEST_F(DsList, BadPositionsRaiseTheListErrors)
{
    AddNumbers({1});
    RValue two = Num(2);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { list->Set(-1, &two); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { list->Replace(1, &two); }),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 1]");
    EXPECT_EQ(Numbers(), (std::vector<double>{1}));
    RValue old;
    RValue_InitUndefined(&old);
    list->Set(0, &two, &old);
    EXPECT_EQ(old.real, 1.0);
    EXPECT_EQ(list->GetItem(0)->real, 2.0);
}

TEST_F(DsList, FindIndexUsesThePrecision)
{
    AddNumbers({0.5, 0.1});
    RValue probe = Num(0.105);
    EXPECT_EQ(list->FindIndex(&probe), -1);
    DS_SetPrecision(0.01);
    EXPECT_EQ(list->FindIndex(&probe), 1);
}

TEST_F(DsList, SortBothWaysAndSurviveUnorderableValues)
{
    AddNumbers({3, 1, 2});
    list->Sort(false);
    EXPECT_EQ(Numbers(), (std::vector<double>{3, 2, 1}));
    list->Sort(true);
    EXPECT_EQ(Numbers(), (std::vector<double>{1, 2, 3}));
    RValue undefined, text;
    RValue_InitUndefined(&undefined);
    RValue_InitStringCopy(&text, "b");
    for (int i = 0; i < 40; ++i) {
        list->Add(&undefined);
        list->Add(&text);
        RValue nan = Num(i % 3 ? double(i) : 0.0 / 0.0);
        list->Add(&nan);
    }
    RValue_Free(&text);
    list->Sort(true);
    EXPECT_EQ(list->Size(), 123);
}

TEST_F(DsList, ShuffleKeepsTheItems)
{
    std::vector<double> numbers;
    for (int i = 0; i < 50; ++i) {
        numbers.push_back(i);
        RValue v = Num(i);
        list->Add(&v);
    }
    list->Shuffle();
    std::vector<double> after = Numbers();
    EXPECT_NE(after, numbers);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, numbers);
    CDS_List* empty = List(NewList());
    empty->Shuffle();
    EXPECT_EQ(empty->Size(), 0);
}

TEST_F(DsList, CopyTakesItsOwnReferencesAndSelfCopyChangesNothing)
{
    RValue text;
    RValue_InitStringCopy(&text, "shared");
    list->Add(&text);
    RValue flagged = Flagged(3, KIND_TAG_NESTED_MAP);
    list->Add(&flagged);
    EXPECT_EQ(text.str->refCount, 2);

    list->Assign(list);
    ASSERT_EQ(list->Size(), 2);
    EXPECT_STREQ(RValue_StringText(list->GetItem(0)), "shared");
    EXPECT_EQ(text.str->refCount, 2);

    CDS_List* copy = List(NewList());
    RValue old = Num(5);
    copy->Add(&old);
    copy->Assign(list);
    EXPECT_EQ(copy->Size(), 2);
    EXPECT_EQ(copy->capacity, list->capacity);
    EXPECT_EQ(text.str->refCount, 3);
    EXPECT_EQ(copy->GetItem(1)->kind, VALUE_REAL | KIND_TAG_NESTED_MAP) << "flags are copied";

    copy->Assign(nullptr);
    EXPECT_EQ(copy->Size(), 0);
    EXPECT_EQ(text.str->refCount, 2);
    list->Delete(0);
    EXPECT_EQ(text.str->refCount, 1);
    RValue_Free(&text);
}

TEST_F(DsList, ClearReleasesAndZeroesButKeepsTheCapacity)
{
    RValue text;
    RValue_InitStringCopy(&text, "x");
    list->Add(&text);
    AddNumbers({1, 2});
    const int32_t capacity = list->capacity;
    list->Clear();
    EXPECT_EQ(list->Size(), 0);
    EXPECT_EQ(list->capacity, capacity);
    EXPECT_EQ(text.str->refCount, 1);
    for (int32_t i = 0; i < capacity; ++i) EXPECT_EQ(list->items[i].kind, VALUE_REAL);
    RValue_Free(&text);
}

} // namespace
