#include "script/array.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "error_capture.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/string.h"
#include "script/value.h"

namespace {

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cow = Array_CopyOnWrite;
        m_owner = Array_OwnerStamp;
        Array_CopyOnWrite = false;
        Array_OwnerStamp = 0;
        g_ArrayIndexError = {};
    }
    void TearDown() override
    {
        Array_CopyOnWrite = m_cow;
        Array_OwnerStamp = m_owner;
    }

    // A fresh array value holding the numbers given.
    static RValue Reals(std::initializer_list<double> xs)
    {
        RValue v;
        RValue_InitUndefined(&v);
        int i = 0;
        for (double x : xs) RValue_InitReal(Array_SlotForWrite(&v, i++), x);
        return v;
    }
    static double At(const RValue& v, int i) { return v.arr->elements[i].real; }

private:
    bool m_cow = false;
    uint64_t m_owner = 0;
};

TEST_F(ArrayTest, WriteMakesTheValueAnArrayAndGapsReadAsZero)
{
    RValue v;
    RValue_InitReal(&v, 3.0);
    RValue_InitReal(Array_SlotForWrite(&v, 5), 9.0);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    EXPECT_EQ(v.arr->length, 6);
    EXPECT_EQ(v.arr->wrapper->kind, OBJECT_KIND_ARRAY);
    EXPECT_EQ(&v.arr->wrapper->array, v.arr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v.arr->elements[i].Kind(), VALUE_REAL) << i;
        EXPECT_EQ(At(v, i), 0.0) << i;
    }
    EXPECT_EQ(At(v, 5), 9.0);
}

TEST_F(ArrayTest, WritePathGrowsExactlyOrByHalf)
{
    RValue exact = Reals({1, 2, 3, 4});
    Array_SlotForWrite(&exact, 4);
    EXPECT_EQ(exact.arr->capacity, 5);

    RValue half = Reals({1, 2, 3, 4});
    half.arr->flags |= ARRAY_FLAG_GROW_BY_HALF;
    Array_SlotForWrite(&half, 4);
    EXPECT_EQ(half.arr->capacity, 6);
    EXPECT_EQ(half.arr->length, 5);
    // The need wins when it is larger than half again.
    Array_SlotForWrite(&half, 20);
    EXPECT_EQ(half.arr->capacity, 21);
}

struct CowCase {
    const char* name;
    bool copyOnWrite;
    uint64_t writerOwner; // the array is stamped with owner 1
    bool expectCopy;
};

class ArrayCopyOnWrite : public ArrayTest, public ::testing::WithParamInterface<CowCase> {};

TEST_P(ArrayCopyOnWrite, SharedArrayIsCopiedOnlyForAForeignOwner)
{
    const CowCase& c = GetParam();
    Array_CopyOnWrite = c.copyOnWrite;
    Array_OwnerStamp = 1;
    RValue b = Reals({10, 20});
    RValue a;
    RValue_CopyConstruct(&a, &b); // a = b: one array, two holders
    RValueArray* shared = b.arr;
    if (c.copyOnWrite) {
        EXPECT_EQ(shared->refCount, 2);
    }

    Array_OwnerStamp = c.writerOwner;
    RValue_InitReal(Array_SlotForWrite(&a, 0), 99.0);

    EXPECT_EQ(At(a, 0), 99.0);
    EXPECT_EQ(At(a, 1), 20.0);
    if (c.expectCopy) {
        ASSERT_NE(a.arr, shared);
        EXPECT_EQ(At(b, 0), 10.0);
        EXPECT_EQ(a.arr->refCount, 1);
        EXPECT_EQ(a.arr->ownerStamp, c.writerOwner);
        EXPECT_EQ(shared->refCount, 1);
    } else {
        EXPECT_EQ(a.arr, shared);
        EXPECT_EQ(At(b, 0), 99.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrayCopyOnWrite,
                         ::testing::Values(CowCase{"ForeignOwnerCopies", true, 2, true},
                                           CowCase{"SameOwnerShares", true, 1, false},
                                           CowCase{"OptionOffShares", false, 2, false}),
                         [](const ::testing::TestParamInfo<CowCase>& info) { return std::string(info.param.name); });

TEST_F(ArrayTest, CopyIsNeverImmutableAndTakesElementReferences)
{
    Array_CopyOnWrite = true;
    Array_OwnerStamp = 1;
    RValue b;
    RValue_InitUndefined(&b);
    RValue_InitStringCopy(Array_SlotForWrite(&b, 0), "shared");
    b.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    RValue a;
    RValue_CopyConstruct(&a, &b);
    RValueString* text = b.arr->elements[0].str;
    EXPECT_EQ(text->refCount, 1);

    Array_OwnerStamp = 2;
    EXPECT_EQ(RaisedBy([&] { RValue_InitReal(Array_SlotForWrite(&a, 1), 5.0); }), "");
    EXPECT_EQ(a.arr->flags & ARRAY_FLAG_IMMUTABLE, 0);
    EXPECT_EQ(a.arr->elements[0].str, text);
    EXPECT_EQ(text->refCount, 2);
}

TEST_F(ArrayTest, WritePathErrors)
{
    RValue v = Reals({1, 2});
    v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedBy([&] { Array_SlotForWrite(&v, 0); }), "Unable to write to immutable array");
    EXPECT_EQ(At(v, 0), 1.0);

    RValue n;
    RValue_InitReal(&n, 4.0);
    EXPECT_EQ(RaisedBy([&] { Array_SlotForWrite(&n, -1); }), "Array index must be positive");
    ASSERT_EQ(n.Kind(), VALUE_ARRAY);
    EXPECT_EQ(n.arr->length, 0);
}

TEST_F(ArrayTest, ReadErrors)
{
    RValue v = Reals({1, 2});
    RValue number, unset;
    RValue_InitReal(&number, 1.0);
    RValue_InitUnset(&unset);

    EXPECT_EQ(Array_ElementForRead(&v, 1)->real, 2.0);
    EXPECT_EQ(RaisedBy([&] { Array_ElementForRead(&v, 2); }), "index out of bounds request 2 maximum size is 2");
    EXPECT_EQ(RaisedBy([&] { Array_ElementForRead(&v, -1); }), "index out of bounds request -1 maximum size is 2");
    EXPECT_EQ(RaisedBy([&] { Array_ElementForRead(&number, 0); }), "trying to index variable that is not an array");

    EXPECT_EQ(Array_ElementOrNull(&v, 0)->real, 1.0);
    EXPECT_EQ(Array_ElementOrNull(&v, 2), nullptr);
    EXPECT_EQ(Array_ElementOrNull(&number, 0), nullptr);
    EXPECT_EQ(RaisedBy([&] { Array_ElementOrNull(&unset, 0); }), "ARRAY argument is unset");
}

TEST_F(ArrayTest, SetElementAtFindsASourceInsideTheGrowingArray)
{
    RValue v;
    RValue_InitUndefined(&v);
    RValue_InitStringCopy(Array_SlotForWrite(&v, 0), "first");
    RValue_InitStringCopy(Array_SlotForWrite(&v, 1), "second");
    ASSERT_EQ(v.arr->capacity, 2);
    Array_SetElementAt(&v, &v.arr->elements[1], nullptr, 100);
    ASSERT_EQ(v.arr->length, 101);
    EXPECT_STREQ(RValue_StringText(&v.arr->elements[100]), "second");
    EXPECT_EQ(v.arr->elements[100].str, v.arr->elements[1].str);
    EXPECT_EQ(v.arr->elements[1].str->refCount, 2);
}

TEST_F(ArrayTest, SetElementAtNegativeIndexFillsTheErrorRecord)
{
    RValue v = Reals({1, 2, 3});
    RValue x;
    RValue_InitReal(&x, 7.0);
    EXPECT_EQ(RaisedBy([&] { Array_SetElementAt(&v, &x, nullptr, -4); }), "");
    EXPECT_TRUE(g_ArrayIndexError.raised);
    EXPECT_EQ(g_ArrayIndexError.index, -4);
    EXPECT_EQ(g_ArrayIndexError.index2, 0);
    EXPECT_EQ(g_ArrayIndexError.length, 3);
    EXPECT_EQ(g_ArrayIndexError.length2, -1);
    EXPECT_EQ(v.arr->length, 3);

    v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedBy([&] { Array_SetElementAt(&v, &x, nullptr, 0); }), "Unable to write to immutable array");
}

TEST_F(ArrayTest, AppendGrowsByOneAndCopiesWithAReference)
{
    RValue v = Reals({1});
    RValue s;
    RValue_InitStringCopy(&s, "tail");
    Array_AppendValue(&v, &s);
    EXPECT_EQ(v.arr->length, 2);
    EXPECT_EQ(v.arr->capacity, 2);
    EXPECT_EQ(s.str->refCount, 2);
    // An element of the array itself survives the reallocation.
    Array_AppendValue(&v, &v.arr->elements[1]);
    EXPECT_STREQ(RValue_StringText(&v.arr->elements[2]), "tail");
    EXPECT_EQ(s.str->refCount, 3);
    // Immutable arrays still take appends; non-arrays are ignored.
    v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    Array_AppendValue(&v, &s);
    EXPECT_EQ(v.arr->length, 4);
    RValue number;
    RValue_InitReal(&number, 1.0);
    Array_AppendValue(&number, &s);
    EXPECT_EQ(number.Kind(), VALUE_REAL);
    RValue_Free(&s);
}

// Appends and writes at the length reallocate rarely, but what a script or
// a stored array sees stays as if every growth were exact: the capacity,
// the 0 past it and the undefined slots a shortening left.
TEST_F(ArrayTest, ManyAppendsKeepExactCapacityAndTheSlotRules)
{
    RValue v, x;
    Array_FromReals(&v, 0);
    for (int i = 0; i < 1000; ++i) {
        RValue_InitReal(&x, double(i));
        if (i % 2)
            Array_AppendValue(&v, &x);
        else
            RValue_InitReal(Array_SlotForWrite(&v, v.arr->length), double(i));
        ASSERT_EQ(v.arr->capacity, i + 1);
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(At(v, i), double(i)) << i;

    Array_Resize(v.arr, 10);
    Array_Resize(v.arr, 1000);
    EXPECT_EQ(v.arr->capacity, 1000);
    for (int i = 10; i < 1000; ++i) ASSERT_EQ(v.arr->elements[i].Kind(), VALUE_UNDEFINED) << i;
    // Past the capacity every slot reads as the number 0, whether the
    // block already had room for it or not.
    RValue_InitReal(Array_SlotForWrite(&v, 4999), 1.0);
    EXPECT_EQ(v.arr->capacity, 5000);
    for (int i = 1000; i < 4999; ++i) {
        ASSERT_EQ(v.arr->elements[i].Kind(), VALUE_REAL) << i;
        ASSERT_EQ(At(v, i), 0.0) << i;
    }
    // An element of the array appended to itself survives a reallocation.
    RValue s;
    Array_FromReals(&s, 0);
    RValue_InitStringCopy(&x, "self");
    for (int i = 0; i < 40; ++i) Array_AppendValue(&s, i ? &s.arr->elements[i - 1] : &x);
    for (int i = 0; i < 40; ++i) ASSERT_STREQ(RValue_StringText(&s.arr->elements[i]), "self") << i;
    EXPECT_EQ(x.str->refCount, 41);
    Array_Resize(s.arr, 0);
    RValue_Free(&x);
}

TEST_F(ArrayTest, CloneRangeCopiesAndMovesTheReference)
{
    Array_CopyOnWrite = true;
    RValue v = Reals({1, 2, 3, 4});
    RValue extra;
    RValue_CopyConstruct(&extra, &v);
    ASSERT_EQ(v.arr->refCount, 2);

    RValueArray* whole = Array_CloneRange(v.arr, 7, 0, 0x7FFFFFFF);
    EXPECT_EQ(whole->length, 4);
    EXPECT_EQ(whole->ownerStamp, 7u);
    EXPECT_EQ(whole->refCount, 1);
    EXPECT_EQ(v.arr->refCount, 1);

    RValueArray* part = Array_CloneRange(v.arr, 0, 1, 2);
    ASSERT_EQ(part->length, 2);
    EXPECT_EQ(part->elements[0].real, 2.0);
    EXPECT_EQ(part->elements[1].real, 3.0);
    EXPECT_EQ(Array_CloneRange(nullptr, 0, 0, 1), nullptr);
}

TEST_F(ArrayTest, ResizeKeepsCapacityAndLeavesDroppedSlotsUndefined)
{
    RValue v = Reals({1, 2});
    ASSERT_TRUE(Array_Resize(v.arr, 5));
    EXPECT_EQ(v.arr->capacity, 5);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(v.arr->elements[i].Kind(), VALUE_REAL) << i;

    RValue w = Reals({1, 2, 3, 4});
    RValue_InitStringCopy(&w.arr->elements[3], "dropped");
    RValueString* text = w.arr->elements[3].str;
    RValue keep;
    RValue_CopyConstruct(&keep, &w.arr->elements[3]);
    Array_Resize(w.arr, 2);
    EXPECT_EQ(text->refCount, 1);
    Array_Resize(w.arr, 4);
    EXPECT_EQ(w.arr->capacity, 4);
    EXPECT_EQ(w.arr->elements[2].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(w.arr->elements[3].Kind(), VALUE_UNDEFINED);
    // A later write within the capacity does not rewrite the gap either.
    RValue_InitReal(Array_SlotForWrite(&w, 5), 6.0);
    EXPECT_EQ(w.arr->elements[3].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(w.arr->elements[4].Kind(), VALUE_REAL);

    Array_Resize(w.arr, -3);
    EXPECT_EQ(w.arr->length, 0);
    RValue_Free(&keep);
}

TEST_F(ArrayTest, FromRealsBuildsAFreshArray)
{
    RValue v;
    Array_FromReals(&v, 3, 1.5, -2.0, 8.0);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    EXPECT_EQ(v.arr->length, 3);
    EXPECT_EQ(At(v, 0), 1.5);
    EXPECT_EQ(At(v, 1), -2.0);
    EXPECT_EQ(At(v, 2), 8.0);
}

TEST_F(ArrayTest, SlotForWritePushKeepsTheWrapperAsWriteContext)
{
    RValue v = Reals({1});
    Array_SlotForWritePush(&v, 0);
    EXPECT_EQ(GC_GetWriteContext(), v.arr->wrapper);
    GC_PopWriteContext(1);
}

} // namespace

namespace {

TEST(ArrayWrapper, DeferredFreeHandsStringsAndArraysToTheMainThread)
{
    RValue v, inner;
    RValue_InitUndefined(&v);
    RValue_InitStringCopy(Array_SlotForWrite(&v, 0), "text");
    RValue_InitReal(Array_SlotForWrite(&v, 1), 2.0);
    Array_FromReals(&inner, 1, 3.0);
    RValue_CopyConstruct(Array_SlotForWrite(&v, 2), &inner);
    GCArrayThing* wrapper = v.arr->wrapper;
    RValue* elements = v.arr->elements;

    GCReleaseList list;
    wrapper->FreeDeferred(false, &list);
    ASSERT_EQ(list.pendingCount, 2);
    EXPECT_EQ(list.pendingValues[0], &elements[0]);
    EXPECT_EQ(list.pendingValues[1], &elements[2]);
    EXPECT_EQ(list.pendingIsSlot[0], 0);
    EXPECT_EQ(elements[1].Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(wrapper->array.length, 0);
    ASSERT_EQ(list.arrayCount, 1);
    EXPECT_EQ(list.arrays[0], wrapper);

    // The main thread's half, then the collector thread's deletion.
    RValue_Free(&elements[0]);
    RValue_Free(&elements[2]);
    delete wrapper;
    std::free(list.pendingValues);
    std::free(list.pendingIsSlot);
    std::free(list.arrays);
}

} // namespace
