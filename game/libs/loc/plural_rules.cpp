// Plural rules: rule sets (ds_maps from category name to compiled rule), the
// rule-text parser (lines of "name: expression", `#` the number), the choice
// of a plural or select block's branch, and the `in` / `not in` membership
// tests with their ranges [a..b] (a..b) [a..b) (a..b] and sets {e, [a..b], ...}.
// Invariants: "other" never has a rule (it is every block's last branch); a
// failed parse adds nothing to a rule set and leaves its text in
// `cmn_loc_plural_parse_error` ("?" after a success); the parser's reader
// buffer is made on the first parse and kept for the run.
#include "libs/loc/rules.h"
#include "libs/loc/rules_reader.h"

namespace game {
using namespace krs;
using namespace rules;
namespace KRS_FILE {
KRS_VARS(cmn_loc_plural_reader, cmn_loc_plural_parse_error, cmn_loc_plural_parse_label, cmn_loc_plural_fallback_map,
         cmn_loc_lp_builder_error_text, cmn_loc_current, cmn_loc_on_warn, plural_rules, a, b, c)
KRS_BUILTINS(buffer_create, ds_map_create, ds_map_set, ds_map_find_value, file_text_open_from_string, file_text_eof,
             file_text_read_string, file_text_readln, file_text_close, is_string, array_length, array_push)

constexpr int kColon = 58, kPoint = 46, kOpenBracket = 91, kCloseBracket = 93, kOpenParen = 40, kCloseParen = 41,
              kOpenBrace = 123, kCloseBrace = 125, kComma = 44;
constexpr int kNotIn = 81;
// Item kinds: element 0 of an operand item, a range item and a set item.
constexpr int kExpressionItem = 0, kRangeItem = 1, kSetItem = 2;
// Block kinds of a parsed message.
constexpr int kPluralBlock = 1, kSelectBlock = 2;

bool OpensRange(const Value& c) { return c == kOpenParen || c == kOpenBracket; }
} // namespace KRS_FILE

// ---- Rule sets ---------------------------------------------------------------------------

// The fallback "one": 1 when n equals 1 within the runtime's tolerance.
KRS_FUNCTION(cmn_loc_plural_default_is_one, n)
{
    KRS_LINE(1);
    return n == 1 ? 1 : 0;
}

KRS_FUNCTION(cmn_loc_plural_default_init)
{
    KRS_LINE(1);
    Value m = ds_map_create();
    KRS_LINE(2);
    ds_map_set(m, KRS_TEXT("one"), Bind1(1, FunctionValue(cmn_loc_plural_default_is_one)));
    return m;
}

KRS_FUNCTION(cmn_loc_lang_set_default_plural_rules, text)
{
    KRS_LINE(1);
    cmn_loc_plural_parse_lines(text, global[var::cmn_loc_plural_fallback_map]);
    return undefined;
}

KRS_FUNCTION(cmn_loc_plural_exec, rule, n)
{
    KRS_LINE(1);
    return Call(rule, n);
}

// ---- Parsing ---------------------------------------------------------------------------------

// One line "name: expression": the compiled rule, or undefined with the error text set.
KRS_FUNCTION(cmn_loc_plural_parse, text)
{
    KRS_LINE(1);
    global[var::cmn_loc_plural_parse_error] = KRS_TEXT("?");
    KRS_LINE(2);
    Value reader = global[var::cmn_loc_plural_reader];
    if (reader == -1) {
        reader = buffer_create(1024, 1, 1);
        global[var::cmn_loc_plural_reader] = reader;
    }
    KRS_LINE(6);
    Value end = ReaderInit(reader, text);
    SkipSpaces(reader, end);
    KRS_LINE(8);
    if (!(Tell(reader) < end)) {
        global[var::cmn_loc_plural_parse_error] = KRS_TEXT("Empty input");
        return undefined;
    }
    KRS_LINE(12);
    Value label = ReadIdent(reader, end);
    global[var::cmn_loc_plural_parse_label] = label;
    if (label.IsUndefined()) {
        global[var::cmn_loc_plural_parse_error] = KRS_TEXT("Expected a name");
        return undefined;
    }
    KRS_LINE(17);
    SkipSpaces(reader, end);
    if (ReadByte(reader) != kColon) {
        global[var::cmn_loc_plural_parse_error] = KRS_TEXT("Expected a \":\"");
        return undefined;
    }
    KRS_LINE(22);
    Value rule = cmn_loc_lp_builder_read_expr(reader, end);
    if (rule.IsUndefined()) {
        global[var::cmn_loc_plural_parse_error] = global[var::cmn_loc_lp_builder_error_text];
        return undefined;
    }
    KRS_LINE(27);
    SkipSpaces(reader, end);
    if (Tell(reader) < end) {
        global[var::cmn_loc_plural_parse_error] =
            KRS_TEXT("Trailing data \"") + Substring(reader, Tell(reader), end) + KRS_TEXT("\"");
        return undefined;
    }
    KRS_LINE(32);
    return rule;
}

// Every line of the text into map; a failing line warns and the others go on.
KRS_FUNCTION(cmn_loc_plural_parse_lines, text, map)
{
    KRS_LINE(1);
    Value file = file_text_open_from_string(text);
    KRS_LINE(2);
    while (!file_text_eof(file)) {
        KRS_LINE(3);
        Value line = file_text_read_string(file);
        file_text_readln(file);
        KRS_LINE(5);
        if (line == KRS_TEXT("")) continue;
        Value rule = cmn_loc_plural_parse(line);
        KRS_LINE(7);
        if (rule.IsUndefined()) {
            Value error = global[var::cmn_loc_plural_parse_error];
            if (error != KRS_TEXT("Empty input"))
                Call(global[var::cmn_loc_on_warn], KRS_TEXT("Error parsing \"") + line + KRS_TEXT("\": ") + error);
            continue;
        }
        KRS_LINE(13);
        ds_map_set(map, global[var::cmn_loc_plural_parse_label], rule);
    }
    KRS_LINE(15);
    file_text_close(file);
    return undefined;
}

// ---- Branch choice ----------------------------------------------------------------------------

// block: [kind, argument index, key1, branch1, ..., other-branch]. The last matching key wins.
KRS_FUNCTION(cmn_loc_plural_handle_message, block, value, missing)
{
    KRS_LINE(1);
    Value last = array_length(block) - 1;
    Value result;
    Value kind = At(block, 0);
    KRS_LINE(4);
    if (kind == kPluralBlock) {
        Value rules = missing ? Value(global[var::cmn_loc_plural_fallback_map])
                              : Value(Of(global[var::cmn_loc_current])[var::plural_rules]);
        KRS_LINE(6);
        for (Value i = 2; i < last; i += 2) {
            Value key = At(block, i);
            KRS_LINE(8);
            if (is_string(key)) {
                Value rule = ds_map_find_value(rules, key);
                if (!rule.IsUndefined() && Call(rule, value) > 0.5) result = At(block, i + 1);
            } else if (value == key) {
                KRS_LINE(12);
                result = At(block, i + 1);
            }
        }
    } else if (kind == kSelectBlock) {
        KRS_LINE(16);
        for (Value i = 2; i < last; i += 2)
            if (value == At(block, i)) result = At(block, i + 1);
    }
    KRS_LINE(19);
    return result.IsUndefined() ? At(block, last) : result;
}

// ---- Membership: ranges and sets after `in` ------------------------------------------------

KRS_FUNCTION(cmn_loc_plural_lp_in_read_range_or_set, reader, end)
{
    KRS_LINE(1);
    SkipSpaces(reader, end);
    Value c = PeekByte(reader);
    KRS_LINE(3);
    if (OpensRange(c)) return cmn_loc_plural_lp_in_read_range(reader, end);
    if (c == kOpenBrace) return cmn_loc_plural_lp_in_read_set(reader, end);
    KRS_LINE(5);
    StepForward(reader); // the column names the byte found
    return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a range/set after in"), c);
}

// [low..high], (low..high), [low..high) or (low..high]: [1, start_inclusive, low, end_inclusive, high].
KRS_FUNCTION(cmn_loc_plural_lp_in_read_range, reader, end)
{
    KRS_LINE(1);
    SkipSpaces(reader, end);
    Value c = ReadByte(reader);
    Value startInclusive = c == kOpenBracket;
    if (!startInclusive && c != kOpenParen)
        return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a `[` or `(` for range start"), c);
    KRS_LINE(6);
    Value low = cmn_loc_lp_builder_read_expr(reader, end);
    if (low.IsUndefined()) return undefined;
    KRS_LINE(8);
    for (int i = 0; i < 2; ++i) {
        c = ReadByte(reader);
        if (c != kPoint) return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a `..` between the range values"), c);
    }
    KRS_LINE(12);
    Value high = cmn_loc_lp_builder_read_expr(reader, end);
    if (high.IsUndefined()) return undefined;
    KRS_LINE(14);
    c = ReadByte(reader);
    Value endInclusive = c == kCloseBracket;
    if (!endInclusive && c != kCloseParen)
        return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a `]` or `)` for range end"), c);
    KRS_LINE(18);
    return ArrayOf(ItemKind(kRangeItem), startInclusive, low, endInclusive, high);
}

// {e1, e2, ...}, each an expression or a range: [2, elements].
KRS_FUNCTION(cmn_loc_plural_lp_in_read_set, reader, end)
{
    KRS_LINE(1);
    SkipSpaces(reader, end);
    Value c = ReadByte(reader);
    if (c != kOpenBrace) return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a `{` for set start"), c);
    KRS_LINE(4);
    Value elements = ArrayOf();
    while (Tell(reader) < end) {
        KRS_LINE(6);
        SkipSpaces(reader, end);
        Value item;
        if (OpensRange(PeekByte(reader))) {
            item = cmn_loc_plural_lp_in_read_range(reader, end);
        } else {
            KRS_LINE(11);
            Value e = cmn_loc_lp_builder_read_expr(reader, end);
            if (e.IsUndefined()) return undefined;
            item = ArrayOf(ItemKind(kExpressionItem), e);
        }
        KRS_LINE(15);
        if (item.IsUndefined()) return undefined;
        array_push(elements, item);
        SkipSpaces(reader, end);
        KRS_LINE(18);
        c = ReadByte(reader);
        if (c == kCloseBrace) return ArrayOf(ItemKind(kSetItem), elements);
        if (c == kComma) continue;
        return cmn_loc_lp_builder_expect(reader, KRS_TEXT("a `,` or a `}` in a set"), c);
    }
    KRS_LINE(23);
    return cmn_loc_lp_builder_error(KRS_TEXT("Unclosed set"));
}

KRS_FUNCTION(cmn_loc_plural_lp_in_in_range, n, v, low, high, start_inclusive, end_inclusive)
{
    KRS_LINE(1);
    Value lo = Call(low, n);
    Value hi = Call(high, n);
    KRS_LINE(3);
    if (lo > hi) return false;
    if (start_inclusive ? v < lo : v <= lo) return false;
    KRS_LINE(5);
    return end_inclusive ? v <= hi : v < hi;
}

KRS_FUNCTION(cmn_loc_plural_lp_in_in_set, n, x, elements)
{
    KRS_LINE(1);
    Value v = Call(x, n);
    KRS_LINE(2);
    for (Value i = 0; i < array_length(elements); i += 1) {
        Value element = At(elements, i), kind = At(element, 0);
        KRS_LINE(4);
        if (kind == kExpressionItem) {
            if (Call(At(element, 1), n) == v) return true;
        } else if (kind == kRangeItem) {
            KRS_LINE(7);
            if (cmn_loc_plural_lp_in_in_range(n, v, At(element, 2), At(element, 4), At(element, 1), At(element, 3)))
                return true;
        }
    }
    KRS_LINE(11);
    return false;
}

// a = [x, low, high], b = [start_inclusive, end_inclusive, negate].
KRS_FUNCTION(cmn_loc_plural_lp_in_range_test, n)
{
    KRS_LINE(1);
    Value a = self[var::a], b = self[var::b];
    KRS_LINE(2);
    bool member = bool(cmn_loc_plural_lp_in_in_range(n, Call(At(a, 0), n), At(a, 1), At(a, 2), At(b, 0), At(b, 1)));
    if (Value(At(b, 2))) member = !member;
    return member ? 1 : 0;
}

// a = x, b = the elements, c = negate.
KRS_FUNCTION(cmn_loc_plural_lp_in_set_test, n)
{
    KRS_LINE(1);
    bool member = bool(cmn_loc_plural_lp_in_in_set(n, self[var::a], self[var::b]));
    if (self[var::c]) member = !member;
    return member ? 1 : 0;
}

// The membership node of `x in item` (code 80) or `x not in item` (code 81).
KRS_FUNCTION(cmn_loc_plural_lp_in_create_expr, x, code, item)
{
    KRS_LINE(1);
    Value negate = code == kNotIn;
    Value kind = At(item, 0);
    KRS_LINE(3);
    if (kind == kRangeItem)
        return Bind2(ArrayOf(x, At(item, 2), At(item, 4)), ArrayOf(At(item, 1), At(item, 3), negate),
                     FunctionValue(Script(krs_Script_cmn_loc_plural_lp_in_range_test)));
    KRS_LINE(6);
    if (kind == kSetItem)
        return Bind3(x, At(item, 1), negate, FunctionValue(Script(krs_Script_cmn_loc_plural_lp_in_set_test)));
    return undefined;
}

} // namespace game
