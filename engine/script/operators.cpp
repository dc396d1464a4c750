#include "script/operators.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "script/array.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/value.h"

double ComparisonEpsilon = 0.00001;

namespace {

const char kAddToString[] = "unable to add a number to string";
const char kDivideByZero[] = "divide by zero";
const char kModByZero[] = "unable to mod by 0";

inline uint32_t KindOf(const RValue* v) { return v->kind & KIND_MASK; }

// Stores a number into lhs, releasing a string it held (the only owned kind an
// arithmetic lhs can have). Flags stay: they travel with the value.
inline void StoreReal(RValue* lhs, double x)
{
    if (KindOf(lhs) == VALUE_STRING) RValue_Free(lhs);
    lhs->real = x;
    lhs->kind = VALUE_REAL;
}
inline void StoreInt32(RValue* lhs, int32_t x)
{
    lhs->i64 = 0;
    lhs->i32 = x;
    lhs->kind = VALUE_INT32;
}
inline void StoreInt64(RValue* lhs, int64_t x)
{
    lhs->i64 = x;
    lhs->kind = VALUE_INT64;
}

// Two's-complement arithmetic without signed overflow.
inline int32_t Wrap32Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Wrap32Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Wrap32Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t Wrap64Add(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t Wrap64Sub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t Wrap64Mul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Quotient and remainder of the smallest integer by -1 overflow in hardware;
// they wrap here like the other integer operators (quotient = itself, remainder 0).
inline int32_t Div32(int32_t a, int32_t b) { return b == -1 ? Wrap32Sub(0, a) : a / b; }
inline int32_t Mod32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
inline int64_t Div64(int64_t a, int64_t b) { return b == -1 ? Wrap64Sub(0, a) : a / b; }
inline int64_t Mod64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// Truncation toward zero that stays defined for NaN and values out of range.
inline int64_t TruncToInt64(double x)
{
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return int64_t(x);
}

// fmod with the "unable to mod by 0" check of every real remainder. Returns
// false when the error was raised and did not throw.
inline bool RealMod(double dividend, double divisor, double* out)
{
    if (divisor == 0.0 || std::isnan(divisor)) {
        Code_RaiseError(kModByZero);
        return false;
    }
    *out = std::fmod(dividend, divisor);
    return true;
}

template <typename T> inline int32_t Order(T a, T b) { return a == b ? 0 : (a < b ? -1 : 1); }

// Real against real or bool: NaN differences do not order, except two equal infinities.
inline int32_t CompareReals(double a, double b, double epsilon)
{
    double d = a - b;
    if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0.0;
    if (std::isnan(d)) return -2;
    if (std::fabs(d) <= epsilon) return 0;
    return d > 0.0 ? 1 : -1;
}

// A difference against a converted operand: NaN reads as "different" (1).
inline int32_t CompareDifference(double d, double epsilon)
{
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0.0 ? -1 : 1;
}

// The integer a number kind counts as against integers: int32 and ref by
// their signed low 32 bits, bool by its truncated payload.
inline int64_t IntegerOf(const RValue* v)
{
    switch (KindOf(v)) {
    case VALUE_INT32:
    case VALUE_REF: return int64_t(int32_t(uint32_t(v->bits)));
    case VALUE_INT64: return v->i64;
    case VALUE_BOOL: return TruncToInt64(v->real);
    default: return 0;
    }
}

const char* TextOf(const RValue* v) { return (v->str != nullptr && v->str->text != nullptr) ? v->str->text : ""; }
bool TextMissing(const RValue* v) { return v->str == nullptr || v->str->text == nullptr; }

// A string operand against a number, read as the number's kind asks.
// Returns 1 (different) when the text does not convert.
int32_t CompareTextWithNumber(const RValue* text, const RValue* number, double epsilon, bool ordering, bool textFirst)
{
    bool failed = false;
    int32_t r;
    switch (KindOf(number)) {
    case VALUE_REAL: {
        double x = String_ToRealChecked(TextOf(text), ordering, &failed);
        if (failed) return 1;
        double a = textFirst ? x : number->real;
        double b = textFirst ? number->real : x;
        r = CompareReals(a, b, epsilon);
        return r == -2 ? 1 : r;
    }
    case VALUE_INT32:
    case VALUE_REF: {
        int64_t x = String_ToInt64Checked(TextOf(text), ordering, &failed);
        if (failed) return 1;
        int64_t t = int32_t(uint32_t(uint64_t(x)));
        return textFirst ? Order(t, IntegerOf(number)) : Order(IntegerOf(number), t);
    }
    case VALUE_INT64: {
        int64_t x = String_ToInt64Checked(TextOf(text), ordering, &failed);
        if (failed) return 1;
        return textFirst ? Order(x, number->i64) : Order(number->i64, x);
    }
    case VALUE_BOOL: {
        bool x = String_ToBoolChecked(TextOf(text), ordering, &failed);
        if (failed) return 1;
        int64_t t = x ? 1 : 0;
        return textFirst ? Order(t, IntegerOf(number)) : Order(IntegerOf(number), t);
    }
    default: return 1;
    }
}

int32_t CompareTexts(const RValue* a, const RValue* b)
{
    bool missingA = TextMissing(a), missingB = TextMissing(b);
    if (missingA || missingB) {
        const char* other = missingA ? TextOf(b) : TextOf(a);
        return (missingA && missingB) || other[0] == '\0' ? 0 : 1;
    }
    int c = std::strcmp(a->str->text, b->str->text); // strcmp orders as unsigned bytes
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

// Kinds that the table groups together.
inline bool IsNumberOrStruct(uint32_t k)
{
    return k == VALUE_REAL || k == VALUE_OBJECT || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL ||
           k == VALUE_REF;
}

// Frees a text buffer on every exit, the error's throw included.
struct ScopedText {
    TextBuffer buffer;
    ~ScopedText() { TextBuffer_Free(&buffer); }
    const char* Text() const { return buffer.data ? buffer.data : ""; }
};

// Two-operand forms: dst starts as the left value; an error releases it.
template <typename Op> inline RValue* Binary(RValue* dst, Op op)
{
    try {
        op();
    } catch (...) {
        RValue_FreeIfOwned(dst);
        RValue_InitUndefined(dst);
        throw;
    }
    return dst;
}

} // namespace

// ---- Errors ----------------------------------------------------------------

void RValue_ErrorInvalidOperands(const char* op, const RValue* lhs, const RValue* rhs)
{
    ScopedText left, right;
    TextBuffer_AppendValue(&left.buffer, lhs);
    TextBuffer_AppendValue(&right.buffer, rhs);
    Code_RaiseError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, left.Text(), int(KindOf(lhs)),
                    right.Text(), int(KindOf(rhs)));
}

// ---- In-place operators ----------------------------------------------------

RValue* RValue_AddAssign(RValue* lhs, const RValue* rhs)
{
    switch (KindOf(lhs)) {
    case VALUE_STRING:
        if (KindOf(rhs) == VALUE_STRING)
            RValue_ConcatAssign(lhs, rhs);
        else
            Code_RaiseError(kAddToString);
        break;
    case VALUE_INT32:
        if (KindOf(rhs) == VALUE_REAL)
            StoreReal(lhs, double(lhs->i32) + rhs->real);
        else if (KindOf(rhs) == VALUE_INT64)
            StoreInt64(lhs, Wrap64Add(lhs->i32, rhs->i64));
        else
            StoreInt32(lhs, Wrap32Add(lhs->i32, RValue_ToInt32(rhs)));
        break;
    case VALUE_INT64:
        if (KindOf(rhs) == VALUE_REAL)
            StoreReal(lhs, double(lhs->i64) + rhs->real);
        else
            StoreInt64(lhs, Wrap64Add(lhs->i64, RValue_ToInt64(rhs)));
        break;
    case VALUE_BOOL:
    case VALUE_REAL: StoreReal(lhs, RValue_ToReal(rhs) + lhs->real); break;
    default: RValue_ErrorInvalidOperands("+=", lhs, rhs); break;
    }
    return lhs;
}

RValue* RValue_SubAssign(RValue* lhs, const RValue* rhs)
{
    switch (KindOf(lhs)) {
    case VALUE_STRING: {
        double a = RValue_ToReal(lhs);
        StoreReal(lhs, a - RValue_ToReal(rhs));
        break;
    }
    case VALUE_INT32:
        if (KindOf(rhs) == VALUE_REAL)
            StoreReal(lhs, double(lhs->i32) - rhs->real);
        else if (KindOf(rhs) == VALUE_INT64)
            StoreInt64(lhs, Wrap64Sub(lhs->i32, rhs->i64));
        else
            StoreInt32(lhs, Wrap32Sub(lhs->i32, RValue_ToInt32(rhs)));
        break;
    case VALUE_INT64:
        if (KindOf(rhs) == VALUE_REAL)
            StoreReal(lhs, double(lhs->i64) - rhs->real);
        else
            StoreInt64(lhs, Wrap64Sub(lhs->i64, RValue_ToInt64(rhs)));
        break;
    case VALUE_BOOL:
    case VALUE_REAL: StoreReal(lhs, lhs->real - RValue_ToReal(rhs)); break;
    default: RValue_ErrorInvalidOperands("-=", lhs, rhs); break;
    }
    return lhs;
}

RValue* RValue_MulAssign(RValue* lhs, const RValue* rhs)
{
    const uint32_t whole = lhs->kind;
    if ((whole == VALUE_REAL || whole == VALUE_INT32 || whole == VALUE_INT64 || whole == VALUE_BOOL) &&
        KindOf(rhs) == VALUE_STRING) {
        RValue_RepeatString(lhs, rhs);
        return lhs;
    }
    switch (KindOf(lhs)) {
    case VALUE_INT32:
        if (KindOf(rhs) == VALUE_INT32)
            StoreInt32(lhs, Wrap32Mul(lhs->i32, rhs->i32));
        else if (KindOf(rhs) == VALUE_INT64)
            StoreInt64(lhs, Wrap64Mul(lhs->i32, rhs->i64));
        else
            StoreReal(lhs, double(lhs->i32) * RValue_ToReal(rhs));
        break;
    case VALUE_INT64:
        if (KindOf(rhs) == VALUE_INT32)
            StoreInt64(lhs, Wrap64Mul(lhs->i64, rhs->i32));
        else if (KindOf(rhs) == VALUE_INT64)
            StoreInt64(lhs, Wrap64Mul(lhs->i64, rhs->i64));
        else
            StoreReal(lhs, double(lhs->i64) * RValue_ToReal(rhs));
        break;
    case VALUE_BOOL:
    case VALUE_REAL: StoreReal(lhs, RValue_ToReal(rhs) * lhs->real); break;
    default: RValue_ErrorInvalidOperands("*=", lhs, rhs); break;
    }
    return lhs;
}

RValue* RValue_DivAssign(RValue* lhs, const RValue* rhs)
{
    const uint32_t rk = KindOf(rhs);
    switch (KindOf(lhs)) {
    case VALUE_STRING: {
        double a = RValue_ToReal(lhs);
        StoreReal(lhs, a / RValue_ToReal(rhs));
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            if (rhs->i32 == 0) {
                Code_RaiseError(kDivideByZero);
                break;
            }
            StoreInt32(lhs, Div32(lhs->i32, rhs->i32));
        } else if (rk == VALUE_INT64) {
            if (rhs->i64 == 0) {
                Code_RaiseError(kDivideByZero);
                break;
            }
            StoreInt64(lhs, Div64(lhs->i32, rhs->i64));
        } else {
            StoreReal(lhs, double(lhs->i32) / RValue_ToReal(rhs));
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_PTR) {
            RValue_ErrorInvalidOperands("/=", lhs, rhs);
        } else if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t b = IntegerOf(rhs);
            if (b == 0) {
                Code_RaiseError(kDivideByZero);
                break;
            }
            StoreInt64(lhs, Div64(lhs->i64, b));
        } else {
            StoreReal(lhs, double(lhs->i64) / RValue_ToReal(rhs));
        }
        break;
    case VALUE_BOOL:
    case VALUE_REAL:
        if (rk == VALUE_PTR)
            RValue_ErrorInvalidOperands("/=", lhs, rhs);
        else
            StoreReal(lhs, lhs->real / RValue_ToReal(rhs));
        break;
    default: RValue_ErrorInvalidOperands("/=", lhs, rhs); break;
    }
    return lhs;
}

RValue* RValue_ModAssign(RValue* lhs, const RValue* rhs)
{
    const uint32_t rk = KindOf(rhs);
    double result;
    switch (KindOf(lhs)) {
    case VALUE_STRING: {
        double divisor = RValue_ToReal(rhs);
        double a = 0.0;
        if (divisor != 0.0 && !std::isnan(divisor)) a = RValue_ToReal(lhs);
        if (RealMod(a, divisor, &result)) StoreReal(lhs, result);
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_PTR) {
            RValue_ErrorInvalidOperands("%=", lhs, rhs);
        } else if (rk == VALUE_INT32) {
            if (rhs->i32 == 0) {
                Code_RaiseError(kModByZero);
                break;
            }
            StoreInt32(lhs, Mod32(lhs->i32, rhs->i32));
        } else if (rk == VALUE_INT64) {
            if (rhs->i64 == 0) {
                Code_RaiseError(kModByZero);
                break;
            }
            StoreInt64(lhs, Mod64(lhs->i32, rhs->i64));
        } else if (RealMod(double(lhs->i32), RValue_ToReal(rhs), &result)) {
            StoreReal(lhs, result);
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_PTR) {
            RValue_ErrorInvalidOperands("%=", lhs, rhs);
        } else if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t b = IntegerOf(rhs);
            if (b == 0) {
                Code_RaiseError(kModByZero);
                break;
            }
            StoreInt64(lhs, Mod64(lhs->i64, b));
        } else if (RealMod(double(lhs->i64), RValue_ToReal(rhs), &result)) {
            StoreReal(lhs, result);
        }
        break;
    case VALUE_BOOL:
    case VALUE_REAL:
        if (rk == VALUE_PTR)
            RValue_ErrorInvalidOperands("%=", lhs, rhs);
        else if (RealMod(lhs->real, RValue_ToReal(rhs), &result))
            StoreReal(lhs, result);
        break;
    default: RValue_ErrorInvalidOperands("%=", lhs, rhs); break;
    }
    return lhs;
}

RValue* RValue_AddAssignInt(RValue* lhs, int32_t rhs)
{
    switch (lhs->kind) {
    case VALUE_STRING: Code_RaiseError(kAddToString); break;
    case VALUE_INT32: StoreInt32(lhs, Wrap32Add(lhs->i32, rhs)); break;
    case VALUE_INT64: StoreInt64(lhs, Wrap64Add(lhs->i64, rhs)); break;
    case VALUE_BOOL:
    case VALUE_REAL: StoreReal(lhs, lhs->real + double(rhs)); break;
    default: {
        RValue shown;
        RValue_ErrorInvalidOperands("+=", lhs, RValue_InitReal(&shown, double(rhs)));
        break;
    }
    }
    return lhs;
}

RValue* RValue_AddAssignReal(RValue* lhs, double rhs)
{
    switch (lhs->kind) {
    case VALUE_STRING: Code_RaiseError(kAddToString); break;
    case VALUE_INT32: StoreReal(lhs, double(lhs->i32) + rhs); break;
    case VALUE_INT64: StoreReal(lhs, double(lhs->i64) + rhs); break;
    case VALUE_BOOL:
    case VALUE_REAL: StoreReal(lhs, lhs->real + rhs); break;
    default: {
        RValue shown;
        RValue_ErrorInvalidOperands("+=", lhs, RValue_InitReal(&shown, rhs));
        break;
    }
    }
    return lhs;
}

namespace {

RValue* Step(RValue* value, int32_t delta, const char* op)
{
    switch (KindOf(value)) {
    case VALUE_STRING: StoreReal(value, RValue_ToReal(value) + delta); break;
    case VALUE_INT32: StoreInt32(value, Wrap32Add(value->i32, delta)); break;
    case VALUE_INT64: StoreInt64(value, Wrap64Add(value->i64, delta)); break;
    case VALUE_BOOL:
    case VALUE_REAL: StoreReal(value, value->real + delta); break;
    default: RValue_ErrorInvalidOperands(op, value, value); break;
    }
    return value;
}

} // namespace

RValue* RValue_Increment(RValue* value) { return Step(value, 1, "++"); }
RValue* RValue_Decrement(RValue* value) { return Step(value, -1, "--"); }

RValue* RValue_PostIncrement(RValue* value, RValue* out)
{
    RValue_CopyConstruct(out, value);
    RValue_Increment(value);
    return out;
}

// ---- Two-operand forms -----------------------------------------------------

namespace {

// Two reals need none of the dispatch: the common case of compiled code.
template <typename RealOp> inline bool BothReal(RValue* dst, const RValue* lhs, const RValue* rhs, RealOp op)
{
    if (lhs->kind != VALUE_REAL || rhs->kind != VALUE_REAL) return false;
    dst->real = op(lhs->real, rhs->real);
    dst->flags = lhs->flags;
    dst->kind = VALUE_REAL;
    return true;
}

} // namespace

#define KELVRIN_BINARY(name, inPlace, realOp)                                                                          \
    RValue* name(RValue* dst, const RValue* lhs, const RValue* rhs)                                                    \
    {                                                                                                                  \
        if (BothReal(dst, lhs, rhs, [](double a, double b) { return a realOp b; })) return dst;                        \
        RValue_CopyConstruct(dst, lhs);                                                                                \
        return Binary(dst, [&] { inPlace(dst, rhs); });                                                                \
    }
KELVRIN_BINARY(RValue_AddGeneral, RValue_AddAssign, +)
KELVRIN_BINARY(RValue_SubGeneral, RValue_SubAssign, -)
KELVRIN_BINARY(RValue_MulGeneral, RValue_MulAssign, *)
KELVRIN_BINARY(RValue_DivGeneral, RValue_DivAssign, /)
#undef KELVRIN_BINARY

RValue* RValue_Mod(RValue* dst, const RValue* lhs, const RValue* rhs)
{
    RValue_CopyConstruct(dst, lhs);
    return Binary(dst, [&] { RValue_ModAssign(dst, rhs); });
}

// The right operand is a constant of the compiled code, made a value first.
#define KELVRIN_BINARY_CONSTANT(name, type, init, inPlace)                                                             \
    RValue* name(RValue* dst, const RValue* lhs, type rhs)                                                             \
    {                                                                                                                  \
        RValue right;                                                                                                  \
        init(&right, rhs);                                                                                             \
        RValue_CopyConstruct(dst, lhs);                                                                                \
        return Binary(dst, [&] { inPlace(dst, &right); });                                                             \
    }
KELVRIN_BINARY_CONSTANT(RValue_AddInt, int32_t, RValue_InitInt32, RValue_AddAssign)
KELVRIN_BINARY_CONSTANT(RValue_SubInt, int32_t, RValue_InitInt32, RValue_SubAssign)
KELVRIN_BINARY_CONSTANT(RValue_MulInt, int32_t, RValue_InitInt32, RValue_MulAssign)
KELVRIN_BINARY_CONSTANT(RValue_SubReal, double, RValue_InitReal, RValue_SubAssign)
KELVRIN_BINARY_CONSTANT(RValue_MulReal, double, RValue_InitReal, RValue_MulAssign)
KELVRIN_BINARY_CONSTANT(RValue_DivReal, double, RValue_InitReal, RValue_DivAssign)
#undef KELVRIN_BINARY_CONSTANT

RValue* RValue_AddReal(RValue* dst, const RValue* lhs, double rhs)
{
    RValue_CopyConstruct(dst, lhs);
    return Binary(dst, [&] { RValue_AddAssignReal(dst, rhs); });
}

#define KELVRIN_NUMBER_FIRST(name, type, inPlace)                                                                      \
    RValue* name(RValue* dst, type lhs, const RValue* rhs)                                                             \
    {                                                                                                                  \
        RValue_InitReal(dst, double(lhs));                                                                             \
        return Binary(dst, [&] { inPlace(dst, rhs); });                                                                \
    }
KELVRIN_NUMBER_FIRST(RValue_IntAdd, int32_t, RValue_AddAssign)
KELVRIN_NUMBER_FIRST(RValue_IntSub, int32_t, RValue_SubAssign)
KELVRIN_NUMBER_FIRST(RValue_IntMul, int32_t, RValue_MulAssign)
KELVRIN_NUMBER_FIRST(RValue_RealAdd, double, RValue_AddAssign)
KELVRIN_NUMBER_FIRST(RValue_RealMul, double, RValue_MulAssign)
KELVRIN_NUMBER_FIRST(RValue_RealDiv, double, RValue_DivAssign)
#undef KELVRIN_NUMBER_FIRST

RValue* RValue_IntDivide(RValue* dst, const RValue* value, int64_t divisor)
{
    // The compiled code passes non-zero constants; a zero still must not trap.
    if (divisor == 0) {
        RValue_InitUndefined(dst);
        Code_RaiseError(kDivideByZero);
        return dst;
    }
    switch (KindOf(value)) {
    case VALUE_INT32: return RValue_InitInt32(dst, int32_t(Div64(value->i32, divisor)));
    case VALUE_INT64: return RValue_InitInt64(dst, Div64(value->i64, divisor));
    default: {
        int64_t n = TruncToInt64(RValue_ToReal(value));
        return RValue_InitReal(dst, double(Div64(n, divisor)));
    }
    }
}

// ---- Comparison ------------------------------------------------------------

int RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool ordering)
{
    const uint32_t ka = KindOf(a), kb = KindOf(b);
    switch (ka) {
    case VALUE_REAL:
        switch (kb) {
        case VALUE_REAL:
        case VALUE_BOOL: return CompareReals(a->real, b->real, epsilon);
        case VALUE_INT64: return CompareDifference(a->real - double(b->i64), epsilon);
        // In double, not narrowed to single precision: 100000001 is not 100000000.0.
        case VALUE_INT32:
        case VALUE_REF: return CompareDifference(a->real - double(IntegerOf(b)), epsilon);
        case VALUE_STRING: return CompareTextWithNumber(b, a, epsilon, ordering, false);
        default: break;
        }
        break;
    case VALUE_BOOL:
        switch (kb) {
        case VALUE_REAL:
        case VALUE_BOOL: return CompareReals(a->real, b->real, epsilon);
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64: return Order(IntegerOf(a), IntegerOf(b));
        case VALUE_STRING: return CompareTextWithNumber(b, a, epsilon, ordering, false);
        default: break;
        }
        break;
    case VALUE_INT32:
    case VALUE_REF:
        switch (kb) {
        case VALUE_REAL: return CompareDifference(double(IntegerOf(a)) - b->real, epsilon);
        case VALUE_REF:
            if (ka == VALUE_REF) return Order(a->i64, b->i64); // code and index together
            [[fallthrough]];
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: return Order(IntegerOf(a), IntegerOf(b));
        case VALUE_STRING: return CompareTextWithNumber(b, a, epsilon, ordering, false);
        default: break;
        }
        break;
    case VALUE_INT64:
        switch (kb) {
        case VALUE_REAL: return CompareDifference(double(a->i64) - b->real, epsilon);
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_BOOL: return Order(a->i64, IntegerOf(b));
        case VALUE_STRING: return CompareTextWithNumber(b, a, epsilon, ordering, false);
        default: break;
        }
        break;
    case VALUE_STRING:
        switch (kb) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_BOOL: return CompareTextWithNumber(a, b, epsilon, ordering, true);
        case VALUE_STRING: return CompareTexts(a, b);
        default: break;
        }
        break;
    case VALUE_PTR:
        if (kb == VALUE_PTR) return a->ptr == b->ptr ? 0 : (a->ptr < b->ptr ? 1 : -1);
        break;
    case VALUE_OBJECT:
        if (kb == VALUE_OBJECT) return a->obj == b->obj ? 0 : (a->obj < b->obj ? 1 : -1);
        break;
    default: break;
    }

    // Arrays, undefined and unset.
    if (ka == VALUE_ARRAY || kb == VALUE_ARRAY) {
        if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return (a->arr != nullptr && a->arr == b->arr) ? 0 : 1;
        const RValue* array = ka == VALUE_ARRAY ? a : b;
        const uint32_t other = ka == VALUE_ARRAY ? kb : ka;
        if (other == VALUE_UNDEFINED) return array->arr != nullptr ? 1 : 0;
        if (IsNumberOrStruct(other)) {
            if (ordering) Code_RaiseError("Illegal array use");
            return 1;
        }
        if (other != VALUE_UNSET) return ka == VALUE_REAL ? -1 : 1;
    }
    if (ka == VALUE_UNDEFINED) {
        if (kb == VALUE_UNDEFINED) return 0;
        if (IsNumberOrStruct(kb)) return -2;
    } else if (kb == VALUE_UNDEFINED && IsNumberOrStruct(ka)) {
        return -2;
    }
    if (ka == VALUE_UNSET || kb == VALUE_UNSET) {
        const uint32_t other = ka == VALUE_UNSET ? kb : ka;
        if (other == VALUE_UNSET || other == VALUE_ARRAY || IsNumberOrStruct(other)) {
            Code_RaiseError("Cannot compare unset variables");
            return 0;
        }
    }
    return ka == VALUE_REAL ? -1 : 1;
}

namespace {

inline int Compare(const RValue* a, const RValue* b, bool ordering)
{
    return RValue_Compare(a, b, ComparisonEpsilon, ordering);
}

// How each operator reads the comparison; -2 (no order) is never below.
inline bool IsEqual(int r) { return r == 0; }
inline bool IsNotEqual(int r) { return r != 0; }
inline bool IsLess(int r) { return r < 0 && r != -2; }
inline bool IsLessEqual(int r) { return r <= 0 && r != -2; }
inline bool IsGreater(int r) { return r > 0; }
inline bool IsGreaterEqual(int r) { return r >= 0; }

// Constants of the compiled code as right operands.
inline RValue AsReal(double x)
{
    RValue v;
    return *RValue_InitReal(&v, x);
}
inline RValue AsInt32(int32_t x)
{
    RValue v;
    return *RValue_InitInt32(&v, x);
}
inline RValue AsInt64(int64_t x)
{
    RValue v;
    return *RValue_InitInt64(&v, x);
}

} // namespace

#define KELVRIN_COMPARE(name, test, ordering)                                                                          \
    bool name(const RValue* a, const RValue* b) { return test(Compare(a, b, ordering)); }
#define KELVRIN_COMPARE_CONSTANT(name, type, make, test, ordering)                                                     \
    bool name(const RValue* a, type b)                                                                                 \
    {                                                                                                                  \
        const RValue right = make(b);                                                                                  \
        return test(Compare(a, &right, ordering));                                                                     \
    }

KELVRIN_COMPARE(RValue_Equal, IsEqual, false)
KELVRIN_COMPARE(RValue_NotEqual, IsNotEqual, false)
KELVRIN_COMPARE_CONSTANT(RValue_EqualInt, int32_t, AsReal, IsEqual, false)
KELVRIN_COMPARE_CONSTANT(RValue_NotEqualInt, int32_t, AsReal, IsNotEqual, false)
KELVRIN_COMPARE_CONSTANT(RValue_EqualInt32, int32_t, AsInt32, IsEqual, false)
KELVRIN_COMPARE_CONSTANT(RValue_EqualInt64, int64_t, AsInt64, IsEqual, false)
KELVRIN_COMPARE_CONSTANT(RValue_NotEqualInt64, int64_t, AsInt64, IsNotEqual, false)
KELVRIN_COMPARE(RValue_Less, IsLess, true)
KELVRIN_COMPARE_CONSTANT(RValue_LessInt, int32_t, AsReal, IsLess, true)
KELVRIN_COMPARE_CONSTANT(RValue_LessReal, double, AsReal, IsLess, true)
KELVRIN_COMPARE(RValue_LessEqual, IsLessEqual, true)
KELVRIN_COMPARE_CONSTANT(RValue_LessEqualInt, int32_t, AsReal, IsLessEqual, true)
KELVRIN_COMPARE_CONSTANT(RValue_LessEqualInt32, int32_t, AsInt32, IsLessEqual, true)
KELVRIN_COMPARE(RValue_Greater, IsGreater, true)
KELVRIN_COMPARE_CONSTANT(RValue_GreaterInt, int32_t, AsReal, IsGreater, true)
KELVRIN_COMPARE_CONSTANT(RValue_GreaterReal, double, AsReal, IsGreater, true)
KELVRIN_COMPARE_CONSTANT(RValue_GreaterInt32, int32_t, AsInt32, IsGreater, true)
KELVRIN_COMPARE(RValue_GreaterEqual, IsGreaterEqual, true)
KELVRIN_COMPARE_CONSTANT(RValue_GreaterEqualInt, int32_t, AsReal, IsGreaterEqual, true)
KELVRIN_COMPARE_CONSTANT(RValue_GreaterEqualInt32, int32_t, AsInt32, IsGreaterEqual, true)
#undef KELVRIN_COMPARE
#undef KELVRIN_COMPARE_CONSTANT

bool RValue_IntGreater(int32_t a, const RValue* b)
{
    const RValue left = AsReal(a);
    return IsGreater(Compare(&left, b, true));
}

bool RValue_GreaterEqualInt64Six(const RValue* a)
{
    const RValue six = AsInt64(6);
    return IsGreaterEqual(Compare(a, &six, true));
}
