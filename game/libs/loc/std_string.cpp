// The library's string conventions over the engine's: positions count from 0
// and a search that finds nothing answers -1 (the engine counts from 1 and
// answers 0). Also the grid/CSV loaders' three options saved and restored as
// one array. Invariant: positions are character positions, not byte offsets.
#include <utility>

#include "libs/loc/loc.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(cmn_loc_csv_context_column, cmn_loc_csv_group_suffix, cmn_loc_csv_group_in_context)
KRS_BUILTINS(string_pos, string_pos_ext, string_last_pos, string_last_pos_ext, string_length, string_copy,
             string_delete, string_ord_at, array_create)

// Tab, line feed, vertical tab, form feed, carriage return and space.
bool IsWhitespace(const Value& code) { return (code >= 9 && code <= 13) || code == 32; }

// The 1-based length of s without its trailing whitespace.
Value TrimmedEnd(const Value& s)
{
    Value i = string_length(s);
    while (i > 0 && IsWhitespace(string_ord_at(s, i))) i -= 1;
    return i;
}

} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_std_string_pos_ext, str, sub, start)
{
    KRS_LINE(1);
    if (start.IsUndefined()) start = 0;
    if (start > 0) return string_pos_ext(sub, str, start) - 1;
    return string_pos(sub, str) - 1;
}

KRS_FUNCTION(cmn_loc_std_string_last_pos, str, sub, start)
{
    KRS_LINE(8);
    if (!start.IsUndefined() && start < string_length(str)) return string_last_pos_ext(sub, str, start) - 1;
    return string_last_pos(sub, str) - 1;
}

KRS_FUNCTION(cmn_loc_std_string_substring, str, start, end)
{
    KRS_LINE(14);
    if (end.IsUndefined()) return start > 0 ? string_delete(str, 1, start) : str;
    KRS_LINE(16);
    if (start < 0) start = 0;
    if (end < 0) end = 0;
    if (start > end) std::swap(start, end);
    KRS_LINE(19);
    Value len = string_length(str);
    if (start >= len) return KRS_TEXT("");
    if (end < len) return string_copy(str, start + 1, end - start);
    return start > 0 ? string_delete(str, 1, start) : str;
}

KRS_FUNCTION(cmn_loc_std_StringTools_rtrim, s)
{
    KRS_LINE(27);
    Value i = TrimmedEnd(s);
    return i < string_length(s) ? string_copy(s, 1, i) : s;
}

// The right end first, so a text of whitespace only is empty before the left scan.
KRS_FUNCTION(cmn_loc_std_StringTools_trim, s)
{
    KRS_LINE(33);
    Value r = TrimmedEnd(s);
    if (r < string_length(s)) s = string_copy(s, 1, r);
    KRS_LINE(36);
    Value l = 1;
    while (l <= r && IsWhitespace(string_ord_at(s, l))) l += 1;
    if (l > 1) s = string_delete(s, 1, l - 1);
    return s;
}

KRS_FUNCTION(cmn_loc_csv_get_state, out)
{
    KRS_LINE(43);
    if (out.IsUndefined()) out = array_create(4, undefined);
    At(out, 0) = global[var::cmn_loc_csv_context_column];
    At(out, 1) = global[var::cmn_loc_csv_group_suffix];
    At(out, 2) = global[var::cmn_loc_csv_group_in_context];
    return out;
}

KRS_FUNCTION(cmn_loc_csv_set_state, state)
{
    KRS_LINE(51);
    global[var::cmn_loc_csv_context_column] = At(state, 0);
    global[var::cmn_loc_csv_group_suffix] = At(state, 1);
    global[var::cmn_loc_csv_group_in_context] = At(state, 2);
    return undefined;
}

} // namespace game
