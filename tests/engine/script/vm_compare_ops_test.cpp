// The set-on-compare instruction over pairs of operand forms: numbers within
// the epsilon, strings bytewise, identities, undefined, mismatched forms, and
// the errors of malformed values and ordering arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "script/array.h"
#include "script/vm_handlers.h"
#include "vm_operand_stack.h"

namespace {

enum : uint32_t { LT = 1, LE = 2, EQ = 3, NE = 4, GE = 5, GT = 6 };

// Runs set with the kind on below (operand 2) and top (operand 1); answers
// the boolean, or -1 after an error (its text in *error).
int32_t Set(uint32_t kind, const StackOperand& below, const StackOperand& top, std::string* error = nullptr)
{
    OperandStack s;
    s.Push(below).Push(top);
    int32_t bytes = 0;
    const std::string raised =
        ScriptTest_RaisedBy([&] { bytes = s.Run(DoSet, Instr::Make(OP_SET, top.type, below.type, kind << 8)); });
    if (error) *error = raised;
    if (!raised.empty()) {
        s.ReleasePushed();
        return -1;
    }
    EXPECT_EQ(bytes, 4);
    return s.Int();
}

// The results of the six kinds in order: <, <=, ==, !=, >=, >.
std::string AllKinds(const StackOperand& below, const StackOperand& top)
{
    std::string out;
    for (uint32_t kind = LT; kind <= GT; ++kind) {
        // Strings are consumed: each run gets its own copies.
        auto copy = [](const StackOperand& o) {
            StackOperand c = o;
            if (o.type == BT_STRING)
                c.value = TestValue_String(o.value.str->Text());
            else if (o.type == BT_VARIABLE)
                RValue_CopyConstruct(&c.value, &o.value);
            return c;
        };
        out += char('0' + Set(kind, copy(below), copy(top)));
    }
    return out;
}

RValue VmCompareOpsArrayValue()
{
    RValue v = TestValue_Kind(VALUE_ARRAY);
    v.arr = Array_New();
    return v;
}

TEST(VMCompareOps, KindsOverOperandForms)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    RValue structValue = TestValue_NewStruct();
    RValue array = VmCompareOpsArrayValue();
    struct Case {
        const char* name;
        StackOperand below, top;
        const char* kinds; // <, <=, ==, !=, >=, >
    };
    const Case cases[] = {
        {"0.1 + 0.2 against 0.3", OpReal(0.1 + 0.2), OpReal(0.3), "011010"},
        {"within the epsilon", OpReal(1.000001), OpInt(1), "011010"},
        {"less", OpInt(1), OpReal(2), "110100"},
        {"int64 extremes", OpLong(INT64_MAX), OpLong(-1), "000111"},
        {"int32 beside int64", OpInt(-1), OpLong(1ll << 40), "110100"},
        {"bool beside a real", OpBool(1), OpReal(1), "011010"},
        {"NaN", OpReal(nan), OpReal(nan), "000100"},
        {"NaN beside a number", OpReal(1), OpReal(nan), "000100"},
        {"infinities of one sign", OpReal(inf), OpReal(inf), "011010"},
        {"infinities of both signs", OpReal(-inf), OpReal(inf), "110100"},
        {"float beside a real", OpFloat(1), OpReal(1), "000100"},
        {"float beside a string", OpFloat(2), OpString("2"), "011010"},
        {"string parsed as a real", OpString("2.5"), OpReal(2), "000111"},
        {"string parsed as an int64", OpInt(12), OpString("12"), "011010"},
        {"string read as a bool", OpString("true"), OpBool(1), "011010"},
        {"unparsable string, equality", OpString("abc"), OpReal(1), "??01??"},
        {"strings bytewise", OpString("abc"), OpString("abd"), "110100"},
        {"a prefix orders first", OpString("ab"), OpString("abc"), "110100"},
        {"bytes unsigned", OpString("\xff"), OpString("a"), "000111"},
        {"equal texts", OpVarString("same"), OpString("same"), "011010"},
        {"variable int32", OpVarInt32(3), OpInt(3), "011010"},
        {"variable real against an int32", OpVar(TestValue_Real(2.5)), OpInt(3), "110100"},
        {"variable real against a real", OpVar(TestValue_Real(3)), OpVar(TestValue_Real(3)), "011010"},
        {"undefined against undefined", OpVar(TestValue_Kind(VALUE_UNDEFINED)), OpVar(TestValue_Kind(VALUE_UNDEFINED)),
         "011010"},
        {"undefined against 0", OpVar(TestValue_Kind(VALUE_UNDEFINED)), OpReal(0), "000100"},
        {"struct against 0", OpVar(structValue), OpReal(0), "000100"},
        {"struct against itself", OpVar(structValue), OpVar(structValue), "011010"},
        {"array against undefined", OpVar(array), OpVar(TestValue_Kind(VALUE_UNDEFINED)), "000100"},
    };
    for (const Case& c : cases) {
        const std::string got = AllKinds(c.below, c.top);
        std::string want = c.kinds;
        // '?' marks an ordering kind that raises for an unparsable string.
        for (size_t i = 0; i < want.size(); ++i)
            if (want[i] == '?') want[i] = char('0' - 1);
        EXPECT_EQ(got, want) << c.name;
    }
    // The runs took copies: the table's own strings are freed here.
    for (const Case& c : cases)
        for (const StackOperand* o : {&c.below, &c.top}) {
            RValue v = o->value;
            if (o->type == BT_STRING || (o->type == BT_VARIABLE && v.Kind() == VALUE_STRING)) RValue_FreeIfOwned(&v);
        }
    RValue_FreeIfOwned(&array);
}

TEST(VMCompareOps, ArraysCompareByIdentity)
{
    RValue a = VmCompareOpsArrayValue();
    RValue b = VmCompareOpsArrayValue();
    EXPECT_EQ(Set(EQ, OpVar(a), OpVar(b)), 0);
    EXPECT_EQ(Set(NE, OpVar(a), OpVar(b)), 1);
    RValue a2;
    RValue_CopyConstruct(&a2, &a);
    EXPECT_EQ(Set(EQ, OpVar(a2), OpVar(a)), 1);
    EXPECT_EQ(Set(LT, OpVar(a), OpVar(b)), a.i64 < b.i64 ? 1 : 0);
}

TEST(VMCompareOps, Errors)
{
    std::string error;
    RValue a = VmCompareOpsArrayValue();
    Set(LT, OpVar(a), OpReal(1), &error);
    EXPECT_EQ(error, "illegal array use");
    Set(LT, OpString("abc"), OpReal(1), &error);
    EXPECT_EQ(error, "unable to convert string \"abc\" to float");
    Set(GE, OpString("abc"), OpInt(1), &error);
    EXPECT_EQ(error, "unable to convert string \"abc\" to int64");
    Set(GT, OpBool(1), OpString("maybe"), &error);
    EXPECT_EQ(error, "unable to convert string \"maybe\" to bool");
    Set(EQ, OpReal(1), OpVar(TestValue_Kind(VALUE_UNSET)), &error);
    EXPECT_EQ(error, "DoSet :1: Malformed variable");
    Set(EQ, OpVar(TestValue_Kind(VALUE_NULL)), OpReal(1), &error);
    EXPECT_EQ(error, "DoSet :2: Malformed variable");
}

TEST(VMCompareOps, OtherKindsGiveFalseAndStringsAreReleased)
{
    EXPECT_EQ(Set(0, OpReal(1), OpReal(1)), 0);
    EXPECT_EQ(Set(7, OpReal(1), OpReal(1)), 0);
    StackOperand s = OpString("x");
    RValueString* holder = s.value.str;
    String_AddRef(holder);
    RValue v = TestValue_String("x");
    RValueString* held = v.str;
    String_AddRef(held);
    EXPECT_EQ(Set(EQ, OpVar(v), s), 1);
    EXPECT_EQ(holder->refCount, 1);
    EXPECT_EQ(held->refCount, 1);
    String_ReleaseRef(holder);
    String_ReleaseRef(held);
}

} // namespace
