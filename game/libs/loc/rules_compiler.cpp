// The rule-expression compiler: reads one expression from the library's text
// reader and returns its node at once (no token stream, no syntax tree). This
// file holds the operand level (`#`, number literals, unary minus, `!`/`not`,
// parentheses, words) and the builder's error texts; operator chains and
// function calls are read by their own files.
// Invariants: a failing read returns undefined and leaves its text in
// `cmn_loc_lp_builder_error_text` (a success never touches it); nodes are
// never changed after they are made and evaluate without side effects.
#include "libs/loc/rules.h"
#include "libs/loc/rules_reader.h"

namespace game {
using namespace krs;
using namespace rules;
namespace KRS_FILE {
KRS_VARS(cmn_loc_lp_builder_error_text, cmn_loc_ord_is_ident_start_lut, v)
KRS_BUILTINS(chr, string, real)

constexpr int kHash = 35, kOpenParen = 40, kCloseParen = 41, kMinus = 45, kBang = 33;

bool IsDigit(const Value& c) { return c >= 48 && c <= 57; }
} // namespace KRS_FILE

// ---- Nodes ------------------------------------------------------------------------

// `#`: the number being classified.
KRS_FUNCTION(cmn_loc_lp_builder_node_operand, n)
{
    KRS_LINE(1);
    return n;
}

KRS_FUNCTION(cmn_loc_lp_builder_node_constant, n)
{
    KRS_LINE(1);
    return self[var::v];
}

KRS_FUNCTION(cmn_loc_lp_builder_node_negate, n)
{
    KRS_LINE(1);
    return Value(-real(Call(self[var::v], n)).Real());
}

KRS_FUNCTION(cmn_loc_lp_builder_node_not, n)
{
    KRS_LINE(1);
    return Call(self[var::v], n) > 0.5 ? 0 : 1;
}

// ---- Errors -------------------------------------------------------------------------

KRS_FUNCTION(cmn_loc_lp_builder_error, text)
{
    KRS_LINE(1);
    global[var::cmn_loc_lp_builder_error_text] = text;
    return undefined;
}

// "Expected <what>, got `<found>` at column <position>".
KRS_FUNCTION(cmn_loc_lp_builder_expect_str, reader, what, found)
{
    KRS_LINE(1);
    global[var::cmn_loc_lp_builder_error_text] =
        KRS_TEXT("Expected ") + what + KRS_TEXT(", got `") + found + KRS_TEXT("` at column ") + string(Tell(reader));
    return undefined;
}

KRS_FUNCTION(cmn_loc_lp_builder_expect, reader, what, code)
{
    KRS_LINE(1);
    return cmn_loc_lp_builder_expect_str(reader, what, chr(code));
}

// ---- Operands -----------------------------------------------------------------------

// The position stands on a digit, or on a minus sign before one.
KRS_FUNCTION(cmn_loc_lp_builder_read_number, reader, end)
{
    KRS_LINE(1);
    Value value = ReadFloat(reader, end);
    KRS_LINE(2);
    if (value.IsUndefined()) return undefined;
    KRS_LINE(3);
    return Bind1(value, FunctionValue(Script(krs_Script_cmn_loc_lp_builder_node_constant)));
}

// The position stands after `!` or `not`: one operand, no binary operators.
KRS_FUNCTION(cmn_loc_lp_builder_read_not, reader, end)
{
    KRS_LINE(1);
    Value x = cmn_loc_lp_builder_read_expr(reader, end, false);
    KRS_LINE(2);
    if (x.IsUndefined()) return undefined;
    KRS_LINE(3);
    return Bind1(x, FunctionValue(Script(krs_Script_cmn_loc_lp_builder_node_not)));
}

// One operand and, when with_ops (default true), the operator chain after it.
// Afterwards the position stands behind the expression and the spaces after it.
KRS_FUNCTION(cmn_loc_lp_builder_read_expr, reader, end, with_ops)
{
    KRS_LINE(1);
    if (with_ops.IsUndefined()) with_ops = true;
    KRS_LINE(2);
    SkipSpaces(reader, end);
    Value c = ReadByte(reader);
    Value node;
    KRS_LINE(4);
    if (c == kHash) {
        node = FunctionValue(Script(krs_Script_cmn_loc_lp_builder_node_operand));
    } else if (c == kOpenParen) {
        KRS_LINE(6);
        node = cmn_loc_lp_builder_read_expr(reader, end);
        if (node.IsUndefined()) return undefined;
        SkipSpaces(reader, end);
        KRS_LINE(9);
        Value close = ReadByte(reader);
        // An unclosed parenthesis gets an error text of its own, like every other failure.
        if (close != kCloseParen) return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a `)`"), close);
    } else if (c == kMinus) {
        KRS_LINE(12);
        if (IsDigit(PeekByte(reader))) {
            StepBack(reader);
            node = cmn_loc_lp_builder_read_number(reader, end);
        } else {
            KRS_LINE(16);
            Value x = cmn_loc_lp_builder_read_expr(reader, end, false);
            if (x.IsUndefined()) return undefined;
            node = Bind1(x, FunctionValue(Script(krs_Script_cmn_loc_lp_builder_node_negate)));
        }
    } else if (c == kBang) {
        KRS_LINE(21);
        node = cmn_loc_lp_builder_read_not(reader, end);
    } else if (IsDigit(c)) {
        KRS_LINE(23);
        StepBack(reader);
        node = cmn_loc_lp_builder_read_number(reader, end);
    } else if (global[var::cmn_loc_ord_is_ident_start_lut][c]) {
        KRS_LINE(26);
        StepBack(reader);
        Value word = ReadIdent(reader, end);
        if (word == KRS_TEXT("not"))
            node = cmn_loc_lp_builder_read_not(reader, end);
        else
            node = cmn_loc_lp_api_read(reader, end, word);
    } else {
        KRS_LINE(32);
        return cmn_loc_lp_builder_expect(reader, KRS_TEXT("an expression"), c);
    }
    KRS_LINE(34);
    if (node.IsUndefined()) return undefined;
    KRS_LINE(35);
    if (with_ops) {
        SkipSpaces(reader, end);
        Value code = ReadOp(reader, end);
        KRS_LINE(38);
        if (!code.IsUndefined()) return cmn_loc_lp_binop_read(reader, end, node, code);
    }
    KRS_LINE(40);
    return node;
}

} // namespace game
