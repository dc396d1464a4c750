// Arithmetic, logic, shift and conversion instructions. Every handler reads the
// declared operand types from the word, resolves a variable operand to the type
// of the value it holds, computes by the pair of resolved types and writes its
// result over the operands, in a slot chosen from the declared pair.
//
// Operand 1 (type 1) is the top of the stack: the right-hand operand, or the
// source of a conversion. Operand 2 (type 2) lies above it: the left-hand
// operand, or the conversion's target type. A pair is written left type first,
// as the type byte of the word (0x26: left int32, right string).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script/conversions.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/variable_names.h"
#include "script/vm_handlers.h"
#include "script/vm_number_ops.h"
#include "script/vm_stack.h"

namespace {

// Resolved operand types: the declared codes, plus the conversion's pointer.
enum OperandType : uint32_t {
    T_REAL = BT_DOUBLE,
    T_FLOAT = BT_FLOAT,
    T_INT = BT_INT,
    T_LONG = BT_LONG,
    T_BOOL = BT_BOOL,
    T_VARIABLE = BT_VARIABLE, // a variable that did not resolve
    T_STRING = BT_STRING,
    T_POINTER = 10,
};

constexpr uint32_t Pair(uint32_t left, uint32_t right) { return (left << 4) | right; }

// Bytes these handlers take for a declared type; none from type 7 up.
constexpr int32_t SlotBytes(uint32_t type)
{
    constexpr int32_t kBytes[7] = {8, 4, 4, 8, 4, 16, 8};
    return type < 7 ? kBytes[type] : 0;
}

struct Operand {
    uint8_t* at = nullptr;
    uint32_t declared = 0;
    uint32_t type = 0;
    union {
        double d;
        float f;
        int32_t i;
        int64_t l;
        uint64_t bits;
        RValueString* s;
    };
    Operand() : bits(0) {}

    // The variable in the slot, copied out: a stack slot is only 4-byte aligned.
    RValue Variable() const
    {
        RValue v;
        std::memcpy(static_cast<void*>(&v), at, sizeof v);
        return v;
    }
    const char* Text() const { return s ? s->Text() : ""; }
};

// The computed value and its type (T_REAL, T_INT, T_LONG, T_BOOL or T_STRING).
struct Result {
    uint32_t type = T_REAL;
    union {
        double d;
        int32_t i;
        int64_t l;
        RValueString* s;
    };
    Result() : l(0) {}
    static Result Real(double v)
    {
        Result r;
        r.d = v;
        return r;
    }
    static Result Int(int32_t v)
    {
        Result r;
        r.type = T_INT;
        r.i = v;
        return r;
    }
    static Result Long(int64_t v)
    {
        Result r;
        r.type = T_LONG;
        r.l = v;
        return r;
    }
    static Result Bool(bool v)
    {
        Result r;
        r.type = T_BOOL;
        r.i = v ? 1 : 0;
        return r;
    }
    static Result String(RValueString* v)
    {
        Result r;
        r.type = T_STRING;
        r.s = v;
        return r;
    }
};

template <typename T> void Store(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// Reads a declared operand's slot; a variable is left for the caller to resolve.
void ReadDeclared(Operand& o, uint8_t* at, uint32_t declared)
{
    o.at = at;
    o.declared = declared;
    o.type = declared;
    switch (declared) {
    case BT_DOUBLE:
    case BT_LONG:
    case BT_STRING: o.bits = VM_Load<uint64_t>(at); break;
    case BT_FLOAT:
    case BT_INT:
    case BT_BOOL: o.i = VM_Load<int32_t>(at); break;
    default: break;
    }
}

// Marks a consumed string slot so the stack never names a released holder.
void ForgetString(Operand& o, double parsed)
{
    if (o.declared == BT_VARIABLE) {
        RValue real;
        RValue_InitReal(&real, parsed);
        std::memcpy(o.at, static_cast<const void*>(&real), sizeof real);
    } else {
        Store<RValueString*>(o.at, nullptr);
    }
}

// ---- Integer helpers: wraparound, and the quotients the hardware traps on ----------

int32_t Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
int32_t Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int64_t Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
int64_t Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// The most negative value over -1 wraps to itself instead of trapping.
int32_t ArithDiv32(int32_t a, int32_t b) { return b == 0 ? 0 : b == -1 ? Sub32(0, a) : a / b; }
int64_t ArithDiv64(int64_t a, int64_t b) { return b == 0 ? 0 : b == -1 ? Sub64(0, a) : a / b; }
int32_t Rem32(int32_t a, int32_t b) { return b == 0 || b == -1 ? 0 : a % b; }
int64_t Rem64(int64_t a, int64_t b) { return b == 0 || b == -1 ? 0 : a % b; }

// A numeric operand as a real (ints converted signed).
double AsReal(const Operand& o)
{
    switch (o.type) {
    case T_INT: return double(o.i);
    case T_LONG: return double(o.l);
    default: return o.d;
    }
}
// A numeric operand as a 64-bit integer (reals truncated, int32s sign-extended).
int64_t AsLong(const Operand& o)
{
    switch (o.type) {
    case T_REAL: return Real_TruncateToInt64(o.d);
    case T_LONG: return o.l;
    default: return o.i;
    }
}

// ---- Error texts ---------------------------------------------------------------------

struct Texts {
    const char* operand1;     // prefix of operand 1's texts
    const char* operand2;     // prefix of operand 2's texts
    const char* malformed;    // condition text of an unusable kind
    const char* stringError;  // an unparsable string
    const char* stringError1; // the same for a variable operand 1
    const char* executionError;
    const char* divideByZero;
    bool arrayMalformed2; // an array as operand 2 reads as malformed
};

#define VM_TEXTS(name)                                                                                                 \
    {                                                                                                                  \
        name " :1: ", name " :2: ", "Malformed variable", name " :: Execution Engine - Cannot operate on string type", \
            name " :: Execution Engine - Cannot operate on string type", name " :: Execution Error",                   \
            name " :: Divide by zero", false                                                                           \
    }

constexpr Texts kAddTexts = VM_TEXTS("DoAdd");
constexpr Texts kSubTexts = {"DoSub :1: ",
                             "DoSub :2: ",
                             "Malformed variable",
                             "DoSub :: Execution Engine - Cannot operate on string type",
                             "DoSub :: Execution Engine - Cannot operate on string type",
                             "DoSub:: Execution Error",
                             "",
                             false};
constexpr Texts kMulTexts = {"", "", "Variable is malformed", "", "", "DoMul :: Execution Error", "", true};
constexpr Texts kDivTexts = {"DoDiv :1: ",
                             "DoDiv :2: ",
                             "Malformed variable",
                             "DoDiv :: Execution Engine - Cannot operate on string type",
                             "DoDiv :1: Execution Engine - Cannot operate on string type",
                             "DoDiv :: Execution Error",
                             "DoDiv :: Divide by zero",
                             false};
constexpr Texts kRemTexts = {"DoRem :1: ",
                             "DoRem :2: ",
                             "Malformed variable",
                             "DoRem :: Execution Engine - Cannot operate on string type",
                             "DoRem :1: Execution Engine - Cannot operate on string type",
                             "DoRem :: Execution Error",
                             "DoRem :: Divide by zero",
                             false};
constexpr Texts kModTexts = VM_TEXTS("DoMod");
constexpr Texts kAndTexts = VM_TEXTS("DoAnd");
constexpr Texts kOrTexts = VM_TEXTS("DoOr");
constexpr Texts kXorTexts = VM_TEXTS("DoXor");
constexpr Texts kShlTexts = {"DoShl :: ",
                             "DoShl :2: ",
                             "Malformed variable",
                             "DoShl :: Execution Engine - Cannot operate on string type",
                             "DoShl :: Execution Engine - Cannot operate on string type",
                             "DoShl :: Execution Error",
                             "",
                             false};
constexpr Texts kShrTexts = VM_TEXTS("DoShr");

#undef VM_TEXTS

// Resolves a variable operand of a two-operand handler; an unusable kind
// reports its error and keeps the type variable.
void ResolveVariable(Operand& o, const Texts& t, int which, VMExec* vm)
{
    const RValue variable = o.Variable();
    const RValue* v = &variable;
    const char* condition;
    switch (v->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.type = T_REAL;
        o.d = v->real;
        return;
    case VALUE_STRING:
        o.type = T_STRING;
        o.s = v->str;
        return;
    case VALUE_INT32:
        o.type = T_INT;
        o.i = v->i32;
        return;
    case VALUE_INT64:
        o.type = T_LONG;
        o.l = v->i64;
        return;
    case VALUE_PTR: condition = "illegal pointer use"; break;
    case VALUE_UNDEFINED: condition = "undefined value"; break;
    case VALUE_ARRAY: condition = which == 2 && t.arrayMalformed2 ? t.malformed : "illegal array use"; break;
    default: condition = t.malformed; break;
    }
    o.type = T_VARIABLE;
    VM_Error(vm, "%s%s", which == 1 ? t.operand1 : t.operand2, condition);
}

// The string of a pre-converting handler becomes the real it parses to.
void PreConvertString(Operand& o, const Texts& t, int which, VMExec* vm)
{
    bool failed = false;
    const double parsed = String_ToRealChecked(o.Text(), true, &failed);
    if (failed) VM_Error(vm, "%s", which == 1 && o.declared == BT_VARIABLE ? t.stringError1 : t.stringError);
    String_ReleaseRef(o.s);
    ForgetString(o, parsed);
    o.type = T_REAL;
    o.d = parsed;
}

// ---- The two-operand driver ---------------------------------------------------------

enum ResultSlotExtra : uint32_t {
    EXTRA_STRING_VARIABLE = 1, // 0x56 and 0x65 take a variable slot
    EXTRA_BOOL_VARIABLE = 2,   // 0x45 and 0x54 take a variable slot
    EXTRA_ADD_INT_STRING = 4,  // 0x26 takes a 4-byte slot
    EXTRA_BOOL_PAIR = 8,       // 0x44 takes a 4-byte slot
};

int32_t ResultBytes(uint32_t pair, uint32_t extras)
{
    switch (pair) {
    case 0x05:
    case 0x25:
    case 0x35:
    case 0x50:
    case 0x52:
    case 0x53:
    case 0x55: return 16;
    case 0x56:
    case 0x65: return extras & EXTRA_STRING_VARIABLE ? 16 : 8;
    case 0x45:
    case 0x54: return extras & EXTRA_BOOL_VARIABLE ? 16 : 8;
    case 0x22: return 4;
    case 0x26: return extras & EXTRA_ADD_INT_STRING ? 4 : 8;
    case 0x44: return extras & EXTRA_BOOL_PAIR ? 4 : 8;
    default: return 8;
    }
}

// Writes a result into the slot that ends at end; answers the new stack pointer.
uint8_t* WriteResult(uint8_t* end, int32_t bytes, const Result& r)
{
    uint8_t* slot = end - bytes;
    if (bytes == 16) {
        auto* v = reinterpret_cast<RValue*>(slot);
        switch (r.type) {
        case T_INT:
            v->i64 = 0;
            v->i32 = r.i;
            v->kind = VALUE_INT32;
            break;
        case T_LONG:
            v->i64 = r.l;
            v->kind = VALUE_INT64;
            break;
        case T_STRING:
            v->str = r.s;
            v->kind = VALUE_STRING;
            break;
        case T_BOOL:
            v->real = r.i ? 1.0 : 0.0;
            v->kind = VALUE_BOOL;
            break;
        default:
            v->real = r.d;
            v->kind = VALUE_REAL;
            break;
        }
        v->flags = 0;
    } else if (bytes == 4) {
        Store<int32_t>(slot, r.i);
    } else {
        Store<int64_t>(slot, r.l);
    }
    return slot;
}

// Each operator: the texts, whether strings are parsed first, the result-slot
// extras, and Compute, which answers false for a pair without computation.
// Kept out of line so that the handlers' fast paths need no register saves.
template <typename Op> [[gnu::noinline]] uint8_t* Binary(uint32_t word, uint8_t* sp, VMExec* vm)
{
    const Texts& t = Op::kTexts;
    const uint32_t declared1 = Instr::Type1(word);
    const uint32_t declared2 = Instr::Type2(word);
    const int32_t bytes1 = SlotBytes(declared1);
    const int32_t bytes2 = SlotBytes(declared2);
    if (!VM_StackHas(vm, sp, bytes1 + bytes2)) return sp;

    uint32_t slotPair = Pair(declared2, declared1);
    Operand right;
    ReadDeclared(right, sp, declared1);
    if (declared1 == BT_VARIABLE) ResolveVariable(right, t, 1, vm);
    if (Op::kPreConvert && right.type == T_STRING) {
        PreConvertString(right, t, 1, vm);
        if (declared1 == BT_STRING) slotPair &= 0xF0u;
    }
    Operand left;
    ReadDeclared(left, sp + bytes1, declared2);
    if (declared2 == BT_VARIABLE) ResolveVariable(left, t, 2, vm);
    if (Op::kPreConvert && left.type == T_STRING) {
        PreConvertString(left, t, 2, vm);
        if (declared2 == BT_STRING) slotPair &= 0x0Fu;
    }

    Result r;
    if (!Op::Compute(left, right, r, word, vm)) {
        VM_Error(vm, "%s", t.executionError);
        return sp;
    }
    return WriteResult(sp + bytes1 + bytes2, ResultBytes(slotPair, Op::kSlotExtras), r);
}

// Reports a zero divisor; the computation goes on (the run stops after it).
bool ZeroDivisor(bool zero, const Texts& t, VMExec* vm)
{
    if (zero) VM_Error(vm, "%s", t.divideByZero);
    return zero;
}

// A string operand of DoAdd and DoMul: its text, and its reference released.
struct ConsumedString {
    explicit ConsumedString(Operand& o) : operand(o) {}
    ~ConsumedString()
    {
        String_ReleaseRef(operand.s);
        ForgetString(operand, 0.0);
    }
    const char* Text() const { return operand.Text(); }
    Operand& operand;
};

RValueString* Concatenate(RValueString* a, RValueString* b)
{
    RValue left, right;
    left.str = a;
    left.flags = 0;
    left.kind = a ? VALUE_STRING : VALUE_UNDEFINED;
    right.str = b;
    right.flags = 0;
    right.kind = VALUE_STRING;
    String_AddRef(a); // the concatenation releases the left holder it replaces
    RValue_ConcatAssign(&left, &right);
    return left.str;
}

RValueString* Repeat(int32_t count, RValueString* text)
{
    RValue n, s;
    RValue_InitInt32(&n, count);
    s.str = text;
    s.flags = 0;
    s.kind = VALUE_STRING;
    RValue_RepeatString(&n, &s);
    return n.str;
}

struct AddOp {
    static constexpr const Texts& kTexts = kAddTexts;
    static constexpr bool kPreConvert = false;
    static constexpr uint32_t kSlotExtras = EXTRA_STRING_VARIABLE | EXTRA_ADD_INT_STRING;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec*)
    {
        switch (Pair(a.type, b.type)) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x20:
        case 0x30: r = Result::Real(AsReal(a) + AsReal(b)); return true;
        case 0x22: r = Result::Int(Add32(a.i, b.i)); return true;
        case 0x23:
        case 0x32:
        case 0x33: r = Result::Long(Add64(AsLong(a), AsLong(b))); return true;
        case 0x06: {
            ConsumedString s(b);
            bool failed = false;
            const double parsed = String_ToRealChecked(s.Text(), true, &failed);
            r = Result::Real(a.d + double(Real_TruncateToInt32(parsed)));
            return true;
        }
        case 0x26:
        case 0x36: {
            ConsumedString s(b);
            bool failed = false;
            const int64_t parsed = String_ToInt64Checked(s.Text(), true, &failed);
            r = a.type == T_INT ? Result::Int(Add32(a.i, Wrap32(parsed))) : Result::Long(Add64(a.l, parsed));
            return true;
        }
        case 0x66: {
            r = Result::String(Concatenate(a.s, b.s));
            ConsumedString consumedLeft(a), consumedRight(b);
            return true;
        }
        default: return false;
        }
    }
};

struct SubOp {
    static constexpr const Texts& kTexts = kSubTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = EXTRA_STRING_VARIABLE;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec*)
    {
        switch (Pair(a.type, b.type)) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x20:
        case 0x30: r = Result::Real(AsReal(a) - AsReal(b)); return true;
        case 0x22: r = Result::Int(Sub32(a.i, b.i)); return true;
        case 0x23:
        case 0x32:
        case 0x33: r = Result::Long(Sub64(AsLong(a), AsLong(b))); return true;
        default: return false;
        }
    }
};

struct MulOp {
    static constexpr const Texts& kTexts = kMulTexts;
    static constexpr bool kPreConvert = false;
    static constexpr uint32_t kSlotExtras = EXTRA_STRING_VARIABLE;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec*)
    {
        switch (Pair(a.type, b.type)) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x20:
        case 0x30: r = Result::Real(AsReal(a) * AsReal(b)); return true;
        case 0x22: r = Result::Int(Mul32(a.i, b.i)); return true;
        case 0x23:
        case 0x32:
        case 0x33: r = Result::Long(Mul64(AsLong(a), AsLong(b))); return true;
        case 0x06:
        case 0x26: {
            ConsumedString s(b);
            r = Result::String(Repeat(a.type == T_INT ? a.i : Real_TruncateToInt32(a.d), b.s));
            return true;
        }
        default: return false;
        }
    }
};

struct DivOp {
    static constexpr const Texts& kTexts = kDivTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = 0;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec* vm)
    {
        switch (Pair(a.type, b.type)) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x20:
        case 0x30: r = Result::Real(AsReal(a) / AsReal(b)); return true;
        case 0x22:
            ZeroDivisor(b.i == 0, kTexts, vm);
            r = Result::Int(ArithDiv32(a.i, b.i));
            return true;
        case 0x23:
        case 0x32:
        case 0x33:
            ZeroDivisor(AsLong(b) == 0, kTexts, vm);
            r = Result::Long(ArithDiv64(AsLong(a), AsLong(b)));
            return true;
        default: return false;
        }
    }
};

// Integer division: the quotient truncated toward zero.
struct RemOp {
    static constexpr const Texts& kTexts = kRemTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = 0;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec* vm)
    {
        const uint32_t pair = Pair(a.type, b.type);
        switch (pair) {
        case 0x00:
        case 0x02:
        case 0x03:
        case 0x20:
        case 0x30:
        case 0x22:
        case 0x23:
        case 0x32:
        case 0x33: break;
        default: return false;
        }
        ZeroDivisor(b.type == T_REAL ? Real_TruncateToInt32(b.d) == 0 : AsLong(b) == 0, kTexts, vm);
        switch (pair) {
        case 0x00:
        case 0x02:
        case 0x30: r = Result::Real(double(ArithDiv64(AsLong(a), AsLong(b)))); break;
        case 0x20: r = Result::Real(double(ArithDiv32(a.i, Real_TruncateToInt32(b.d)))); break;
        case 0x22: r = Result::Int(ArithDiv32(a.i, b.i)); break;
        default: r = Result::Long(ArithDiv64(AsLong(a), AsLong(b))); break;
        }
        return true;
    }
};

// The remainder, with the sign of the dividend.
struct ModOp {
    static constexpr const Texts& kTexts = kModTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = 0;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec* vm)
    {
        switch (Pair(a.type, b.type)) {
        case 0x00:
        case 0x20:
        case 0x30:
            ZeroDivisor(std::fabs(b.d) < 1e-10, kTexts, vm);
            r = Result::Real(std::fmod(AsReal(a), b.d));
            return true;
        case 0x02:
        case 0x03:
            ZeroDivisor(AsLong(b) == 0, kTexts, vm);
            r = Result::Real(std::fmod(a.d, AsReal(b)));
            return true;
        case 0x22:
            ZeroDivisor(b.i == 0, kTexts, vm);
            r = Result::Int(Rem32(a.i, b.i));
            return true;
        case 0x23:
        case 0x32:
        case 0x33:
            ZeroDivisor(AsLong(b) == 0, kTexts, vm);
            r = Result::Long(Rem64(AsLong(a), AsLong(b)));
            return true;
        default: return false;
        }
    }
};

// And, Or and Xor: bitwise in 64 bits (32 for int32 pairs), logical on bools.
template <typename Bits> bool Bitwise(Operand& a, Operand& b, Result& r)
{
    switch (Pair(a.type, b.type)) {
    case 0x00:
    case 0x02:
    case 0x20: r = Result::Real(double(Bits::Apply(AsLong(a), AsLong(b)))); return true;
    case 0x03:
    case 0x30:
    case 0x23:
    case 0x32:
    case 0x33: r = Result::Long(Bits::Apply(AsLong(a), AsLong(b))); return true;
    case 0x22: r = Result::Int(int32_t(Bits::Apply(a.i, b.i))); return true;
    case 0x04:
    case 0x40: {
        if (!Bits::kRealWithBool) return false;
        const bool boolLeft = a.type == T_BOOL;
        const int64_t number = AsLong(boolLeft ? b : a);
        const int64_t flag = Bits::BoolOperand(boolLeft ? a.i : b.i);
        r = Result::Real(double(Bits::Apply(number, flag)));
        return true;
    }
    case 0x44: r = Result::Bool(Bits::Logical(a.i != 0, b.i != 0)); return true;
    default: return false;
    }
}

struct AndOp {
    static constexpr const Texts& kTexts = kAndTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = EXTRA_BOOL_VARIABLE | EXTRA_BOOL_PAIR;
    static constexpr bool kRealWithBool = true;
    static int64_t Apply(int64_t x, int64_t y) { return x & y; }
    static int64_t BoolOperand(int32_t v) { return v; }
    static bool Logical(bool x, bool y) { return x && y; }
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec*) { return Bitwise<AndOp>(a, b, r); }
};

struct OrOp {
    static constexpr const Texts& kTexts = kOrTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = EXTRA_BOOL_VARIABLE | EXTRA_BOOL_PAIR;
    static constexpr bool kRealWithBool = true;
    static int64_t Apply(int64_t x, int64_t y) { return x | y; }
    static int64_t BoolOperand(int32_t v) { return v == 1 ? 1 : 0; }
    static bool Logical(bool x, bool y) { return x || y; }
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec*) { return Bitwise<OrOp>(a, b, r); }
};

struct XorOp {
    static constexpr const Texts& kTexts = kXorTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = EXTRA_BOOL_PAIR;
    static constexpr bool kRealWithBool = false;
    static int64_t Apply(int64_t x, int64_t y) { return x ^ y; }
    static int64_t BoolOperand(int32_t v) { return v; }
    static bool Logical(bool x, bool y) { return x != y; }
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t, VMExec*) { return Bitwise<XorOp>(a, b, r); }
};

// Shifts: the count is taken modulo the width; Shr fills with the sign bit and,
// with bit 15 of the word set, then clears the sign bit of its width.
constexpr uint32_t SHR_CLEAR_SIGN = 0x8000u;

template <bool Left> bool Shift(Operand& a, Operand& b, Result& r, uint32_t word)
{
    const bool clearSign = !Left && (word & SHR_CLEAR_SIGN) != 0;
    const int64_t count = AsLong(b);
    auto shift64 = [&](int64_t v) {
        const uint32_t n = uint32_t(count & 63);
        int64_t s = Left ? int64_t(uint64_t(v) << n) : v >> n;
        return clearSign ? s & INT64_MAX : s;
    };
    auto shift32 = [&](int32_t v) {
        const uint32_t n = uint32_t(count & 31);
        int32_t s = Left ? int32_t(uint32_t(v) << n) : v >> n;
        return clearSign ? s & INT32_MAX : s;
    };
    switch (Pair(a.type, b.type)) {
    case 0x00:
    case 0x02:
    case 0x03:
    case 0x30: {
        const int64_t s = shift64(AsLong(a));
        r = Result::Real(Left ? double(s) : double(uint64_t(s)));
        return true;
    }
    case 0x20: {
        const int32_t s = shift32(a.i);
        r = Result::Real(Left ? double(s) : double(uint32_t(s)));
        return true;
    }
    case 0x22: r = Result::Int(shift32(a.i)); return true;
    case 0x23:
    case 0x32:
    case 0x33: r = Result::Long(shift64(AsLong(a))); return true;
    default: return false;
    }
}

struct ShlOp {
    static constexpr const Texts& kTexts = kShlTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = EXTRA_BOOL_PAIR;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t word, VMExec*)
    {
        return Shift<true>(a, b, r, word);
    }
};

struct ShrOp {
    static constexpr const Texts& kTexts = kShrTexts;
    static constexpr bool kPreConvert = true;
    static constexpr uint32_t kSlotExtras = EXTRA_BOOL_PAIR;
    static bool Compute(Operand& a, Operand& b, Result& r, uint32_t word, VMExec*)
    {
        return Shift<false>(a, b, r, word);
    }
};

} // namespace

VM_HANDLER(DoAdd)
{
    (void)operand;
    if (uint8_t* done = VM_TryAdd(word, sp, vm)) return done;
    return Binary<AddOp>(word, sp, vm);
}

VM_HANDLER(DoSub)
{
    (void)operand;
    if (uint8_t* done = VM_TrySub(word, sp, vm)) return done;
    return Binary<SubOp>(word, sp, vm);
}

VM_HANDLER(DoMul)
{
    (void)operand;
    if (uint8_t* done = VM_TryMul(word, sp, vm)) return done;
    return Binary<MulOp>(word, sp, vm);
}

VM_HANDLER(DoDiv)
{
    (void)operand;
    if (uint8_t* done = VM_TryDiv(word, sp, vm)) return done;
    return Binary<DivOp>(word, sp, vm);
}

VM_HANDLER(DoRem)
{
    (void)operand;
    return Binary<RemOp>(word, sp, vm);
}

VM_HANDLER(DoMod)
{
    (void)operand;
    return Binary<ModOp>(word, sp, vm);
}

VM_HANDLER(DoAnd)
{
    (void)operand;
    return Binary<AndOp>(word, sp, vm);
}

VM_HANDLER(DoOr)
{
    (void)operand;
    return Binary<OrOp>(word, sp, vm);
}

VM_HANDLER(DoXor)
{
    (void)operand;
    return Binary<XorOp>(word, sp, vm);
}

VM_HANDLER(DoShl)
{
    (void)operand;
    return Binary<ShlOp>(word, sp, vm);
}

VM_HANDLER(DoShr)
{
    (void)operand;
    return Binary<ShrOp>(word, sp, vm);
}

// ---- Neg and Not ------------------------------------------------------------------------

namespace {

struct NegOp {
    static constexpr const char* kStringError = "DoNeg :: Execution Engine - Cannot operate on string type";
    static double Real(double v) { return -v; }
    static float Float(float v) { return -v; }
    static int32_t Int(int32_t v) { return Sub32(0, v); }
    static int64_t Long(int64_t v) { return Sub64(0, v); }
    static int32_t Bool(int32_t v) { return Sub32(0, v); }
    static void Unusable(const RValue* v, VMExec* vm)
    {
        switch (v->Kind()) {
        case VALUE_PTR: VM_Error(vm, "DoNeg :1: illegal pointer use"); break;
        case VALUE_UNDEFINED: VM_Error(vm, "DoNeg :1: undefined value"); break;
        case VALUE_ARRAY: VM_Error(vm, "DoNeg :1: illegal array use"); break;
        case VALUE_REF: VM_Error(vm, "DoNeg :1: illegal reference use"); break;
        default: VM_Error(vm, "DoNeg :1: Malformed variable"); break;
        }
    }
};

struct NotOp {
    static constexpr const char* kStringError = "DoNot :: Execution Engine - Cannot operate on string type";
    static double Real(double v) { return double(~Real_TruncateToInt64(v)); }
    static float Float(float v) { return float(~Real_TruncateToInt32(double(v))); }
    static int32_t Int(int32_t v) { return ~v; }
    static int64_t Long(int64_t v) { return ~v; }
    static int32_t Bool(int32_t v) { return v == 0 ? 1 : 0; }
    static void Unusable(const RValue* v, VMExec* vm)
    {
        if (v->Kind() == VALUE_ARRAY)
            VM_Error(vm, "DoNot :: illegal array use");
        else
            VM_Error(vm, "DoNot :: Malformed variable");
    }
};

// A string operand's text parsed as a real; the reference is released.
template <typename Op> double ParseAndRelease(RValueString* s, VMExec* vm)
{
    // Released also when the parse or the error raises: the slot no longer names it.
    struct Release {
        RValueString* s;
        ~Release() { String_ReleaseRef(s); }
    } release{s};
    bool failed = false;
    const double parsed = String_ToRealChecked(s ? s->Text() : "", true, &failed);
    if (failed) VM_Error(vm, "%s", Op::kStringError);
    return parsed;
}

template <typename Op> uint8_t* Unary(uint32_t word, uint8_t* sp, VMExec* vm)
{
    const uint32_t type = Instr::Type1(word);
    if (!VM_StackHas(vm, sp, SlotBytes(type))) return sp;
    switch (type) {
    case BT_DOUBLE: Store(sp, Op::Real(VM_Load<double>(sp))); break;
    case BT_FLOAT: Store(sp, Op::Float(VM_Load<float>(sp))); break;
    case BT_INT: Store(sp, Op::Int(VM_Load<int32_t>(sp))); break;
    case BT_LONG: Store(sp, Op::Long(VM_Load<int64_t>(sp))); break;
    case BT_BOOL: Store(sp, Op::Bool(VM_Load<int32_t>(sp))); break;
    case BT_VARIABLE: {
        RValue* v = VM_Top(sp);
        switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: v->real = Op::Real(v->real); break;
        case VALUE_INT32: v->i32 = Op::Int(v->i32); break;
        case VALUE_INT64: v->i64 = Op::Long(v->i64); break;
        case VALUE_STRING: {
            RValueString* s = v->str;
            v->str = nullptr; // the slot never names a released holder
            const double parsed = ParseAndRelease<Op>(s, vm);
            RValue_InitReal(v, Op::Real(parsed));
            break;
        }
        default: Op::Unusable(v, vm); break;
        }
        break;
    }
    case BT_STRING: {
        // Widens from the 8-byte string slot to a variable covering it.
        RValueString* s = VM_Load<RValueString*>(sp);
        Store<RValueString*>(sp, nullptr);
        const double parsed = ParseAndRelease<Op>(s, vm);
        sp -= 8;
        RValue_InitReal(VM_Top(sp), Op::Real(parsed));
        break;
    }
    default: break;
    }
    return sp;
}

} // namespace

VM_HANDLER(DoNeg)
{
    (void)operand;
    return Unary<NegOp>(word, sp, vm);
}

VM_HANDLER(DoNot)
{
    (void)operand;
    return Unary<NotOp>(word, sp, vm);
}

// ---- Conversion ---------------------------------------------------------------------------

namespace {

// Resolves a variable source; answers false when nothing is to be converted.
bool ResolveConvSource(Operand& o, uint32_t target, VMExec* vm)
{
    const RValue variable = o.Variable();
    const RValue* v = &variable;
    o.type = T_VARIABLE;
    switch (v->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.type = T_REAL;
        o.d = v->real;
        return true;
    case VALUE_STRING:
        o.type = T_STRING;
        o.s = v->str;
        return true;
    case VALUE_INT32:
    case VALUE_REF:
        o.type = T_INT;
        o.i = int32_t(uint32_t(v->bits));
        return true;
    case VALUE_INT64:
        o.type = T_LONG;
        o.l = v->i64;
        return true;
    case VALUE_PTR:
    case VALUE_OBJECT:
        o.type = T_POINTER;
        o.bits = v->bits;
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        if (target == BT_BOOL) {
            o.type = T_BOOL;
            o.i = int32_t(uint32_t(v->bits));
        } else {
            VM_Error(vm, "DoConv :1: illegal undefined/null use");
        }
        return true;
    case VALUE_ARRAY: VM_Error(vm, "DoConv :1: illegal array use"); return true;
    case VALUE_UNSET: VM_Error(vm, "DoConv :1: Could not find variable"); return false;
    default: VM_Error(vm, "DoConv :1: Malformed variable"); return true;
    }
}

RValueString* NewString(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v.str;
}

RValueString* FormatNumber(const char* format, ...) KELVRIN_PRINTF(1, 2);
RValueString* FormatNumber(const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return NewString(text);
}

// The converted value; false for a pair without conversion.
bool Convert(Operand& o, uint32_t target, Result& r, uint32_t& variableKind)
{
    variableKind = VALUE_REAL;
    switch (o.type) {
    case T_REAL:
        switch (target) {
        case BT_DOUBLE:
        case BT_VARIABLE: r = Result::Real(o.d); return true;
        case BT_FLOAT:
            r.type = T_FLOAT;
            r.i = 0;
            {
                const float f = float(o.d);
                std::memcpy(&r.i, &f, 4);
            }
            return true;
        case BT_INT: r = Result::Int(Real_TruncateToInt32(o.d)); return true;
        case BT_LONG: r = Result::Long(Real_TruncateToInt64(o.d)); return true;
        case BT_BOOL: r = Result::Bool(o.d > 0.5); return true;
        case BT_STRING: r = Result::String(FormatNumber("%g", o.d)); return true;
        default: return false;
        }
    case T_FLOAT: {
        const double widened = double(o.f);
        switch (target) {
        case BT_DOUBLE: r = Result::Real(double(Real_TruncateToInt32(widened))); return true;
        case BT_FLOAT:
            r.type = T_FLOAT;
            r.i = o.i;
            return true;
        case BT_INT: r = Result::Int(Real_TruncateToInt32(widened)); return true;
        case BT_LONG: r = Result::Long(Real_TruncateToInt64(widened)); return true;
        case BT_BOOL: r = Result::Bool(widened > 0.5); return true;
        case BT_VARIABLE: r = Result::Real(widened); return true;
        case BT_STRING: r = Result::String(FormatNumber("%g", widened)); return true;
        default: return false;
        }
    }
    case T_INT:
    case T_LONG:
    case T_POINTER: {
        const bool pointer = o.type == T_POINTER;
        const int64_t v = o.type == T_INT ? int64_t(o.i) : o.l;
        const double real = pointer ? double(uint64_t(v)) : double(v);
        switch (target) {
        case BT_DOUBLE: r = Result::Real(real); return true;
        case BT_FLOAT:
            r.type = T_FLOAT;
            r.i = 0;
            {
                const float f = pointer ? float(uint64_t(v)) : float(v);
                std::memcpy(&r.i, &f, 4);
            }
            return true;
        case BT_INT: r = Result::Int(Wrap32(v)); return true;
        case BT_LONG:
            if (pointer) return false;
            r = Result::Long(v);
            return true;
        case BT_BOOL: r = Result::Bool(pointer ? v != 0 : v > 0); return true;
        case BT_VARIABLE:
            if (o.type == T_INT) {
                r = Result::Real(real);
            } else {
                r = Result::Long(v);
                variableKind = VALUE_INT64;
            }
            return true;
        case BT_STRING:
            r = Result::String(o.type == T_INT ? FormatNumber("%d", o.i)
                                               : FormatNumber("%lld", static_cast<long long>(v)));
            return true;
        default: return false;
        }
    }
    case T_BOOL: {
        const bool b = o.i != 0;
        switch (target) {
        case BT_DOUBLE: r = Result::Real(b ? 1.0 : 0.0); return true;
        case BT_FLOAT:
            r.type = T_FLOAT;
            r.i = 0;
            {
                const float f = b ? 1.0f : 0.0f;
                std::memcpy(&r.i, &f, 4);
            }
            return true;
        case BT_INT:
        case BT_BOOL: r = Result::Int(b ? 1 : 0); return true;
        case BT_LONG: r = Result::Long(b ? 1 : 0); return true;
        case BT_VARIABLE:
            r = Result::Real(b ? 1.0 : 0.0);
            variableKind = VALUE_BOOL;
            return true;
        case BT_STRING: r = Result::String(NewString(b ? "true" : "false")); return true;
        default: return false;
        }
    }
    case T_STRING: {
        const char* text = o.Text();
        bool failed = false;
        switch (target) {
        case BT_DOUBLE: r = Result::Real(String_ToRealChecked(text, true, &failed)); break;
        case BT_FLOAT: {
            const float f = float(String_ToRealChecked(text, true, &failed));
            r.type = T_FLOAT;
            r.i = 0;
            std::memcpy(&r.i, &f, 4);
            break;
        }
        case BT_INT: r = Result::Int(Wrap32(String_ToInt64Checked(text, true, &failed))); break;
        case BT_LONG: r = Result::Long(String_ToInt64Checked(text, true, &failed)); break;
        case BT_BOOL: r = Result::Bool(String_ToBoolChecked(text, true, &failed)); break;
        case BT_VARIABLE:
        case BT_STRING:
            // The reference moves into the result.
            r = Result::String(o.s);
            variableKind = VALUE_STRING;
            return true;
        default: return false;
        }
        String_ReleaseRef(o.s);
        return true;
    }
    default: return false;
    }
}

} // namespace

VM_HANDLER(DoConv)
{
    (void)operand;
    const uint32_t source = Instr::Type1(word);
    const uint32_t target = Instr::Type2(word);
    const int32_t sourceBytes = SlotBytes(source);
    if (!VM_StackHas(vm, sp, sourceBytes)) return sp;
    // The test of a branch: a variable real to bool.
    if (source == BT_VARIABLE && target == BT_BOOL && VM_Top(sp)->kind == VALUE_REAL) {
        const int32_t b = VM_Top(sp)->real > 0.5 ? 1 : 0;
        sp += 12;
        Store(sp, b);
        return sp;
    }
    Operand o;
    ReadDeclared(o, sp, source);
    if (source == BT_VARIABLE && !ResolveConvSource(o, target, vm)) return sp;
    Result r;
    uint32_t variableKind;
    if ((source == BT_VARIABLE && target == BT_VARIABLE) || !Convert(o, target, r, variableKind)) {
        VM_Error(vm, "DoConv :: Execution Error");
        return sp;
    }
    const int32_t targetBytes = SlotBytes(target);
    uint8_t* slot = sp + sourceBytes - targetBytes;
    if (target == BT_VARIABLE) {
        auto* v = reinterpret_cast<RValue*>(slot);
        v->i64 = r.l;
        v->flags = 0;
        v->kind = variableKind;
    } else if (targetBytes == 4) {
        Store<int32_t>(slot, r.i);
    } else {
        Store<int64_t>(slot, r.l);
    }
    return slot;
}
