// The number forms of the operator and set instructions: two variables
// holding reals, or a variable real and an int32 constant. Their handlers try
// these first, and the fast run loop runs them without a handler call. Each
// answers the new stack top, or null when the general path must run.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/operators.h"
#include "script/value.h"
#include "script/vm_exec.h"

// An operand of type T read from unaligned code or stack bytes.
template <typename T> T VM_Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Comparison kinds of set (bits 8-11 of the word).
enum VMComparison : uint32_t {
    CMP_LESS = 1,
    CMP_LESS_EQUAL = 2,
    CMP_EQUAL = 3,
    CMP_NOT_EQUAL = 4,
    CMP_GREATER_EQUAL = 5,
    CMP_GREATER = 6,
};

// A difference of two numbers against the comparison epsilon.
[[gnu::always_inline]] inline bool VM_DifferenceHolds(uint32_t kind, double d)
{
    const double e = ComparisonEpsilon;
    switch (kind) {
    case CMP_LESS: return d < -e;
    case CMP_LESS_EQUAL: return d <= e;
    case CMP_EQUAL: return -e <= d && d <= e;
    case CMP_NOT_EQUAL: return !(-e <= d && d <= e);
    case CMP_GREATER_EQUAL: return d >= -e;
    case CMP_GREATER: return d > e;
    default: return false;
    }
}

template <typename F>
[[gnu::always_inline]] inline uint8_t* VM_TryRealOperator(uint32_t word, uint8_t* sp, const VMExec* vm, F op)
{
    const uint32_t pair = (word >> 16) & 0xFFu;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(vm->frame);
    if (pair == 0x55) {
        auto* right = reinterpret_cast<RValue*>(sp);
        auto* left = right + 1;
        if (sp + 32 > frame || right->kind != VALUE_REAL || left->kind != VALUE_REAL) return nullptr;
        left->real = op(left->real, right->real);
        left->flags = 0;
        return sp + 16;
    }
    if (pair == 0x52) {
        auto* left = reinterpret_cast<RValue*>(sp + 4);
        if (sp + 20 > frame || left->kind != VALUE_REAL) return nullptr;
        int32_t right;
        std::memcpy(&right, sp, 4);
        left->real = op(left->real, double(right));
        left->flags = 0;
        return sp + 4;
    }
    return nullptr;
}

inline uint8_t* VM_TryAdd(uint32_t word, uint8_t* sp, const VMExec* vm)
{
    return VM_TryRealOperator(word, sp, vm, [](double x, double y) { return x + y; });
}
inline uint8_t* VM_TrySub(uint32_t word, uint8_t* sp, const VMExec* vm)
{
    return VM_TryRealOperator(word, sp, vm, [](double x, double y) { return x - y; });
}
inline uint8_t* VM_TryMul(uint32_t word, uint8_t* sp, const VMExec* vm)
{
    return VM_TryRealOperator(word, sp, vm, [](double x, double y) { return x * y; });
}
inline uint8_t* VM_TryDiv(uint32_t word, uint8_t* sp, const VMExec* vm)
{
    return VM_TryRealOperator(word, sp, vm, [](double x, double y) { return x / y; });
}

// set of a variable real against an int32: the test of a counted loop.
inline uint8_t* VM_TrySet(uint32_t word, uint8_t* sp, const VMExec* vm)
{
    if (((word >> 16) & 0xFFu) != 0x52 || sp + 20 > reinterpret_cast<const uint8_t*>(vm->frame)) return nullptr;
    const auto* below = reinterpret_cast<const RValue*>(sp + 4);
    if (below->kind != VALUE_REAL) return nullptr;
    int32_t top;
    std::memcpy(&top, sp, 4);
    const int32_t result = VM_DifferenceHolds((word >> 8) & 15u, below->real - double(top)) ? 1 : 0;
    sp += 16;
    std::memcpy(sp, &result, 4);
    return sp;
}
