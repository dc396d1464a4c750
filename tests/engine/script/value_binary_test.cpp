#include <gtest/gtest.h>

#include <cstring>

#include "data/buffer.h"
#include "script/array.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/value.h"

namespace {

RValue RoundTrip(const RValue& in, int32_t alignment = 1)
{
    Buffer_Standard buffer(16, BUFFER_GROW, alignment);
    RValue_Serialise(&in, &buffer);
    buffer.Seek(0, 0);
    RValue out;
    RValue_Deserialise(&out, &buffer);
    return out;
}

TEST(ValueBinary, ScalarsRoundTrip)
{
    RValue values[8];
    RValue_InitReal(&values[0], -12.75);
    RValue_InitBool(&values[1], true);
    RValue_InitInt32(&values[2], INT32_MIN);
    RValue_InitInt64(&values[3], int64_t(0x8000000000000001ull));
    RValue_InitRef(&values[4], REFTYPE_DS_MAP, 17);
    RValue_InitUndefined(&values[5]);
    RValue_InitUnset(&values[6]);
    RValue_InitObject(&values[7], reinterpret_cast<DVObjectBase*>(0x1234));
    for (int alignment : {1, 8}) {
        for (const RValue& v : values) {
            RValue out = RoundTrip(v, alignment);
            EXPECT_EQ(out.kind, v.kind);
            if (v.kind == VALUE_OBJECT || v.kind == VALUE_UNDEFINED || v.kind == VALUE_UNSET) {
                EXPECT_EQ(out.bits, 0u); // no payload travels
            } else if (v.kind == VALUE_INT32) {
                EXPECT_EQ(out.i32, v.i32);
            } else {
                EXPECT_EQ(out.bits, v.bits);
            }
        }
    }
}

TEST(ValueBinary, StringsAndNestedArraysRoundTrip)
{
    RValue inner;
    RValue_InitUnset(&inner);
    RValue_InitReal(Array_SlotForWrite(&inner, 1), 4);
    RValue outer;
    RValue_InitUnset(&outer);
    RValue_InitStringCopy(Array_SlotForWrite(&outer, 0), "héllo");
    RValue_Copy(Array_SlotForWrite(&outer, 1), &inner);
    RValue_InitInt32(Array_SlotForWrite(&outer, 2), 9);

    RValue out = RoundTrip(outer, 4);
    ASSERT_EQ(out.kind, VALUE_ARRAY);
    ASSERT_EQ(out.arr->length, 3);
    EXPECT_STREQ(RValue_StringText(out.arr->ElementAt(0)), "héllo");
    const RValue* nested = out.arr->ElementAt(1);
    ASSERT_EQ(nested->kind, VALUE_ARRAY);
    ASSERT_EQ(nested->arr->length, 2);
    EXPECT_EQ(nested->arr->ElementAt(0)->kind, VALUE_REAL); // a never-written element reads 0
    EXPECT_EQ(nested->arr->ElementAt(1)->real, 4);
    EXPECT_EQ(out.arr->ElementAt(2)->i32, 9);
    RValue_FreeIfOwned(out.arr->ElementAt(0));
    RValue_FreeIfOwned(Array_SlotForWrite(&outer, 0));
}

TEST(ValueBinary, WriterSwitchesOnTheWholeKindWord)
{
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    RValue tagged;
    RValue_InitReal(&tagged, 1);
    tagged.kind |= KIND_TAG_NESTED_LIST;
    RValue_Serialise(&tagged, &buffer);
    EXPECT_EQ(buffer.cursor, 4); // kind word only
    RValue missing{};
    missing.kind = VALUE_ARRAY; // no record
    RValue_Serialise(&missing, &buffer);
    EXPECT_EQ(buffer.cursor, 8);
}

// Builds a buffer from typed items: {type, value} pairs.
struct Item {
    int32_t type;
    int64_t value;
};
void Fill(IBuffer& buffer, std::initializer_list<Item> items)
{
    for (const Item& item : items) {
        RValue v;
        RValue_InitInt64(&v, item.value);
        ASSERT_EQ(buffer.Write(item.type, &v), BUFFER_OK);
    }
    buffer.Seek(0, 0);
}

TEST(ValueBinary, ReaderRefusesWhatItCannotTrust)
{
    struct Case {
        const char* what;
        std::initializer_list<Item> items;
    };
    const Case cases[] = {
        {"negative array count", {{BUFFER_S32, VALUE_ARRAY}, {BUFFER_S32, -1}}},
        {"count beyond the bytes left", {{BUFFER_S32, VALUE_ARRAY}, {BUFFER_S32, 1000000}, {BUFFER_S32, VALUE_REAL}}},
        {"pointer", {{BUFFER_S32, VALUE_PTR}, {BUFFER_U64, 0x7fff12345678}}},
        {"truncated real", {{BUFFER_S32, VALUE_REAL}, {BUFFER_U8, 1}}},
        {"empty buffer", {}},
    };
    for (const Case& c : cases) {
        Buffer_Standard buffer(0, BUFFER_GROW, 1);
        Fill(buffer, c.items);
        RValue out;
        out.bits = 0xdeadbeef;
        RValue_Deserialise(&out, &buffer);
        EXPECT_EQ(out.kind, VALUE_UNDEFINED) << c.what;
        EXPECT_EQ(out.bits, 0u) << c.what;
    }
}

TEST(ValueBinary, DeepNestingIsRefused)
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    RValue v;
    for (int i = 0; i < 5000; ++i) {
        RValue_InitInt64(&v, VALUE_ARRAY);
        buffer.Write(BUFFER_S32, &v);
        RValue_InitInt64(&v, 1);
        buffer.Write(BUFFER_S32, &v);
    }
    buffer.Seek(0, 0);
    RValue out;
    RValue_Deserialise(&out, &buffer); // must come back, not overflow the stack
    EXPECT_EQ(out.kind, VALUE_ARRAY);
}

// Releases the strings of a tree read back (the collector owns the arrays).
void Value_FreeTree(RValue& v)
{
    if (v.kind == VALUE_ARRAY && v.arr != nullptr)
        for (int32_t i = 0; i < v.arr->length; ++i) Value_FreeTree(*v.arr->ElementAt(i));
    RValue_FreeIfOwned(&v);
}

// Values in a tree read back: the value itself and every element below it.
int64_t CountItems(const RValue& v)
{
    int64_t n = 1;
    if (v.kind == VALUE_ARRAY && v.arr != nullptr)
        for (int32_t i = 0; i < v.arr->length; ++i) n += CountItems(*v.arr->ElementAt(i));
    return n;
}

TEST(ValueBinary, AWrapBufferIsReadForNoMoreThanTheBytesItHolds)
{
    // A wrap buffer never runs out: these arrays would nest (or branch) on every lap.
    struct Case {
        const char* what;
        int32_t alignment;
        std::initializer_list<Item> items;
    };
    const Case cases[] = {
        // The padding before each count carries the next kind word round to the start.
        {"one nested array per lap", 8, {{BUFFER_S32, VALUE_ARRAY}, {BUFFER_S32, 1}}},
        // A short text carries the second element round to the start.
        {"two elements per lap",
         4,
         {{BUFFER_S32, VALUE_ARRAY}, {BUFFER_S32, 2}, {BUFFER_S32, VALUE_STRING}, {BUFFER_S32, 2}}},
    };
    for (const Case& c : cases) {
        Buffer_Standard buffer(16, BUFFER_WRAP, c.alignment);
        Fill(buffer, c.items);
        RValue out;
        RValue_Deserialise(&out, &buffer);
        EXPECT_LE(CountItems(out), 16 / 4) << c.what;
        Value_FreeTree(out);
    }

    // What fits in one lap still reads whole, and nothing of a second lap is read.
    for (int32_t count : {1, 2}) {
        Buffer_Standard buffer(16, BUFFER_WRAP, 4);
        Fill(buffer, {{BUFFER_S32, VALUE_ARRAY}, {BUFFER_S32, count}, {BUFFER_S32, VALUE_INT32}, {BUFFER_S32, 7}});
        RValue out;
        RValue_Deserialise(&out, &buffer);
        ASSERT_EQ(out.kind, VALUE_ARRAY) << count;
        ASSERT_EQ(out.arr->length, count);
        if (count == 1) {
            EXPECT_EQ(out.arr->ElementAt(0)->kind, VALUE_INT32);
            EXPECT_EQ(out.arr->ElementAt(0)->i32, 7);
        } else {
            EXPECT_EQ(out.arr->ElementAt(0)->kind, VALUE_UNDEFINED);
            EXPECT_EQ(out.arr->ElementAt(1)->kind, VALUE_UNDEFINED);
        }
    }
}

TEST(Buffer, TypedAccessAlignsAndStopsAtTheEnd)
{
    Buffer_Standard grow(4, BUFFER_GROW, 4);
    RValue v;
    RValue_InitInt32(&v, 0x11);
    EXPECT_EQ(grow.Write(BUFFER_U8, &v), BUFFER_OK);
    RValue_InitInt32(&v, -2);
    EXPECT_EQ(grow.Write(BUFFER_S32, &v), BUFFER_OK);
    EXPECT_EQ(grow.cursor, 8);
    EXPECT_EQ(grow.size, 8);
    int32_t stored;
    std::memcpy(&stored, grow.data + 4, 4);
    EXPECT_EQ(stored, -2);
    EXPECT_EQ(grow.data[1], 0);

    Buffer_Standard fixed(8, BUFFER_FIXED, 1);
    fixed.Seek(0, 6);
    EXPECT_EQ(fixed.Write(BUFFER_S32, &v), BUFFER_NO_ROOM);
    EXPECT_EQ(fixed.Read(BUFFER_S32, &v), BUFFER_INVALID);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.real, -3);

    Buffer_Standard wrap(6, BUFFER_WRAP, 4);
    RValue_InitInt32(&v, 0x04030201);
    wrap.Write(BUFFER_S32, &v);
    wrap.Write(BUFFER_S32, &v);
    EXPECT_EQ(wrap.cursor, 2);
    EXPECT_EQ(wrap.wrapOffset, 2);
    EXPECT_EQ(wrap.data[0], 0x03);
    EXPECT_EQ(wrap.data[5], 0x02);
}

TEST(Buffer, StringsAndReadTypes)
{
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    EXPECT_EQ(buffer.WriteString("ab"), BUFFER_OK);
    EXPECT_EQ(buffer.cursor, 3);
    EXPECT_EQ(buffer.WriteString(nullptr), BUFFER_OK);
    EXPECT_EQ(buffer.data[3], 4);
    EXPECT_EQ(buffer.data[4], 0);
    RValue v;
    RValue_InitInt64(&v, 0xFFFFFFFFll);
    buffer.Write(BUFFER_U32, &v);
    RValue_InitBool(&v, true);
    buffer.Write(BUFFER_BOOL, &v);
    buffer.Seek(0, 0);
    RValue_InitUndefined(&v);
    EXPECT_EQ(buffer.Read(BUFFER_TEXT, &v), BUFFER_OK);
    EXPECT_STREQ(RValue_StringText(&v), "ab");
    char* text = buffer.ReadString();
    EXPECT_STREQ(text, "\x04");
    MemoryManager::Free(text);
    buffer.Read(BUFFER_U32, &v);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.i64, 0xFFFFFFFFll);
    buffer.Read(BUFFER_BOOL, &v);
    EXPECT_EQ(v.kind, VALUE_INT32);
    EXPECT_EQ(v.i32, 1);
    EXPECT_EQ(Buffer_SizeOf(BUFFER_STRING), 0);
    EXPECT_EQ(Buffer_SizeOf(14), 0);
    EXPECT_EQ(buffer.Seek(2, 3), buffer.size - 3);
}

} // namespace
