// The text form of every data-structure kind: exact texts, the older versions and the colon
// text of maps, round trips through the builtins, and texts that must be refused without
// touching the structure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ds_grid.h"
#include "data/ds_grid_builtins.h"
#include "data/ds_list_map_builtins.h"
#include "data/ds_queue.h"
#include "data/ds_queue_builtins.h"
#include "data/ds_text.h"
#include "data/stream.h"
#include "engine/data/ds_fixture.h"
#include "script/array.h"
#include "script/gc.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"

namespace {

// Little-endian hex of the pieces a text is made of.
std::string HexBytes(const void* data, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = static_cast<const uint8_t*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
std::string I32(int32_t v) { return HexBytes(&v, 4); }
std::string I64(int64_t v) { return HexBytes(&v, 8); }
std::string F64(double d) { return HexBytes(&d, 8); }
std::string NumRec(double d) { return I32(0) + F64(d); }
std::string StrRec(const std::string& s) { return I32(1) + I32(int32_t(s.size())) + HexBytes(s.data(), s.size()); }

std::string Take(char* text)
{
    std::string s = text != nullptr ? text : "";
    delete[] text;
    return s;
}

class DsText : public DsTest {
protected:
    static RValue Str(const char* text) { return TestValue_String(text); }
    static std::string Text(const RValue* v) { return RValue_StringText(v) ? RValue_StringText(v) : "<not a string>"; }
    // A new reference to the value, for calls that release their string arguments.
    static RValue Ref(const RValue& v)
    {
        RValue copy;
        RValue_CopyConstruct(&copy, &v);
        return copy;
    }
};

// ---- exact texts -------------------------------------------------------------------

TEST_F(DsText, ExactTextsOfTheFormat)
{
    CDS_List list;
    RValue one = Num(1), ab = Str("ab");
    list.Add(&one);
    list.Add(&ab);
    EXPECT_EQ(Take(list.WriteText()), "2F0100000200000000000000000000000000F03F01000000020000006162");

    CDS_Map empty;
    const std::string map = Take(empty.WriteText());
    EXPECT_EQ(map, "9301000000000000") << "version 403 and the count 0, eight bytes";

    // a at (0,0), b at (1,0), c at (0,1), d at (1,1): written column by column.
    CDS_Grid grid(2, 2);
    RValue a = Str("a"), b = Str("b"), c = Str("c"), d = Str("d");
    grid.Store(0, 0, &a);
    grid.Store(1, 0, &b);
    grid.Store(0, 1, &c);
    grid.Store(1, 1, &d);
    EXPECT_EQ(Take(grid.WriteText()),
              I32(603) + I32(2) + I32(2) + StrRec("a") + StrRec("c") + StrRec("b") + StrRec("d"));

    // Every queue slot is written, also those outside head to tail.
    CDS_Queue queue;
    RValue seven = Num(7), eight = Num(8), out;
    RValue_InitUndefined(&out);
    queue.Enqueue(&seven);
    queue.Enqueue(&eight);
    queue.Dequeue(&out);
    std::string slots;
    for (int i = 0; i < 16; ++i) slots += NumRec(i == 1 ? 8 : 0);
    EXPECT_EQ(Take(queue.WriteText()), I32(203) + I32(2) + I32(1) + I32(16) + slots);

    CDS_Stack stack;
    stack.Push(&seven);
    stack.Push(&ab);
    EXPECT_EQ(Take(stack.WriteText()), I32(103) + I32(2) + NumRec(7) + StrRec("ab"));

    CDS_Priority priority;
    priority.Add(&ab, &seven);
    EXPECT_EQ(Take(priority.WriteText()), I32(503) + I32(1) + NumRec(7) + StrRec("ab"));
    RValue_Free(&ab);
    for (RValue* v : {&a, &b, &c, &d}) RValue_Free(v);
}

TEST_F(DsText, ValueRecordsOfEveryKind)
{
    struct Case {
        const char* name;
        RValue value;
        std::string record;
    };
    RValue i32, i64, ref, flagged = Flagged(3, KIND_TAG_NESTED_MAP);
    RValue_InitInt32(&i32, -2);
    RValue_InitInt64(&i64, int64_t(1) << 53);
    RValue_InitRef(&ref, REFTYPE_DS_GRID, 4);
    const std::vector<Case> cases = {
        {"bool", TestValue_Bool(true), I32(13) + F64(1)},
        {"int32", i32, I32(7) + I32(-2)},
        {"int64", i64, I32(10) + I64(int64_t(1) << 53)},
        {"reference", ref, I32(15) + I64(int64_t(RefPayload_Make(REFTYPE_DS_GRID, 4)))},
        {"undefined", TestValue_Kind(VALUE_UNDEFINED), I32(5)},
        {"string without text", TestValue_Kind(VALUE_STRING), I32(1) + I32(0)},
        {"flagged handle, written plain", flagged, NumRec(3)},
    };
    for (const Case& c : cases) {
        CStream s;
        DS_WriteValue(&s, &c.value);
        EXPECT_EQ(Take(s.ToHex()), c.record) << c.name;
    }
}

TEST_F(DsText, UnsupportedKindsAreNamedBothWays)
{
    RValue object = TestValue_NewStruct();
    CDS_List list;
    list.Add(&object);
    RValue_Free(&object);
    CapturedStdOut out;
    const std::string text = Take(list.WriteText());
    EXPECT_EQ(text, I32(303) + I32(1) + I32(6));
    EXPECT_NE(out.Text().find("Attempting to WriteValue for unsupported type 6\n"), std::string::npos);

    CDS_List back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_UNDEFINED);
    EXPECT_NE(out.Text().find("Attempting to ReadValue for unsupported type 6\n"), std::string::npos);
    list.Clear();
    GC_CollectAll();
}

// ---- reading ----------------------------------------------------------------------

TEST_F(DsText, OlderVersionsOfArraysAndValues)
{
    // 302: one row of three numbers is a one-dimensional array.
    CDS_List list;
    ASSERT_TRUE(list.ReadText(
        (I32(302) + I32(1) + I32(2) + I32(1) + I32(3) + NumRec(1) + NumRec(2) + NumRec(3)).c_str(), false));
    ASSERT_EQ(list.Size(), 1);
    const RValue* array = list.GetItem(0);
    ASSERT_EQ(array->Kind(), VALUE_ARRAY);
    ASSERT_EQ(array->arr->length, 3);
    EXPECT_EQ(array->arr->elements[2].real, 3.0);

    // 302 with two rows, and 301 always, give arrays of rows.
    for (int32_t version : {302, 301}) {
        const std::string rows = I32(version) + I32(1) + I32(2) + I32(2) + I32(1) + NumRec(5) + I32(0);
        ASSERT_TRUE(list.ReadText(rows.c_str(), false)) << version;
        const RValue* outer = list.GetItem(0);
        ASSERT_EQ(outer->Kind(), VALUE_ARRAY);
        ASSERT_EQ(outer->arr->length, 2);
        ASSERT_EQ(outer->arr->elements[0].Kind(), VALUE_ARRAY);
        EXPECT_EQ(outer->arr->elements[0].arr->elements[0].real, 5.0);
        EXPECT_EQ(outer->arr->elements[1].arr->length, 0);
    }

    // 301: an empty string has no text; other kinds are only their kind word, and a pointer
    // or a kind that needs an object is undefined.
    ASSERT_TRUE(list.ReadText(
        (I32(301) + I32(6) + I32(1) + I32(0) + I32(13) + I32(7) + I32(3) + I32(6) + I32(12)).c_str(), false));
    EXPECT_EQ(list.GetItem(0)->Kind(), VALUE_STRING);
    EXPECT_EQ(list.GetItem(0)->str, nullptr);
    EXPECT_EQ(list.GetItem(1)->kind, VALUE_BOOL);
    EXPECT_EQ(list.GetItem(1)->real, 0.0);
    EXPECT_EQ(list.GetItem(2)->kind, VALUE_INT32);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(list.GetItem(i)->kind, VALUE_UNDEFINED) << i;

    // Legacy layout {kind, number, text}: a number for kind 0, the text otherwise.
    ASSERT_TRUE(list.ReadText(
        (I32(303) + I32(2) + I32(0) + F64(5) + I32(0) + I32(15) + F64(9) + I32(2) + HexBytes("hi", 2)).c_str(), true));
    EXPECT_EQ(list.GetItem(0)->kind, VALUE_REAL);
    EXPECT_EQ(list.GetItem(0)->real, 5.0);
    EXPECT_EQ(Text(list.GetItem(1)), "hi") << "a kind from the text never makes a reference";
    list.Clear();
    GC_CollectAll();
}

TEST_F(DsText, MapsReadHexAndColonTexts)
{
    CDS_Map map;
    ASSERT_TRUE(map.ReadText("0:3FF0000000000000:4000000000000000"));
    RValue one = Num(1);
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(map.Find(&one)->value.real, 2.0);

    ASSERT_TRUE(map.ReadText("1:6B6579:4000000000000000,2:4:6869"));
    RValue key = Str("key"), two = Num(2);
    ASSERT_EQ(map.Size(), 2);
    ASSERT_NE(map.Find(&key), nullptr);
    EXPECT_EQ(map.Find(&key)->value.real, 2.0);
    ASSERT_NE(map.Find(&two), nullptr) << "the digits \"4\" fill from the top: 0x4000000000000000";
    EXPECT_EQ(Text(&map.Find(&two)->value), "hi");

    // The colon text appends without looking: a key given twice is there twice.
    ASSERT_TRUE(map.ReadText("0:4:0,0:4:3FF"));
    EXPECT_EQ(map.Size(), 2);

    // Hex: pairs added in order, the first value of a key stays.
    const std::string pairs = I32(403) + I32(2) + StrRec("key") + NumRec(1) + StrRec("key") + NumRec(2);
    ASSERT_TRUE(map.ReadText(pairs.c_str()));
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(map.Find(&key)->value.real, 1.0);
    RValue_Free(&key);
}

TEST_F(DsText, TrailingCharactersEndTheDigits)
{
    const std::string text = "2F0100000200000000000000000000000000F03F01000000020000006162";
    for (const std::string& tail : {std::string("\r\n"), std::string(" junk"), std::string("7")}) {
        CDS_List list;
        ASSERT_TRUE(list.ReadText((text + tail).c_str(), false)) << tail;
        ASSERT_EQ(list.Size(), 2);
        EXPECT_EQ(Text(list.GetItem(1)), "ab");
    }
}

// Texts that fail: the reader answers false and the structure keeps what it held.
TEST_F(DsText, RefusedTextsLeaveTheStructureAsItWas)
{
    const std::string one = NumRec(1);
    struct Case {
        const char* name;
        int32_t dsType;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", DS_TYPE_LIST, ""},
        {"other kind's version", DS_TYPE_LIST, I32(403) + I32(0)},
        {"version 300", DS_TYPE_LIST, I32(300) + I32(0)},
        {"no count", DS_TYPE_LIST, I32(303)},
        {"negative count", DS_TYPE_LIST, I32(303) + I32(-1)},
        {"huge count", DS_TYPE_STACK, I32(103) + I32(0x7FFFFFFF) + one},
        {"a count of millions past the bytes", DS_TYPE_LIST, I32(303) + I32(3000000) + one},
        {"cut number", DS_TYPE_LIST, I32(303) + I32(1) + I32(0) + "000000"},
        {"string past the end", DS_TYPE_LIST, I32(303) + I32(1) + I32(1) + I32(50) + "6162"},
        {"negative string length", DS_TYPE_LIST, I32(303) + I32(1) + I32(1) + I32(-4)},
        {"array count past the bytes", DS_TYPE_LIST, I32(303) + I32(1) + I32(2) + I32(1000000)},
        {"rows past the bytes", DS_TYPE_LIST, I32(301) + I32(1) + I32(2) + I32(2) + I32(0)},
        {"legacy record cut", DS_TYPE_STACK, I32(103) + I32(1) + I32(0) + F64(1)},
        {"head after tail", DS_TYPE_QUEUE, I32(203) + I32(0) + I32(1) + I32(1) + one},
        {"tail past capacity", DS_TYPE_QUEUE, I32(203) + I32(2) + I32(0) + I32(1) + one},
        {"negative head", DS_TYPE_QUEUE, I32(203) + I32(0) + I32(-1) + I32(0)},
        {"huge grid", DS_TYPE_GRID, I32(603) + I32(0x40000000) + I32(0x40000000) + one},
    };
    const RValue kept = Num(42);
    for (const Case& c : cases) {
        const char* text = c.text.c_str();
        const bool legacy = std::string(c.name).rfind("legacy", 0) == 0;
        std::string before, after;
        bool read = true;
        switch (c.dsType) {
        case DS_TYPE_LIST: {
            CDS_List s;
            s.Add(&kept);
            before = Take(s.WriteText());
            read = s.ReadText(text, legacy);
            after = Take(s.WriteText());
            break;
        }
        case DS_TYPE_STACK: {
            CDS_Stack s;
            s.Push(&kept);
            before = Take(s.WriteText());
            read = s.ReadText(text, legacy);
            after = Take(s.WriteText());
            break;
        }
        case DS_TYPE_QUEUE: {
            CDS_Queue s;
            s.Enqueue(&kept);
            before = Take(s.WriteText());
            read = s.ReadText(text, legacy);
            after = Take(s.WriteText());
            break;
        }
        case DS_TYPE_GRID: {
            CDS_Grid s(1, 1);
            s.Store(0, 0, &kept);
            before = Take(s.WriteText());
            read = s.ReadText(text, legacy);
            after = Take(s.WriteText());
            break;
        }
        case DS_TYPE_PRIORITY: {
            CDS_Priority s;
            s.Add(&kept, &kept);
            before = Take(s.WriteText());
            read = s.ReadText(text, legacy);
            after = Take(s.WriteText());
            break;
        }
        case DS_TYPE_MAP: {
            CDS_Map s;
            s.Add(&kept, &kept);
            before = Take(s.WriteText());
            read = s.ReadText(text);
            after = Take(s.WriteText());
            break;
        }
        default: break;
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_EQ(after, before) << c.name;
    }
    GC_CollectAll();
}

// ---- round trips through the builtins ------------------------------------------------

class DsTextBuiltins : public DsText {
protected:
    static void Registrar()
    {
        DsListMap_AddFunctions();
        DsGrid_AddFunctions();
        DsQueue_AddFunctions();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Registrar, name, std::move(args));
    }
    static const RValue* FirstItem(const RValue& list) { return List(RefPayload_Index(list.bits))->GetItem(0); }
    static RValue Array3()
    {
        RValue array;
        RValue_InitUnset(&array);
        RValue_InitReal(Array_SlotForWrite(&array, 0), 1);
        RValue_InitStringCopy(Array_SlotForWrite(&array, 1), "two");
        RValue inner;
        RValue_InitUnset(&inner);
        RValue_InitInt64(Array_SlotForWrite(&inner, 0), -5);
        RValue_Copy(Array_SlotForWrite(&array, 2), &inner);
        RValue_Free(&inner);
        return array;
    }
};

TEST_F(DsTextBuiltins, EveryKindRoundTripsThroughItsBuiltins)
{
    RValue array = Array3();
    RValue i32, i64, ref;
    RValue_InitInt32(&i32, 12);
    RValue_InitInt64(&i64, (int64_t(1) << 53) + 1);
    RValue_InitRef(&ref, REFTYPE_DS_QUEUE, 2);
    const std::vector<RValue> values = {Num(1.5), i32, i64, ref, TestValue_Bool(false), TestValue_Kind(VALUE_UNDEFINED),
                                        array};
    struct Filler {
        const char* create;
        std::vector<RValue> createArgs;
        const char* prefix; // the write and read builtins
        void (*fill)(const RValue& handle, const RValue& value, int i);
    };
    const std::vector<Filler> kinds = {
        {"ds_list_create",
         {},
         "ds_list_",
         [](const RValue& h, const RValue& v, int) {
             Call("ds_list_add", {h, v});
         }},
        {"ds_map_create",
         {},
         "ds_map_",
         [](const RValue& h, const RValue& v, int i) {
             Call("ds_map_add", {h, Num(i), v});
         }},
        {"ds_grid_create",
         {Num(4), Num(2)},
         "ds_grid_",
         [](const RValue& h, const RValue& v, int i) {
             Call("ds_grid_set", {h, Num(i % 4), Num(i / 4), v});
         }},
        {"ds_queue_create",
         {},
         "ds_queue_",
         [](const RValue& h, const RValue& v, int) {
             Call("ds_queue_enqueue", {h, v});
         }},
        {"ds_stack_create",
         {},
         "ds_stack_",
         [](const RValue& h, const RValue& v, int) {
             Call("ds_stack_push", {h, v});
         }},
        {"ds_priority_create",
         {},
         "ds_priority_",
         [](const RValue& h, const RValue& v, int i) {
             Call("ds_priority_add", {h, v, Num(i)});
         }},
    };
    for (const Filler& k : kinds) {
        const RValue first = Call(k.create, k.createArgs);
        for (size_t i = 0; i < values.size(); ++i) k.fill(first, values[i], int(i));
        const std::string write = std::string(k.prefix) + "write";
        const std::string read = std::string(k.prefix) + "read";
        RValue text = Call(write.c_str(), {first});
        ASSERT_EQ(text.Kind(), VALUE_STRING) << k.prefix;
        const RValue second = Call(k.create, k.createArgs);
        Call(read.c_str(), {second, Ref(text)});
        RValue again = Call(write.c_str(), {second});
        EXPECT_EQ(Text(&again), Text(&text)) << k.prefix;
        RValue_Free(&text);
        RValue_Free(&again);
    }
    RValue_Free(&array);
    DS_DestroyAll();
    GC_CollectAll();
}

TEST_F(DsTextBuiltins, QueueKeepsItsPlacesAndListsLoseTheirFlags)
{
    RValue q = Call("ds_queue_create", {});
    for (int i = 1; i <= 3; ++i) Call("ds_queue_enqueue", {q, Num(i)});
    Call("ds_queue_dequeue", {q});
    RValue text = Call("ds_queue_write", {q});
    RValue q2 = Call("ds_queue_create", {});
    Call("ds_queue_read", {q2, Ref(text)});
    auto* read = static_cast<CDS_Queue*>(DS_GetTable(DS_TYPE_QUEUE)->At(RefPayload_Index(q2.bits)));
    EXPECT_EQ(read->head, 1);
    EXPECT_EQ(read->tail, 3);
    EXPECT_EQ(read->capacity, 16);
    EXPECT_EQ(Call("ds_queue_head", {q2}).real, 2.0);
    RValue_Free(&text);

    const int32_t inner = NewMap();
    RValue l = Call("ds_list_create", {});
    Call("ds_list_add", {l, Num(double(inner))});
    Call("ds_list_mark_as_map", {l, Num(0)});
    text = Call("ds_list_write", {l});
    EXPECT_EQ(Text(&text), I32(303) + I32(1) + NumRec(double(inner)));
    Call("ds_list_read", {l, Ref(text)});
    EXPECT_EQ(Call("ds_list_is_map", {l, Num(0)}).real, 0.0) << "the flag did not travel";
    RValue_Free(&text);
}

TEST_F(DsTextBuiltins, LegacyArgumentsByKind)
{
    const std::string legacy = I32(303) + I32(1) + I32(1) + F64(0) + I32(1) + "78";
    RValue l = Call("ds_list_create", {});
    Call("ds_list_read", {l, Str(legacy.c_str()), Num(1)});
    EXPECT_EQ(Text(FirstItem(l)), "x");
    Call("ds_list_read", {l, Str(legacy.c_str()), Num(0)});
    EXPECT_NE(Text(FirstItem(l)), "x") << "0 reads the current layout";

    const std::string priority = I32(503) + I32(1) + I32(0) + F64(3) + I32(0) + I32(1) + F64(0) + I32(1) + "79";
    RValue p = Call("ds_priority_create", {});
    Call("ds_priority_read", {p, Str(priority.c_str()), TestValue_Bool(true)});
    RValue max = Call("ds_priority_find_max", {p});
    EXPECT_EQ(Text(&max), "y");
    RValue_Free(&max);
}

TEST_F(DsTextBuiltins, CountsPastTheDataReadAsZerosAndBadMapTextsEmptyTheMap)
{
    const std::string one = NumRec(1);
    RValue list = Call("ds_list_create", {});
    Call("ds_list_read", {list, TestValue_String((I32(303) + I32(3) + one).c_str())});
    EXPECT_EQ(Call("ds_list_size", {list}).real, 3.0);
    const double items[] = {Call("ds_list_find_value", {list, Num(0)}).real,
                            Call("ds_list_find_value", {list, Num(1)}).real,
                            Call("ds_list_find_value", {list, Num(2)}).real};
    EXPECT_EQ(items[0], 1.0);
    EXPECT_EQ(items[1], 0.0);
    EXPECT_EQ(items[2], 0.0);

    for (const std::string& bad : {std::string("FF"), I32(400) + I32(0), std::string("0")}) {
        RValue map = Call("ds_map_create", {});
        Call("ds_map_add", {map, TestValue_String("k"), Num(1)});
        Call("ds_map_read", {map, TestValue_String(bad.c_str())});
        EXPECT_EQ(Call("ds_map_size", {map}).real, 0.0) << bad;
    }
    RValue map = Call("ds_map_create", {});
    Call("ds_map_read", {map, TestValue_String((I32(403) + I32(2) + one).c_str())});
    EXPECT_EQ(Call("ds_map_size", {map}).real, 2.0) << "1 -> 0 and 0 -> 0";
}

} // namespace
