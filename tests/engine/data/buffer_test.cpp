#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "data/buffer.h"
#include "script/string.h"
#include "script/value.h"

namespace {

RValue Num(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

int32_t WriteNum(IBuffer& b, int32_t type, double v)
{
    RValue r = Num(v);
    return b.Write(type, &r);
}

TEST(Buffer, AlignedWriteSkipsPaddingInGrowBuffer)
{
    Buffer_Standard b(16, BUFFER_GROW, 4);
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 7), 0);
    EXPECT_EQ(WriteNum(b, BUFFER_S32, -2), 0);
    EXPECT_EQ(b.cursor, 8);
    EXPECT_EQ(b.data[0], 7);
    EXPECT_EQ(b.data[1] | b.data[2] | b.data[3], 0);
    int32_t stored;
    std::memcpy(&stored, b.data + 4, 4);
    EXPECT_EQ(stored, -2);
}

TEST(Buffer, FixedBufferRefusesWriteAndReadPastEnd)
{
    Buffer_Standard b(8, BUFFER_FIXED, 1);
    b.Seek(0, 6);
    EXPECT_EQ(WriteNum(b, BUFFER_S32, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(b.usedSize, 0);
    RValue out;
    RValue_InitReal(&out, 0);
    EXPECT_EQ(b.Read(BUFFER_S32, &out), BUFFER_INVALID);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.real, -3);
}

TEST(Buffer, WrapKeepsAlignmentContinuousAcrossTheEnd)
{
    Buffer_Standard b(6, BUFFER_WRAP, 4);
    EXPECT_EQ(WriteNum(b, BUFFER_U32, 0x11223344), 0);
    EXPECT_EQ(WriteNum(b, BUFFER_U32, 0xAABBCCDD), 0);
    EXPECT_EQ(b.cursor, 2);
    EXPECT_EQ(b.wrapOffset, 2);
    const uint8_t expect[] = {0xBB, 0xAA, 0x22, 0x11, 0xDD, 0xCC};
    EXPECT_EQ(std::memcmp(b.data, expect, 6), 0);
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 9), 0); // stream position 8: aligned already
    EXPECT_EQ(b.data[2], 9);
}

TEST(Buffer, StringsAndTextsShareTheReadForm)
{
    Buffer_Standard b(1, BUFFER_GROW, 1);
    RValue text;
    RValue_InitStringCopy(&text, "ab");
    EXPECT_EQ(b.Write(BUFFER_STRING, &text), 0);
    EXPECT_EQ(b.cursor, 3);
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 5), 0);
    b.Seek(0, 0);
    RValue out;
    RValue_InitReal(&out, 0);
    EXPECT_EQ(b.Read(BUFFER_TEXT, &out), 0);
    EXPECT_STREQ(RValue_StringText(&out), "ab");
    EXPECT_EQ(b.cursor, 3);
    RValue_FreeIfOwned(&out);
    RValue_FreeIfOwned(&text);

    Buffer_Standard n(4, BUFFER_FIXED, 1);
    EXPECT_EQ(n.WriteString(nullptr), 0);
    EXPECT_EQ(n.data[0], 4);
    EXPECT_EQ(n.data[1], 0);
    EXPECT_EQ(n.cursor, 2);
}

TEST(Buffer, SizeOfTable)
{
    const int32_t expect[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0, 0};
    for (int32_t t = 0; t <= 14; ++t) EXPECT_EQ(Buffer_SizeOf(t), expect[t]) << t;
    EXPECT_EQ(Buffer_SizeOf(-1), 0);
}

TEST(Buffer, ReadKindsFollowTheTypeTable)
{
    struct Case {
        int32_t type;
        double written;
        RValueKind kind;
        double read;
    };
    const Case cases[] = {
        {BUFFER_U8, 300, VALUE_INT32, 44},           {BUFFER_S8, 255, VALUE_INT32, -1},
        {BUFFER_U16, -1, VALUE_INT32, 65535},        {BUFFER_S16, 40000, VALUE_INT32, 40000 - 65536},
        {BUFFER_U32, -1, VALUE_INT64, 4294967295.0}, {BUFFER_S32, -7, VALUE_INT32, -7},
        {BUFFER_F16, 1.5, VALUE_REAL, 1.5},          {BUFFER_F32, 0.25, VALUE_REAL, 0.25},
        {BUFFER_F64, 0.1, VALUE_REAL, 0.1},          {BUFFER_BOOL, 3, VALUE_INT32, 1},
        {BUFFER_U64, 1e15, VALUE_INT64, 1e15},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(0, BUFFER_GROW, 1);
        ASSERT_EQ(WriteNum(b, c.type, c.written), 0) << c.type;
        b.Seek(0, 0);
        RValue out;
        RValue_InitReal(&out, 0);
        ASSERT_EQ(b.Read(c.type, &out), 0) << c.type;
        EXPECT_EQ(out.Kind(), c.kind) << c.type;
        double got = out.Kind() == VALUE_REAL ? out.real : out.Kind() == VALUE_INT32 ? out.i32 : double(out.i64);
        EXPECT_EQ(got, c.read) << c.type;
    }
    Buffer_Standard b(4, BUFFER_FIXED, 1);
    EXPECT_EQ(WriteNum(b, 0, 1), BUFFER_INVALID);
    EXPECT_EQ(WriteNum(b, 14, 1), BUFFER_INVALID);
}

TEST(Buffer, HalfPrecisionEdges)
{
    struct Case {
        double value;
        uint16_t half;
    };
    const Case cases[] = {
        {1.0, 0x3C00},     {65504, 0x7BFF},   {65520, 0x7C00},    {70000, 0x7C00},
        {-70000, 0xFC00},  {0x1p-24, 0x0001}, {0x1p-30, 0x0000},  {-0x1p-30, 0x8000},
        {0x1p-14, 0x0400}, {-2.0, 0xC000},    {INFINITY, 0x7C00}, {NAN, 0x7E00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Buffer_FloatToHalf(float(c.value)), c.half) << c.value;
    }
    EXPECT_EQ(Buffer_HalfToFloat(0x0001), 0x1p-24f);
    EXPECT_EQ(Buffer_HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_TRUE(std::isinf(Buffer_HalfToFloat(0xFC00)));
    EXPECT_TRUE(std::isnan(Buffer_HalfToFloat(0x7E00)));
}

TEST(Buffer, SeekFromEndUsesTheSizeNotTheUsedSize)
{
    Buffer_Standard b(64, BUFFER_GROW, 1);
    for (int i = 0; i < 10; ++i) WriteNum(b, BUFFER_U8, i);
    EXPECT_EQ(b.Seek(2, 3), 61);
    EXPECT_EQ(b.Seek(1, -100), 0);
    EXPECT_EQ(b.Seek(7, 5), 0);
    Buffer_Standard w(6, BUFFER_WRAP, 1);
    EXPECT_EQ(w.Seek(1, -1), 5);
    EXPECT_EQ(w.Seek(1, 13), 0);
}

TEST(Buffer, PeekAndPokeLeaveTheCursor)
{
    Buffer_Standard b(8, BUFFER_FIXED, 4);
    RValue v = Num(0x1234);
    b.Poke(1, BUFFER_U16, &v);
    EXPECT_EQ(b.cursor, 0);
    EXPECT_EQ(b.usedSize, 3);
    RValue out = Num(99);
    b.Peek(1, BUFFER_U16, &out);
    EXPECT_EQ(out.Kind(), VALUE_INT32);
    EXPECT_EQ(out.i32, 0x1234);
    // Unusable offsets leave the out value and the block alone.
    RValue_InitReal(&out, 99);
    b.Peek(-1, BUFFER_U8, &out);
    b.Peek(7, BUFFER_U16, &out);
    EXPECT_EQ(out.real, 99);
    b.Poke(7, BUFFER_U16, &v);
    b.Poke(-1, BUFFER_U8, &v);
    EXPECT_EQ(b.usedSize, 3);
    b.Peek(0, 42, &out);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.real, 0);

    Buffer_Standard w(4, BUFFER_WRAP, 1);
    RValue big = Num(0x44332211);
    w.Poke(6, BUFFER_U32, &big); // offset 2, around the end
    EXPECT_EQ(w.data[2], 0x11);
    EXPECT_EQ(w.data[1], 0x44);
    RValue_InitReal(&out, 0);
    w.Peek(2, BUFFER_U32, &out);
    EXPECT_EQ(out.i64, 0x44332211);
}

TEST(Buffer, RawAccessGrowsExactlyClipsOrWraps)
{
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard g(2, BUFFER_GROW, 1);
    EXPECT_EQ(g.WriteRaw(bytes, 1, 5), 5);
    EXPECT_EQ(g.size, 5);
    Buffer_Standard f(4, BUFFER_FIXED, 1);
    f.Seek(0, 1);
    EXPECT_EQ(f.WriteRaw(bytes, 2, 3), 3);
    EXPECT_EQ(f.WriteRaw(bytes, 1, 1), 0);
    EXPECT_EQ(f.WriteRaw(bytes, 1, -1), 0);
    Buffer_Standard w(4, BUFFER_WRAP, 1);
    w.Seek(0, 3);
    EXPECT_EQ(w.WriteRaw(bytes, 1, 3), 3);
    EXPECT_EQ(w.data[3], 1);
    EXPECT_EQ(w.data[0], 2);
    uint8_t back[4] = {};
    w.Seek(0, 3);
    EXPECT_EQ(w.ReadRaw(back, 1, 2), 2);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], 2);
    f.Seek(0, 2);
    EXPECT_EQ(f.ReadRaw(back, 1, 4), 2);

    Buffer_Standard a(2, BUFFER_GROW, 1);
    EXPECT_EQ(a.WriteArray(BUFFER_S8, bytes, 1), BUFFER_TYPE_NOT_ALLOWED);
    EXPECT_EQ(a.WriteArray(BUFFER_U8, bytes, -1), BUFFER_INVALID);
    EXPECT_EQ(a.WriteArray(BUFFER_U8, bytes, 3), 0);
    EXPECT_EQ(a.size, 4);
    Buffer_Standard af(2, BUFFER_FIXED, 1);
    EXPECT_EQ(af.WriteArray(BUFFER_U8, bytes, 3), BUFFER_NO_ROOM);
}

TEST(Buffer, ResizeKeepsCommonBytesAndResetsAFarCursor)
{
    Buffer_Standard b(8, BUFFER_FIXED, 1);
    for (int i = 0; i < 8; ++i) WriteNum(b, BUFFER_U8, i + 1);
    b.Resize(-5);
    EXPECT_EQ(b.size, 8);
    b.Resize(4);
    EXPECT_EQ(b.cursor, 0);
    EXPECT_EQ(b.usedSize, 4);
    EXPECT_EQ(b.data[3], 4);
    b.Resize(0);
    b.Resize(4);
    EXPECT_EQ(b.data[0] | b.data[1] | b.data[2] | b.data[3], 0);
}

TEST(Buffer, GrowthDoublesForTypedWrites)
{
    Buffer_Standard b(0, BUFFER_GROW, 1);
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 1), 0);
    EXPECT_EQ(b.size, 4);
    EXPECT_EQ(WriteNum(b, BUFFER_F64, 1), 0);
    EXPECT_EQ(b.size, 16);
    EXPECT_EQ(b.usedSize, 9);
}

TEST(Buffer, EmptyWrapBufferBehavesAsFixed)
{
    Buffer_Standard w(0, BUFFER_WRAP, 4);
    RValue out = Num(5);
    for (int32_t t = BUFFER_U8; t <= BUFFER_TEXT; ++t) {
        EXPECT_EQ(WriteNum(w, t, 1), BUFFER_NO_ROOM);
        RValue_InitReal(&out, 5);
        EXPECT_EQ(w.Read(t, &out), BUFFER_INVALID);
        RValue_InitReal(&out, 5);
        w.Peek(0, t, &out);
        EXPECT_EQ(out.real, 5);
    }
    uint8_t byte = 1;
    EXPECT_EQ(w.WriteRaw(&byte, 1, 1), 0);
    EXPECT_EQ(w.ReadRaw(&byte, 1, 1), 0);
    EXPECT_EQ(w.Seek(1, 3), 0);
}

TEST(Buffer, FastKindIsUnsignedBytesOnly)
{
    Buffer_Fast b(2, BUFFER_FAST, 8);
    EXPECT_EQ(WriteNum(b, BUFFER_U16, 1), BUFFER_TYPE_NOT_ALLOWED);
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 258), 0);
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 3), 0);
    EXPECT_EQ(b.cursor, 2); // no alignment
    EXPECT_EQ(WriteNum(b, BUFFER_U8, 4), BUFFER_NO_ROOM);
    EXPECT_EQ(b.usedSize, 2);
    b.Seek(0, 0);
    RValue out;
    RValue_InitInt32(&out, 0);
    EXPECT_EQ(b.Read(BUFFER_U8, &out), 0);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.real, 2);
    b.Peek(5, BUFFER_U8, &out);
    EXPECT_EQ(out.real, 0);
}

} // namespace

namespace {

TEST(Buffer, ACursorAtTheTopOfTheRangeDoesNotTurnNegative)
{
    Buffer_Standard b(8, BUFFER_FIXED, 4);
    b.Seek(0, 2147483647);
    RValue out;
    RValue_InitReal(&out, 0);
    EXPECT_EQ(b.Read(BUFFER_U8, &out), BUFFER_INVALID);
    EXPECT_EQ(out.real, -3);
    EXPECT_GE(b.cursor, 8);
    Buffer_Standard w(6, BUFFER_WRAP, 4);
    w.Seek(0, 2147483647);
    RValue one;
    RValue_InitReal(&one, 1);
    EXPECT_EQ(w.Write(BUFFER_U8, &one), 0);
    EXPECT_LT(w.cursor, 7);
}

} // namespace
