// The game's script value: one RValue owned by a C++ object. A copy takes a
// reference, destruction releases it, and every operator and comparison is
// the runtime's helper, so a value behaves exactly as in the interpreter.
// Invariant: `raw` is always a valid, owned RValue (undefined when empty).
#pragma once

#include <cstdint>

#include "script/conversions.h"
#include "script/operators.h"
#include "script/string.h"
#include "script/value.h"

// The layer's small functions must vanish into the game's code: each stands
// for one runtime call, so inlining is asked for, not left to the heuristics.
#define KRS_INLINE inline __attribute__((always_inline))

namespace krs {

class Value {
public:
    KRS_INLINE Value() { RValue_InitUndefined(&raw); }
    KRS_INLINE Value(double d) { RValue_InitReal(&raw, d); }
    KRS_INLINE Value(int i) { RValue_InitReal(&raw, double(i)); }
    KRS_INLINE Value(bool b) { RValue_InitBool(&raw, b); }
    Value(const char* text) { RValue_InitStringCopy(&raw, text); }
    KRS_INLINE Value(const Value& other) { RValue_CopyConstruct(&raw, &other.raw); }
    KRS_INLINE Value(Value&& other) noexcept : raw(other.raw) { RValue_InitUndefined(&other.raw); }
    KRS_INLINE ~Value() { RValue_FreeIfOwned(&raw); }

    KRS_INLINE Value& operator=(const Value& other)
    {
        RValue_Assign(&raw, &other.raw);
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            RValue_FreeIfOwned(&raw);
            raw = other.raw;
            RValue_InitUndefined(&other.raw);
        }
        return *this;
    }

    // A copy of an RValue owned elsewhere.
    KRS_INLINE static Value Copy(const RValue* value)
    {
        Value v;
        RValue_CopyConstruct(&v.raw, value);
        return v;
    }

    RValueKind Kind() const { return raw.Kind(); }
    bool IsUndefined() const { return raw.Kind() == VALUE_UNDEFINED; }
    // The runtime's truth and number conversions.
    KRS_INLINE explicit operator bool() const { return RValue_ToBool(&raw); }
    double Real() const { return RValue_ToRealFast(&raw); }
    int32_t Int() const { return RValue_ToInt32(&raw); }
    int64_t Int64() const { return RValue_ToInt64(&raw); }

    KRS_INLINE Value& operator+=(const Value& rhs)
    {
        RValue_AddAssign(&raw, &rhs.raw);
        return *this;
    }
    Value& operator-=(const Value& rhs)
    {
        RValue_SubAssign(&raw, &rhs.raw);
        return *this;
    }
    Value& operator*=(const Value& rhs)
    {
        RValue_MulAssign(&raw, &rhs.raw);
        return *this;
    }
    Value& operator/=(const Value& rhs)
    {
        RValue_DivAssign(&raw, &rhs.raw);
        return *this;
    }

    RValue raw;
};

// The undefined value, as scripts write it.
inline const Value undefined{};

#define KRS_BINARY_OPERATOR(op, helper)                                                                                \
    KRS_INLINE Value operator op(const Value& a, const Value& b)                                                       \
    {                                                                                                                  \
        Value r;                                                                                                       \
        helper(&r.raw, &a.raw, &b.raw);                                                                                \
        return r;                                                                                                      \
    }
KRS_BINARY_OPERATOR(+, RValue_Add)
KRS_BINARY_OPERATOR(-, RValue_Sub)
KRS_BINARY_OPERATOR(*, RValue_Mul)
KRS_BINARY_OPERATOR(/, RValue_Div)
KRS_BINARY_OPERATOR(%, RValue_Mod)
#undef KRS_BINARY_OPERATOR

inline Value operator-(const Value& a) { return Value(0) - a; }

KRS_INLINE bool operator==(const Value& a, const Value& b) { return RValue_Equal(&a.raw, &b.raw); }
KRS_INLINE bool operator!=(const Value& a, const Value& b) { return RValue_NotEqual(&a.raw, &b.raw); }
KRS_INLINE bool operator<(const Value& a, const Value& b) { return RValue_Less(&a.raw, &b.raw); }
KRS_INLINE bool operator<=(const Value& a, const Value& b) { return RValue_LessEqual(&a.raw, &b.raw); }
KRS_INLINE bool operator>(const Value& a, const Value& b) { return RValue_Greater(&a.raw, &b.raw); }
KRS_INLINE bool operator>=(const Value& a, const Value& b) { return RValue_GreaterEqual(&a.raw, &b.raw); }

// A string constant of the game's code: built once, never freed.
#define KRS_TEXT(literal)                                                                                              \
    ([]() -> const ::krs::Value& {                                                                                     \
        static const ::krs::Value constant = ::krs::Value::Copy(::ScriptStringConstant(literal).Value());              \
        return constant;                                                                                               \
    }())

} // namespace krs
