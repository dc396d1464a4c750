#include <gtest/gtest.h>

#include "script/array.h"
#include "script/string.h"
#include "script/value.h"

namespace {

int32_t Count(const RValue& v) { return v.str->refCount; }

TEST(RValueOwnership, CopyAssignAndFreeKeepStringCounts)
{
    RValue a, b, c;
    RValue_InitStringCopy(&a, "shared");
    RValue_CopyConstruct(&b, &a);
    EXPECT_EQ(b.str, a.str);
    EXPECT_EQ(Count(a), 2);
    RValue_InitReal(&c, 3);
    RValue_Assign(&c, &a);
    EXPECT_EQ(Count(a), 3);
    RValue_Assign(&c, &c); // itself: nothing changes
    EXPECT_EQ(Count(a), 3);
    RValue_AssignReal(&c, 1); // releases its count
    EXPECT_EQ(Count(a), 2);
    EXPECT_EQ(c.kind, VALUE_REAL);
    RValue_Free(&b);
    EXPECT_EQ(b.str, nullptr);
    EXPECT_EQ(b.kind, VALUE_STRING); // the kind word is left alone
    EXPECT_EQ(Count(a), 1);
    EXPECT_STREQ(a.str->Text(), "shared");
    RValue_FreeIfOwned(&a);
}

TEST(RValueOwnership, AssignFromAValueThatHoldsTheOnlyOtherCount)
{
    // dst and src share a holder; releasing dst first must not free src's text.
    RValue a, b;
    RValue_InitStringCopy(&a, "alias");
    RValue_CopyConstruct(&b, &a);
    RValue_Assign(&a, &b);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(Count(a), 2);
    EXPECT_STREQ(a.str->Text(), "alias");
    // An engine assignment into itself is as harmless.
    RValue_AssignEngine(&a, &a);
    EXPECT_EQ(Count(a), 2);
    RValue_FreeIfOwned(&a);
    RValue_FreeIfOwned(&b);
}

TEST(RValueOwnership, StaticTextOutlivesItsLastRelease)
{
    static const char text[] = "constant";
    RValue v;
    RValue_InitStaticString(&v, text);
    RValue w;
    RValue_CopyConstructEngine(&w, &v);
    RValue_Free(&v);
    RValue_Free(&w); // the last release frees the holder, never the text
    EXPECT_STREQ(text, "constant");
}

struct Owned : RValueOwnedObject {
    explicit Owned(int* deaths) : deaths(deaths) {}
    ~Owned() override { ++*deaths; }
    int* deaths;
};

TEST(RValueOwnership, ReleaseByKind)
{
    int deaths = 0;
    RValue p;
    p.ptr = new Owned(&deaths);
    p.flags = VALUE_FLAG_OWNS_POINTER;
    p.kind = VALUE_PTR;
    RValue_FreeIfOwned(&p); // pointers are not an owned kind
    EXPECT_EQ(deaths, 0);
    RValue_Free(&p);
    EXPECT_EQ(deaths, 1);

    RValue unowned;
    Owned keep(&deaths);
    unowned.ptr = &keep;
    unowned.flags = 0;
    unowned.kind = VALUE_PTR;
    RValue_Free(&unowned);
    EXPECT_EQ(deaths, 1);

    // Plain kinds hold nothing: releasing them changes nothing.
    RValue values[7];
    RValue_InitReal(&values[0], 2.5);
    RValue_InitBool(&values[1], true);
    RValue_InitInt32(&values[2], -7);
    RValue_InitInt64(&values[3], 1ll << 40);
    RValue_InitRef(&values[4], REFTYPE_SPRITE, 3);
    RValue_InitUndefined(&values[5]);
    RValue_InitUnset(&values[6]);
    for (RValue& v : values) {
        RValue before = v;
        RValue_FreeIfOwned(&v);
        RValue_Free(&v);
        EXPECT_EQ(v.bits, before.bits);
        EXPECT_EQ(v.kind, before.kind);
    }
}

TEST(RValueOwnership, ArrayCountsOnlyWithCopyOnWrite)
{
    for (bool cow : {false, true}) {
        Array_CopyOnWrite = cow;
        Array_OwnerStamp = 42;
        RValue a;
        a.arr = Array_New();
        a.flags = 0;
        a.kind = VALUE_ARRAY;
        int32_t start = a.arr->refCount;
        RValue b;
        RValue_CopyConstruct(&b, &a);
        EXPECT_EQ(b.arr, a.arr);
        EXPECT_EQ(a.arr->refCount, start + (cow ? 1 : 0));
        EXPECT_EQ(a.arr->ownerStamp, cow ? 42u : 0u); // claimed by the current owner
        RValue_Free(&b);
        EXPECT_EQ(a.arr->refCount, start);
        RValue_Free(&a);
    }
    Array_CopyOnWrite = false;
    Array_OwnerStamp = 0;
}

TEST(RValueOwnership, CopyTakesKindFlagsAndBits)
{
    RValue src, dst;
    RValue_InitInt64(&src, -5);
    src.flags = 0x33;
    src.kind |= KIND_TAG_NESTED_MAP;
    RValue_InitUnset(&dst);
    RValue_Copy(&dst, &src);
    EXPECT_EQ(dst.kind, src.kind);
    EXPECT_EQ(dst.flags, 0x33u);
    EXPECT_EQ(dst.i64, -5);
    RValue_CopyConstruct(&dst, &src);
    EXPECT_EQ(dst.i64, -5);
}

} // namespace
