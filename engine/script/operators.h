// Arithmetic operators and comparison of script values, as compiled code
// calls them for every operator whose operand kinds are not known statically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/value.h"

// Tolerance of equality between numbers (`math_set_epsilon`).
extern double ComparisonEpsilon;

// ---- In-place operators: lhs is changed and returned ---------------------

RValue* RValue_AddAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_AddAssignInt(RValue* lhs, int32_t rhs);
RValue* RValue_AddAssignReal(RValue* lhs, double rhs);
RValue* RValue_SubAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_MulAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_DivAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_ModAssign(RValue* lhs, const RValue* rhs);
RValue* RValue_Increment(RValue* value);
RValue* RValue_Decrement(RValue* value);
// out (raw storage) becomes a copy of the old value, then value is incremented.
RValue* RValue_PostIncrement(RValue* value, RValue* out);

// ---- Two-operand forms: dst is raw storage; on an error it is released ----

// Two reals are the common case of compiled code: done inline, with the
// general routines (the ...General forms) behind them.
RValue* RValue_AddGeneral(RValue* dst, const RValue* lhs, const RValue* rhs);
RValue* RValue_SubGeneral(RValue* dst, const RValue* lhs, const RValue* rhs);
RValue* RValue_MulGeneral(RValue* dst, const RValue* lhs, const RValue* rhs);
RValue* RValue_DivGeneral(RValue* dst, const RValue* lhs, const RValue* rhs);
// The kind words are known to be zero on the fast path, so lhs's flags and
// kind go over as one 8-byte word.
static_assert(VALUE_REAL == 0 && offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12);
#define KELVRIN_REAL_BINARY(name, general, op)                                                                         \
    inline RValue* name(RValue* dst, const RValue* lhs, const RValue* rhs)                                             \
    {                                                                                                                  \
        if ((lhs->kind | rhs->kind) != VALUE_REAL) return general(dst, lhs, rhs);                                      \
        const double result = lhs->real op rhs->real;                                                                  \
        uint64_t tail;                                                                                                 \
        std::memcpy(&tail, reinterpret_cast<const char*>(lhs) + 8, 8);                                                 \
        dst->real = result;                                                                                            \
        std::memcpy(reinterpret_cast<char*>(dst) + 8, &tail, 8);                                                       \
        return dst;                                                                                                    \
    }
KELVRIN_REAL_BINARY(RValue_Add, RValue_AddGeneral, +)
KELVRIN_REAL_BINARY(RValue_Sub, RValue_SubGeneral, -)
KELVRIN_REAL_BINARY(RValue_Mul, RValue_MulGeneral, *)
KELVRIN_REAL_BINARY(RValue_Div, RValue_DivGeneral, /)
#undef KELVRIN_REAL_BINARY
RValue* RValue_Mod(RValue* dst, const RValue* lhs, const RValue* rhs);
RValue* RValue_AddInt(RValue* dst, const RValue* lhs, int32_t rhs);
RValue* RValue_SubInt(RValue* dst, const RValue* lhs, int32_t rhs);
RValue* RValue_MulInt(RValue* dst, const RValue* lhs, int32_t rhs);
RValue* RValue_AddReal(RValue* dst, const RValue* lhs, double rhs);
RValue* RValue_SubReal(RValue* dst, const RValue* lhs, double rhs);
RValue* RValue_MulReal(RValue* dst, const RValue* lhs, double rhs);
RValue* RValue_DivReal(RValue* dst, const RValue* lhs, double rhs);
RValue* RValue_IntAdd(RValue* dst, int32_t lhs, const RValue* rhs);
RValue* RValue_IntSub(RValue* dst, int32_t lhs, const RValue* rhs);
RValue* RValue_IntMul(RValue* dst, int32_t lhs, const RValue* rhs);
RValue* RValue_RealAdd(RValue* dst, double lhs, const RValue* rhs);
RValue* RValue_RealMul(RValue* dst, double lhs, const RValue* rhs);
RValue* RValue_RealDiv(RValue* dst, double lhs, const RValue* rhs);
// Integer division by a constant of the compiled code.
RValue* RValue_IntDivide(RValue* dst, const RValue* value, int64_t divisor);

// Raises "invalid type for <op> lhs=... (type=..), rhs=... (type=..)".
void RValue_ErrorInvalidOperands(const char* op, const RValue* lhs, const RValue* rhs);

// ---- Comparison ----------------------------------------------------------

// 0 equal, -1 a below b, 1 a above b (or different where there is no order),
// -2 when the values cannot be ordered (NaN, undefined against a number).
// With `ordering` set, texts that are no numbers and arrays against numbers
// raise errors; equality tests stay silent.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool ordering);

bool RValue_Equal(const RValue* a, const RValue* b);
bool RValue_NotEqual(const RValue* a, const RValue* b);
bool RValue_EqualInt(const RValue* a, int32_t b);
bool RValue_NotEqualInt(const RValue* a, int32_t b);
bool RValue_EqualInt32(const RValue* a, int32_t b);
bool RValue_EqualInt64(const RValue* a, int64_t b);
bool RValue_NotEqualInt64(const RValue* a, int64_t b);
bool RValue_Less(const RValue* a, const RValue* b);
bool RValue_LessInt(const RValue* a, int32_t b);
bool RValue_LessReal(const RValue* a, double b);
bool RValue_LessEqual(const RValue* a, const RValue* b);
bool RValue_LessEqualInt(const RValue* a, int32_t b);
bool RValue_LessEqualInt32(const RValue* a, int32_t b);
bool RValue_Greater(const RValue* a, const RValue* b);
bool RValue_GreaterInt(const RValue* a, int32_t b);
bool RValue_GreaterReal(const RValue* a, double b);
bool RValue_GreaterInt32(const RValue* a, int32_t b);
bool RValue_IntGreater(int32_t a, const RValue* b);
bool RValue_GreaterEqual(const RValue* a, const RValue* b);
bool RValue_GreaterEqualInt(const RValue* a, int32_t b);
bool RValue_GreaterEqualInt32(const RValue* a, int32_t b);
bool RValue_GreaterEqualInt64Six(const RValue* a);
