// Binary operators of rule expressions. A chain is read whole first (operand
// items and operator codes in two lists), then combined level by level: the
// precedence level is code >> 4, a lower level binds tighter, one level
// combines left to right. Codes: 0 * / 1 / / 2 % mod / 3 div / 16 + / 17 - /
// 64 = == / 65 != <> / 66 < / 67 <= / 68 > / 69 >= / 80 in / 81 not in !in /
// 96 && and / 112 || or.
// Invariants: an operand item is [0, node]; a range or set item (element 0
// not 0) may only stand right of `in`/`not in`; the chain lists are destroyed
// on every way out of cmn_loc_lp_binop_read.
#include <cstdint>

#include "libs/loc/rules.h"
#include "libs/loc/rules_reader.h"

namespace game {
using namespace krs;
using namespace rules;
namespace KRS_FILE {
KRS_VARS(a, b)
KRS_BUILTINS(ds_list_create, ds_list_add, ds_list_size, ds_list_find_value, ds_list_set, ds_list_delete,
             ds_list_destroy)

constexpr int kIn = 80, kNotIn = 81;

Value Truth(bool t) { return t ? 1 : 0; }
Value Left(const Value& n) { return Call(self[var::a], n); }
Value Right(const Value& n) { return Call(self[var::b], n); }
bool IsMembership(const Value& code) { return code == kIn || code == kNotIn; }
int64_t LevelOf(const Value& code) { return code.Int64() >> 4; }
} // namespace KRS_FILE

// ---- Operator nodes: a and b are the left and right operand nodes -------------------

KRS_FUNCTION(cmn_loc_lp_binop_mul, n)
{
    KRS_LINE(1);
    return Left(n) * Right(n);
}

KRS_FUNCTION(cmn_loc_lp_binop_fdiv, n)
{
    KRS_LINE(1);
    return Left(n) / Right(n);
}

// The runtime's remainder: "unable to mod by 0" for a zero divisor.
KRS_FUNCTION(cmn_loc_lp_binop_mod, n)
{
    KRS_LINE(1);
    return Left(n) % Right(n);
}

// Both sides truncated to 64-bit integers; a zero divisor gives 0 rather than a fault.
KRS_FUNCTION(cmn_loc_lp_binop_idiv, n)
{
    KRS_LINE(1);
    const int64_t dividend = Left(n).Int64(), divisor = Right(n).Int64();
    KRS_LINE(2);
    if (divisor == 0) return 0;
    if (divisor == -1) return -double(dividend);
    return double(dividend / divisor);
}

KRS_FUNCTION(cmn_loc_lp_binop_add, n)
{
    KRS_LINE(1);
    return Left(n) + Right(n);
}

KRS_FUNCTION(cmn_loc_lp_binop_sub, n)
{
    KRS_LINE(1);
    return Left(n) - Right(n);
}

KRS_FUNCTION(cmn_loc_lp_binop_eq, n)
{
    KRS_LINE(1);
    return Truth(Left(n) == Right(n));
}

KRS_FUNCTION(cmn_loc_lp_binop_ne, n)
{
    KRS_LINE(1);
    return Truth(Left(n) != Right(n));
}

KRS_FUNCTION(cmn_loc_lp_binop_lt, n)
{
    KRS_LINE(1);
    return Truth(Left(n) < Right(n));
}

KRS_FUNCTION(cmn_loc_lp_binop_le, n)
{
    KRS_LINE(1);
    return Truth(Left(n) <= Right(n));
}

KRS_FUNCTION(cmn_loc_lp_binop_gt, n)
{
    KRS_LINE(1);
    return Truth(Left(n) > Right(n));
}

KRS_FUNCTION(cmn_loc_lp_binop_ge, n)
{
    KRS_LINE(1);
    return Truth(Left(n) >= Right(n));
}

// The right side runs only when the left one was true.
KRS_FUNCTION(cmn_loc_lp_binop_and, n)
{
    KRS_LINE(1);
    return Truth(Left(n) > 0.5 && Right(n) > 0.5);
}

// The right side runs only when the left one was false.
KRS_FUNCTION(cmn_loc_lp_binop_or, n)
{
    KRS_LINE(1);
    return Truth(Left(n) > 0.5 || Right(n) > 0.5);
}

// ---- Chains ---------------------------------------------------------------------------

// The node function of each operator code.
struct OperatorNode {
    int code;
    ScriptFunction function;
};
const OperatorNode kOperatorNodes[] = {
    {0, krs_Script_cmn_loc_lp_binop_mul},  {1, krs_Script_cmn_loc_lp_binop_fdiv}, {2, krs_Script_cmn_loc_lp_binop_mod},
    {3, krs_Script_cmn_loc_lp_binop_idiv}, {16, krs_Script_cmn_loc_lp_binop_add}, {17, krs_Script_cmn_loc_lp_binop_sub},
    {64, krs_Script_cmn_loc_lp_binop_eq},  {65, krs_Script_cmn_loc_lp_binop_ne},  {66, krs_Script_cmn_loc_lp_binop_lt},
    {67, krs_Script_cmn_loc_lp_binop_le},  {68, krs_Script_cmn_loc_lp_binop_gt},  {69, krs_Script_cmn_loc_lp_binop_ge},
    {96, krs_Script_cmn_loc_lp_binop_and}, {112, krs_Script_cmn_loc_lp_binop_or},
};

// The node of one operator over two nodes; undefined for `in`, `not in` and unknown codes.
KRS_FUNCTION(cmn_loc_lp_binop_create, a, code, b)
{
    KRS_LINE(1);
    for (const OperatorNode& op : kOperatorNodes)
        if (code == op.code) return Bind2(a, b, FunctionValue(Script(op.function)));
    KRS_LINE(3);
    return undefined;
}

// Reads the chain's further operands and operators, then combines it: the item of the whole chain.
KRS_FUNCTION(cmn_loc_lp_binop_read_impl, reader, end, first, code, items, codes)
{
    KRS_LINE(1);
    ds_list_add(items, ArrayOf(ItemKind(0), first));
    ds_list_add(codes, code);
    Value prev = code;
    KRS_LINE(4);
    while (Tell(reader) < end) {
        Value item;
        KRS_LINE(6);
        if (IsMembership(prev)) {
            item = cmn_loc_plural_lp_in_read_range_or_set(reader, end);
            if (item.IsUndefined()) return undefined;
        } else {
            KRS_LINE(10);
            Value e = cmn_loc_lp_builder_read_expr(reader, end, false);
            if (e.IsUndefined()) return undefined;
            item = ArrayOf(ItemKind(0), e);
        }
        KRS_LINE(14);
        ds_list_add(items, item);
        SkipSpaces(reader, end);
        prev = ReadOp(reader, end);
        KRS_LINE(17);
        if (prev.IsUndefined()) break;
        ds_list_add(codes, prev);
    }

    KRS_LINE(21);
    Value count = ds_list_size(codes);
    int64_t lo = 8, hi = 0;
    for (Value i = 0; i < count; i += 1) {
        const int64_t level = LevelOf(ds_list_find_value(codes, i));
        lo = level < lo ? level : lo;
        hi = level > hi ? level : hi;
    }
    KRS_LINE(27);
    for (int64_t level = lo; level <= hi; ++level) {
        Value i = 0;
        while (i < count) {
            KRS_LINE(30);
            Value op = ds_list_find_value(codes, i);
            if (LevelOf(op) != level) {
                i += 1;
                continue;
            }
            KRS_LINE(35);
            Value left = ds_list_find_value(items, i), right = ds_list_find_value(items, i + 1);
            Value node;
            if (At(left, 0) != 0) return cmn_loc_lp_builder_error(KRS_TEXT("Malformed operator chain"));
            KRS_LINE(38);
            if (IsMembership(op)) {
                // A text that ends right after `in` leaves it without a range or set.
                if (right.IsUndefined()) return cmn_loc_lp_builder_error(KRS_TEXT("Malformed operator chain"));
                node = cmn_loc_plural_lp_in_create_expr(At(left, 1), op, right);
            } else {
                KRS_LINE(43);
                if (right.IsUndefined() || At(right, 0) != 0)
                    return cmn_loc_lp_builder_error(KRS_TEXT("Malformed operator chain"));
                node = cmn_loc_lp_binop_create(At(left, 1), op, At(right, 1));
            }
            KRS_LINE(47);
            ds_list_set(items, i, ArrayOf(ItemKind(0), node));
            ds_list_delete(items, i + 1);
            ds_list_delete(codes, i);
            count -= 1;
        }
    }
    KRS_LINE(54);
    return ds_list_find_value(items, 0);
}

// The node of a whole chain; the position stands after its first operator.
KRS_FUNCTION(cmn_loc_lp_binop_read, reader, end, first, code)
{
    KRS_LINE(1);
    Value items = ds_list_create(), codes = ds_list_create();
    KRS_LINE(2);
    Value r = cmn_loc_lp_binop_read_impl(reader, end, first, code, items, codes);
    KRS_LINE(3);
    ds_list_destroy(items);
    ds_list_destroy(codes);
    KRS_LINE(5);
    if (r.IsUndefined()) return undefined;
    return At(r, 1);
}

} // namespace game
