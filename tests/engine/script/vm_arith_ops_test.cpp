// The operator and conversion instructions over pairs of operand types: the
// value computed, the slot it lands in (the stack bytes left), and the error
// texts of unusable operands, zero divisors and pairs without computation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/vm_handlers.h"
#include "vm_operand_stack.h"

namespace {

struct Expect {
    enum Shape { REAL, INT, LONG, STRING, VALUE, ERROR } shape;
    int32_t bytes = 0;
    uint32_t kind = 0;
    double d = 0;
    int64_t l = 0;
    const char* text = nullptr;
};
Expect Real(double d) { return {Expect::REAL, 8, 0, d}; }
Expect Int(int32_t i) { return {Expect::INT, 4, 0, 0, i}; }
Expect Long(int64_t l) { return {Expect::LONG, 8, 0, 0, l}; }
Expect VmArithOpsStr(const char* text) { return {Expect::STRING, 8, 0, 0, 0, text}; }
Expect VarReal(double d, uint32_t kind = VALUE_REAL) { return {Expect::VALUE, 16, kind, d}; }
Expect VarInt32(int32_t i) { return {Expect::VALUE, 16, VALUE_INT32, 0, i}; }
Expect VarInt64(int64_t l) { return {Expect::VALUE, 16, VALUE_INT64, 0, l}; }
Expect VarStr(const char* text) { return {Expect::VALUE, 16, VALUE_STRING, 0, 0, text}; }
Expect Fails(const char* text) { return {Expect::ERROR, 0, 0, 0, 0, text}; }

struct Case {
    uint32_t opcode;
    StackOperand left, right;
    Expect want;
    uint32_t low16 = 0;
};

RValue Kind(uint32_t kind) { return TestValue_Kind(kind); }
RValue ArrayValue()
{
    RValue v = Kind(VALUE_ARRAY);
    v.arr = Array_New();
    return v;
}
RValue Pointer()
{
    RValue v = Kind(VALUE_PTR);
    v.ptr = &v;
    return v;
}

// Checks the result left on the stack; the stack ends bytes below its end.
void CheckResult(const OperandStack& s, int32_t bytes, const Expect& w, const std::string& name)
{
    EXPECT_EQ(bytes, w.bytes) << name;
    if (bytes != w.bytes) return;
    switch (w.shape) {
    case Expect::REAL:
        if (std::isnan(w.d))
            EXPECT_TRUE(std::isnan(s.Real())) << name;
        else
            EXPECT_EQ(s.Real(), w.d) << name;
        break;
    case Expect::INT: EXPECT_EQ(s.Int(), w.l) << name; break;
    case Expect::LONG: EXPECT_EQ(s.Long(), w.l) << name; break;
    case Expect::STRING: EXPECT_EQ(s.Text(), w.text) << name; break;
    case Expect::VALUE: {
        const RValue& v = s.Value();
        EXPECT_EQ(v.kind, w.kind) << name;
        if (w.kind == VALUE_STRING)
            EXPECT_EQ(std::string(RValue_StringText(&v)), w.text) << name;
        else if (w.kind == VALUE_INT32)
            EXPECT_EQ(v.i32, w.l) << name;
        else if (w.kind == VALUE_INT64)
            EXPECT_EQ(v.i64, w.l) << name;
        else
            EXPECT_EQ(v.real, w.d) << name;
        break;
    }
    case Expect::ERROR: break;
    }
}

// Frees what the run left: the result, or the operands after an error.
void Release(OperandStack& s, const Expect& w)
{
    if (w.shape == Expect::ERROR)
        s.ReleasePushed();
    else if (w.shape == Expect::STRING)
        s.ReleaseResult(BT_STRING);
    else if (w.shape == Expect::VALUE)
        s.ReleaseResult(BT_VARIABLE);
}

std::string NameOf(const Case& c, size_t i)
{
    return "case " + std::to_string(i) + " opcode " + std::to_string(c.opcode) + " pair " +
           std::to_string(c.left.type) + std::to_string(c.right.type);
}

void RunCases(const std::vector<Case>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string name = NameOf(c, i);
        OperandStack s;
        s.Push(c.left).Push(c.right);
        const uint32_t word = BinaryWord(c.opcode, c.left.type, c.right.type, c.low16);
        const VMHandler handler = g_VMOpcodeTable[c.opcode];
        if (c.want.shape == Expect::ERROR) {
            EXPECT_EQ(ScriptTest_RaisedBy([&] { s.Run(handler, word); }), c.want.text) << name;
            Release(s, c.want);
            continue;
        }
        int32_t bytes = 0;
        EXPECT_EQ(ScriptTest_RaisedBy([&] { bytes = s.Run(handler, word); }), "") << name;
        CheckResult(s, bytes, c.want, name);
        Release(s, c.want);
    }
}

constexpr double kVmArithOpsInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kClearSign = 0x8000;
constexpr uint32_t CMP_EQUAL_KIND = 3;

TEST(VMArithOps, AddOverPairs)
{
    RunCases({
        {OP_ADD, OpReal(1.5), OpReal(2.25), Real(3.75)},
        {OP_ADD, OpReal(1.5), OpInt(2), Real(3.5)},
        {OP_ADD, OpInt(2), OpReal(0.5), Real(2.5)},
        {OP_ADD, OpReal(0.5), OpLong(1ll << 40), Real(0.5 + double(1ll << 40))},
        {OP_ADD, OpInt(INT32_MAX), OpInt(1), Int(INT32_MIN)},
        {OP_ADD, OpInt(-1), OpLong(1ll << 40), Long((1ll << 40) - 1)},
        {OP_ADD, OpLong(INT64_MAX), OpLong(1), Long(INT64_MIN)},
        // A string on the right: its real truncated to an integer, or its int64.
        {OP_ADD, OpReal(1), OpString("2"), Real(3.0)},
        {OP_ADD, OpReal(1.5), OpString("2.7"), Real(3.5)},
        {OP_ADD, OpInt(5), OpString("7"), Int(12)},
        {OP_ADD, OpLong(5), OpString("7"), Long(12)},
        {OP_ADD, OpString("ab"), OpString("cd"), VmArithOpsStr("abcd")},
        {OP_ADD, OpString(""), OpString("cd"), VmArithOpsStr("cd")},
        // Variables resolve; the slot stays a variable.
        {OP_ADD, OpVar(TestValue_Real(1)), OpVarInt32(2), VarReal(3)},
        {OP_ADD, OpVarInt32(2), OpInt(3), VarInt32(5)},
        {OP_SUB, OpVar(TestValue_Real(5)), OpVar(TestValue_Real(1.5)), VarReal(3.5)},
        {OP_MUL, OpVar(TestValue_Real(2)), OpInt(3), VarReal(6)},
        {OP_ADD, OpVarInt64(2), OpVar(TestValue_Bool(true)), VarReal(3)},
        {OP_ADD, OpVarString("x"), OpVarString("y"), VarStr("xy")},
        {OP_ADD, OpVar(TestValue_Real(1)), OpString("4"), VarReal(5)},
        {OP_ADD, OpString("ab"), OpReal(1), Fails("DoAdd :: Execution Error")},
        {OP_ADD, OpReal(1), OpBool(1), Fails("DoAdd :: Execution Error")},
        {OP_ADD, OpFloat(1), OpFloat(1), Fails("DoAdd :: Execution Error")},
        {OP_ADD, OpReal(1), OpVar(Pointer()), Fails("DoAdd :1: illegal pointer use")},
        {OP_ADD, OpVar(Kind(VALUE_UNDEFINED)), OpReal(1), Fails("DoAdd :2: undefined value")},
        {OP_ADD, OpReal(1), OpVar(ArrayValue()), Fails("DoAdd :1: illegal array use")},
        {OP_ADD, OpReal(1), OpVar(TestValue_NewStruct()), Fails("DoAdd :1: Malformed variable")},
        {OP_ADD, OpVar(Kind(VALUE_NULL)), OpReal(1), Fails("DoAdd :2: Malformed variable")},
        {OP_ADD, OpReal(1), OpString("x"), Fails("unable to convert string \"x\" to float")},
    });
}

TEST(VMArithOps, SubAndStringsParsedFirst)
{
    RunCases({
        {OP_SUB, OpString("5"), OpString("3"), Real(2)},
        {OP_SUB, OpInt(5), OpString("2"), Real(3)},
        {OP_SUB, OpVarString("5"), OpInt(2), VarReal(3)},
        {OP_SUB, OpReal(1), OpInt(3), Real(-2)},
        {OP_SUB, OpInt(INT32_MIN), OpInt(1), Int(INT32_MAX)},
        {OP_SUB, OpLong(10), OpInt(3), Long(7)},
        {OP_SUB, OpString("x"), OpReal(1), Fails("unable to convert string \"x\" to float")},
        {OP_SUB, OpBool(1), OpReal(1), Fails("DoSub:: Execution Error")},
        {OP_SUB, OpReal(1), OpVar(Pointer()), Fails("DoSub :1: illegal pointer use")},
    });
}

TEST(VMArithOps, MulRepeatsStrings)
{
    RunCases({
        {OP_MUL, OpReal(1.5), OpReal(4), Real(6)},
        {OP_MUL, OpInt(1 << 20), OpInt(1 << 12), Int(0)},
        {OP_MUL, OpLong(3), OpInt(-2), Long(-6)},
        {OP_MUL, OpReal(3.9), OpString("ab"), VmArithOpsStr("ababab")},
        {OP_MUL, OpInt(3), OpString("ab"), VmArithOpsStr("ababab")},
        {OP_MUL, OpInt(0), OpString("ab"), VmArithOpsStr("")},
        {OP_MUL, OpInt(-2), OpString("ab"), VmArithOpsStr("")},
        {OP_MUL, OpVarInt32(2), OpString("ab"), VarStr("abab")},
        {OP_MUL, OpString("ab"), OpInt(3), Fails("DoMul :: Execution Error")},
        {OP_MUL, OpLong(3), OpString("ab"), Fails("DoMul :: Execution Error")},
        {OP_MUL, OpVar(ArrayValue()), OpReal(2), Fails("Variable is malformed")},
        {OP_MUL, OpReal(2), OpVar(ArrayValue()), Fails("illegal array use")},
        {OP_MUL, OpReal(2), OpVar(Pointer()), Fails("illegal pointer use")},
        {OP_MUL, OpVar(Kind(VALUE_UNDEFINED)), OpReal(2), Fails("undefined value")},
        {OP_MUL, OpVar(TestValue_NewStruct()), OpReal(2), Fails("Variable is malformed")},
    });
}

TEST(VMArithOps, DivRemModAndZeroDivisors)
{
    RunCases({
        {OP_DIV, OpReal(7), OpReal(0), Real(kVmArithOpsInf)},
        {OP_DIV, OpInt(7), OpInt(2), Int(3)},
        {OP_DIV, OpInt(-7), OpLong(2), Long(-3)},
        {OP_DIV, OpInt(7), OpReal(2), Real(3.5)},
        {OP_DIV, OpInt(INT32_MIN), OpInt(-1), Int(INT32_MIN)},
        {OP_DIV, OpInt(7), OpInt(0), Fails("DoDiv :: Divide by zero")},
        {OP_DIV, OpLong(7), OpInt(0), Fails("DoDiv :: Divide by zero")},
        {OP_DIV, OpBool(1), OpBool(1), Fails("DoDiv :: Execution Error")},
        {OP_REM, OpReal(-7.5), OpReal(2), Real(-3)},
        {OP_REM, OpReal(7.9), OpLong(2), Long(3)},
        {OP_REM, OpInt(7), OpReal(2.5), Real(3)},
        {OP_REM, OpLong(-7), OpReal(2), Real(-3)},
        {OP_REM, OpInt(7), OpInt(-2), Int(-3)},
        {OP_REM, OpLong(INT64_MIN), OpLong(-1), Long(INT64_MIN)},
        {OP_REM, OpReal(7), OpReal(0.5), Fails("DoRem :: Divide by zero")},
        {OP_REM, OpInt(7), OpInt(0), Fails("DoRem :: Divide by zero")},
        {OP_MOD, OpInt(-7), OpInt(3), Int(-1)},
        {OP_MOD, OpReal(7.5), OpInt(2), Real(1.5)},
        {OP_MOD, OpReal(-7.5), OpReal(2), Real(-1.5)},
        {OP_MOD, OpLong(-7), OpInt(3), Long(-1)},
        {OP_MOD, OpInt(INT32_MIN), OpInt(-1), Int(0)},
        {OP_MOD, OpReal(5), OpReal(1e-11), Fails("DoMod :: Divide by zero")},
        {OP_MOD, OpReal(5), OpLong(0), Fails("DoMod :: Divide by zero")},
        {OP_MOD, OpReal(5), OpVar(Kind(VALUE_UNDEFINED)), Fails("DoMod :1: undefined value")},
    });
}

TEST(VMArithOps, BitwiseAndLogical)
{
    RunCases({
        {OP_AND, OpBool(1), OpBool(0), Int(0)},
        {OP_AND, OpBool(2), OpBool(1), Int(1)},
        {OP_OR, OpBool(0), OpBool(1), Int(1)},
        {OP_XOR, OpBool(1), OpBool(1), Int(0)},
        {OP_XOR, OpBool(1), OpBool(0), Int(1)},
        {OP_OR, OpReal(2), OpBool(1), Real(3)},
        {OP_OR, OpReal(4), OpBool(2), Real(4)},
        {OP_AND, OpReal(-1), OpBool(-1), Real(-1)},
        {OP_AND, OpReal(6.9), OpReal(3), Real(2)},
        {OP_AND, OpReal(6), OpLong(3), Long(2)},
        {OP_OR, OpInt(-16), OpLong(1), Long(-15)},
        {OP_XOR, OpInt(5), OpInt(1), Int(4)},
        {OP_AND, OpVar(TestValue_Real(6)), OpBool(1), VarReal(0)},
        {OP_AND, OpString("12"), OpInt(4), Real(4)},
        {OP_XOR, OpReal(1), OpBool(1), Fails("DoXor :: Execution Error")},
        {OP_OR, OpVar(ArrayValue()), OpInt(1), Fails("DoOr :2: illegal array use")},
    });
}

TEST(VMArithOps, ShiftsTakeTheirCountModuloTheWidth)
{
    RunCases({
        {OP_SHL, OpInt(1), OpInt(33), Int(2)},
        {OP_SHL, OpLong(1), OpLong(65), Long(2)},
        {OP_SHL, OpInt(1), OpLong(33), Long(1ll << 33)},
        {OP_SHL, OpReal(1), OpInt(40), Real(double(1ll << 40))},
        {OP_SHL, OpInt(1), OpReal(31), Real(double(INT32_MIN))},
        {OP_SHR, OpReal(-8), OpInt(1), Real(18446744073709551612.0)},
        {OP_SHR, OpInt(-8), OpInt(1), Int(-4)},
        {OP_SHR, OpInt(-8), OpInt(1), Int(2147483644), kClearSign},
        {OP_SHR, OpInt(-8), OpReal(1), Real(4294967292.0)},
        {OP_SHR, OpLong(-8), OpInt(65), Long(INT64_MAX - 3), kClearSign},
        {OP_SHR, OpBool(1), OpBool(1), Fails("DoShr :: Execution Error")},
        {OP_SHL, OpInt(1), OpVar(Pointer()), Fails("DoShl :: illegal pointer use")},
        {OP_SHL, OpVar(Pointer()), OpInt(1), Fails("DoShl :2: illegal pointer use")},
        {OP_SHL, OpInt(1), OpString("y"), Fails("unable to convert string \"y\" to float")},
    });
}

// A pre-converting handler goes on with the parsed value when errors only record.
TEST(VMArithOps, UnparsableStringGoesOnWithItsParsedValueWhileProbing)
{
    OperandStack s;
    s.Push(OpString("x")).Push(OpReal(1));
    ErrorProbeScope probe;
    EXPECT_EQ(s.Run(DoSub, BinaryWord(OP_SUB, BT_STRING, BT_DOUBLE)), 8);
    EXPECT_TRUE(probe.Failed());
    EXPECT_EQ(s.Real(), -1.0);
}

TEST(VMArithOps, ConsumedStringsGiveUpTheirReference)
{
    struct StringCase {
        uint32_t opcode;
        StackOperand left;
        bool stringOnLeft;
    };
    const StringCase cases[] = {
        {OP_ADD, OpReal(1), false}, {OP_MUL, OpInt(2), false}, {OP_SUB, OpReal(1), false},
        {OP_SUB, OpReal(1), true},  {OP_SHL, OpInt(1), false}, {OP_ADD, OpString("a"), false},
    };
    for (const StringCase& c : cases) {
        StackOperand str = OpString("3");
        RValueString* holder = str.value.str;
        String_AddRef(holder);
        OperandStack s;
        if (c.stringOnLeft)
            s.Push(str).Push(c.left);
        else
            s.Push(c.left).Push(str);
        const uint32_t word = c.stringOnLeft ? BinaryWord(c.opcode, BT_STRING, c.left.type)
                                             : BinaryWord(c.opcode, c.left.type, BT_STRING);
        EXPECT_EQ(ScriptTest_RaisedBy([&] { s.Run(g_VMOpcodeTable[c.opcode], word); }), "");
        EXPECT_EQ(holder->refCount, 1) << "opcode " << c.opcode;
        String_ReleaseRef(holder);
        if (c.opcode == OP_MUL || c.left.type == BT_STRING) s.ReleaseResult(BT_STRING); // "33" and "a3"
    }
    // Negating an unparsable string raises after giving its holder up.
    for (uint32_t opcode : {OP_NEG, OP_NOT}) {
        StackOperand str = OpString("x");
        RValueString* holder = str.value.str;
        String_AddRef(holder);
        OperandStack s;
        s.Push(str);
        EXPECT_NE(ScriptTest_RaisedBy([&] { s.Run(g_VMOpcodeTable[opcode], Instr::Make(opcode, BT_STRING)); }), "");
        EXPECT_EQ(holder->refCount, 1) << "opcode " << opcode;
        String_ReleaseRef(holder);
    }
}

// ---- Neg and Not ---------------------------------------------------------------

struct UnaryCase {
    uint32_t opcode;
    StackOperand operand;
    Expect want;
};

void RunUnary(const std::vector<UnaryCase>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const UnaryCase& c = cases[i];
        const std::string name = "case " + std::to_string(i);
        OperandStack s;
        s.Push(c.operand);
        const uint32_t word = Instr::Make(c.opcode, c.operand.type);
        if (c.want.shape == Expect::ERROR) {
            EXPECT_EQ(ScriptTest_RaisedBy([&] { s.Run(g_VMOpcodeTable[c.opcode], word); }), c.want.text) << name;
            Release(s, c.want);
            continue;
        }
        int32_t bytes = 0;
        EXPECT_EQ(ScriptTest_RaisedBy([&] { bytes = s.Run(g_VMOpcodeTable[c.opcode], word); }), "") << name;
        CheckResult(s, bytes, c.want, name);
        Release(s, c.want);
    }
}

TEST(VMArithOps, NegAndNotInPlace)
{
    RunUnary({
        {OP_NEG, OpReal(2.5), Real(-2.5)},
        {OP_NEG, OpInt(INT32_MIN), Int(INT32_MIN)},
        {OP_NEG, OpLong(5), Long(-5)},
        {OP_NEG, OpBool(1), Int(-1)},
        {OP_NEG, OpVar(TestValue_Bool(true)), VarReal(-1, VALUE_BOOL)},
        {OP_NEG, OpVarInt64(7), VarInt64(-7)},
        {OP_NEG, OpVarString("4"), VarReal(-4)},
        // A declared string widens to a variable: 8 more bytes on the stack.
        {OP_NEG, OpString("4"), VarReal(-4)},
        {OP_NOT, OpBool(0), Int(1)},
        {OP_NOT, OpBool(5), Int(0)},
        {OP_NOT, OpInt(0), Int(-1)},
        {OP_NOT, OpReal(5.7), Real(-6)},
        {OP_NOT, OpVarInt32(0), VarInt32(-1)},
        {OP_NOT, OpString("1"), VarReal(-2)},
        {OP_NEG, OpVar(Pointer()), Fails("DoNeg :1: illegal pointer use")},
        {OP_NEG, OpVar(Kind(VALUE_UNDEFINED)), Fails("DoNeg :1: undefined value")},
        {OP_NEG, OpVar(ArrayValue()), Fails("DoNeg :1: illegal array use")},
        {OP_NEG, OpVar(Kind(VALUE_REF)), Fails("DoNeg :1: illegal reference use")},
        {OP_NEG, OpVar(Kind(VALUE_NULL)), Fails("DoNeg :1: Malformed variable")},
        {OP_NEG, OpString("x"), Fails("unable to convert string \"x\" to float")},
        {OP_NOT, OpVar(ArrayValue()), Fails("DoNot :: illegal array use")},
        {OP_NOT, OpVar(Pointer()), Fails("DoNot :: Malformed variable")},
        {OP_NOT, OpVar(Kind(VALUE_UNDEFINED)), Fails("DoNot :: Malformed variable")},
    });
}

// ---- Conversion ----------------------------------------------------------------------

struct ConvCase {
    StackOperand source;
    uint32_t target;
    Expect want;
};

void RunConv(const std::vector<ConvCase>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const ConvCase& c = cases[i];
        const std::string name = "conv case " + std::to_string(i);
        OperandStack s;
        s.Push(c.source);
        const uint32_t word = Instr::Make(OP_CONV, c.source.type, c.target);
        if (c.want.shape == Expect::ERROR) {
            EXPECT_EQ(ScriptTest_RaisedBy([&] { s.Run(DoConv, word); }), c.want.text) << name;
            Release(s, c.want);
            continue;
        }
        int32_t bytes = 0;
        EXPECT_EQ(ScriptTest_RaisedBy([&] { bytes = s.Run(DoConv, word); }), "") << name;
        CheckResult(s, bytes, c.want, name);
        Release(s, c.want);
    }
}

TEST(VMArithOps, ConvBetweenEveryType)
{
    RValue object = TestValue_NewStruct();
    RValue ref = Kind(VALUE_REF);
    ref.i64 = (int64_t(7) << 32) | 3;
    RunConv({
        {OpReal(0.5), BT_BOOL, Int(0)},
        {OpReal(0.51), BT_BOOL, Int(1)},
        {OpReal(-2.7), BT_INT, Int(-2)},
        {OpReal(1e30), BT_LONG, Long(INT64_MIN)},
        {OpReal(2.5), BT_STRING, VmArithOpsStr("2.5")},
        {OpReal(2.5), BT_VARIABLE, VarReal(2.5)},
        {OpFloat(1.5f), BT_DOUBLE, Real(1.0)},
        {OpFloat(1.5f), BT_VARIABLE, VarReal(1.5)},
        {OpInt(-3), BT_BOOL, Int(0)},
        {OpInt(5), BT_VARIABLE, VarReal(5)},
        {OpInt(-5), BT_LONG, Long(-5)},
        {OpInt(42), BT_STRING, VmArithOpsStr("42")},
        {OpLong((1ll << 32) + 7), BT_INT, Int(7)},
        {OpLong(1ll << 40), BT_VARIABLE, VarInt64(1ll << 40)},
        {OpLong(-9000000000ll), BT_STRING, VmArithOpsStr("-9000000000")},
        {OpBool(3), BT_BOOL, Int(1)},
        {OpBool(1), BT_VARIABLE, VarReal(1, VALUE_BOOL)},
        {OpBool(0), BT_STRING, VmArithOpsStr("false")},
        {OpString("TRUE"), BT_BOOL, Int(1)},
        {OpString("0.25"), BT_DOUBLE, Real(0.25)},
        {OpString("0x10"), BT_INT, Int(16)},
        {OpString("abc"), BT_STRING, VmArithOpsStr("abc")},
        {OpString("abc"), BT_VARIABLE, VarStr("abc")},
        {OpVarString("7"), BT_STRING, VmArithOpsStr("7")},
        {OpVarString("7"), BT_LONG, Long(7)},
        {OpVar(ref), BT_INT, Int(3)},
        {OpVar(Kind(VALUE_UNDEFINED)), BT_BOOL, Int(0)},
        {OpVar(TestValue_Real(0.7)), BT_BOOL, Int(1)},
        {OpVar(TestValue_Bool(true)), BT_BOOL, Int(1)},
        {OpVar(object), BT_BOOL, Int(1)},
        {OpVar(object), BT_VARIABLE, Fails("DoConv :: Execution Error")},
        {OpVar(object), BT_LONG, Fails("DoConv :: Execution Error")},
        {OpReal(1), BT_DEBUG_STRING, Fails("DoConv :: Execution Error")},
        {OpVar(Kind(VALUE_UNDEFINED)), BT_DOUBLE, Fails("DoConv :1: illegal undefined/null use")},
        {OpVar(Kind(VALUE_NULL)), BT_INT, Fails("DoConv :1: illegal undefined/null use")},
        {OpVar(ArrayValue()), BT_INT, Fails("DoConv :1: illegal array use")},
        {OpVar(Kind(VALUE_UNSET)), BT_INT, Fails("DoConv :1: Could not find variable")},
        {OpVar(Kind(VALUE_VEC3)), BT_INT, Fails("DoConv :1: Malformed variable")},
        {OpString("abc"), BT_DOUBLE, Fails("unable to convert string \"abc\" to float")},
        {OpString("abc"), BT_INT, Fails("unable to convert string \"abc\" to int64")},
        {OpString("maybe"), BT_BOOL, Fails("unable to convert string \"maybe\" to bool")},
    });
}

TEST(VMArithOps, ConvOfAPointerKeepsItsPayload)
{
    RValue object = TestValue_NewStruct();
    const int64_t bits = object.i64;
    OperandStack toValue, toInt;
    toInt.Push(OpVar(object));
    EXPECT_EQ(toInt.Run(DoConv, Instr::Make(OP_CONV, BT_VARIABLE, BT_INT)), 4);
    EXPECT_EQ(toInt.Int(), int32_t(uint32_t(bits)));
    RValue ptr = Pointer();
    toValue.Push(OpVar(ptr));
    EXPECT_EQ(toValue.Run(DoConv, Instr::Make(OP_CONV, BT_VARIABLE, BT_STRING)), 8);
    EXPECT_EQ(toValue.Text(), std::to_string(ptr.i64));
    toValue.ReleaseResult(BT_STRING);
}

// The handlers sit in the opcode table: a program computes through them.
TEST(VMArithOps, ProgramComputesThroughTheOpcodeTable)
{
    BytecodeAssembler a;
    a.PushImmediate(7).Conv(BT_INT, BT_VARIABLE).PushImmediate(5);
    a.Emit(OP_SUB, BT_INT, BT_VARIABLE).PushDouble(0.5).Emit(OP_MUL, BT_DOUBLE, BT_VARIABLE); // (7 - 5) * 0.5
    a.PushImmediate(1).Emit(OP_SET, BT_INT, BT_VARIABLE, CMP_EQUAL_KIND << 8);                // == 1
    a.Conv(BT_INT, BT_VARIABLE).Ret();
    AssembledCode code(a, "main");
    RValue result;
    RValue_InitUnset(&result);
    ScriptTest_ThrowErrors();
    VM_Exec(code.code, nullptr, nullptr, &result, nullptr, 0, nullptr);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.real, 1.0);
}

} // namespace
