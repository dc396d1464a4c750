// The message format parser: a message text becomes its pieces (literal runs,
// placeholder indices, select and plural blocks). It never fails: whatever is
// not a well-formed placeholder or block stays literal, and reading resumes
// directly after the "{" that began it. Invariants: literal pieces are never
// empty (the default other-branch [""] aside); blocks appear at the top level
// only, and their branches hold strings and numbers alone.
#include "libs/loc/loc.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(cmn_loc_format_parse_reader)
KRS_BUILTINS(buffer_create, buffer_seek, buffer_tell, buffer_read, array_push)

bool IsDigit(const Value& b) { return b >= 48 && b <= 57; }

// Appends the literal text between two positions when it is not empty.
void PushLiteral(Value& out, const Value& buffer, const Value& from, const Value& to)
{
    if (to > from) array_push(out, cmn_loc_reader_substring(buffer, from, to));
}

} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_format_parse, text)
{
    KRS_LINE(1);
    if (global[var::cmn_loc_format_parse_reader] == -1)
        global[var::cmn_loc_format_parse_reader] = buffer_create(1024, 1, 1);
    Value buffer = global[var::cmn_loc_format_parse_reader];
    KRS_LINE(4);
    Value end = cmn_loc_reader_init(buffer, text);
    return cmn_loc_format_parse_impl(buffer, end, false, -1);
}

// A whole message (nested false), or one branch up to and past its "}" (nested
// true); hashIndex is the argument "#" stands for, -1 when "#" is literal.
KRS_FUNCTION(cmn_loc_format_parse_impl, buffer, end, nested, hashIndex)
{
    KRS_LINE(10);
    Value out = ArrayOf();
    Value start = buffer_tell(buffer);
    const bool inBranch = bool(nested);
    for (;;) {
        Value pos = buffer_tell(buffer);
        if (pos >= end) {
            PushLiteral(out, buffer, start, end);
            break;
        }
        Value c = buffer_read(buffer, loc::kU8);
        KRS_LINE(18);
        if (inBranch) {
            if (c == 125) {
                PushLiteral(out, buffer, start, pos);
                break;
            }
            if (hashIndex >= 0 && c == 35) {
                PushLiteral(out, buffer, start, pos);
                array_push(out, hashIndex);
                start = pos + 1;
                continue;
            }
        }
        if (c != 123) continue;
        KRS_LINE(30);
        // "{" at pos: a placeholder "{d}" / "{dd}", or (top level) a block "{d," / "{dd,".
        Value d = buffer_read(buffer, loc::kU8);
        if (!IsDigit(d)) {
            buffer_seek(buffer, loc::kSeekStart, pos + 1);
            continue;
        }
        Value index = d - 48;
        Value b = buffer_read(buffer, loc::kU8);
        if (IsDigit(b)) {
            index = index * 10 + (b - 48);
            b = buffer_read(buffer, loc::kU8);
        }
        KRS_LINE(40);
        if (b == 125) {
            PushLiteral(out, buffer, start, pos);
            array_push(out, index);
            start = buffer_tell(buffer);
            continue;
        }
        if (b == 44 && !inBranch) {
            Value block = cmn_loc_format_parse_icu(buffer, index, end);
            if (!block.IsUndefined()) {
                PushLiteral(out, buffer, start, pos);
                array_push(out, block);
                start = buffer_tell(buffer);
                continue;
            }
        }
        buffer_seek(buffer, loc::kSeekStart, pos + 1);
    }
    return out;
}

// The rest of a block after "{index,": kind, ",", branches, "}". Undefined when
// any of it is malformed or the text ends first.
KRS_FUNCTION(cmn_loc_format_parse_icu, buffer, argIndex, end)
{
    KRS_LINE(60);
    cmn_loc_reader_skip_spaces(buffer, end);
    Value kindName = cmn_loc_reader_read_ident(buffer, end);
    if (kindName.IsUndefined()) return undefined;
    Value kind;
    if (kindName == KRS_TEXT("select"))
        kind = 2;
    else if (kindName == KRS_TEXT("plural"))
        kind = 1;
    else
        return undefined;
    KRS_LINE(70);
    cmn_loc_reader_skip_spaces(buffer, end);
    if (buffer_read(buffer, loc::kU8) != 44) return undefined;
    Value hashIndex = kind == 1 ? argIndex : Value(-1);
    Value block = ArrayOf(kind, argIndex);
    Value other = ArrayOf(KRS_TEXT(""));
    KRS_LINE(76);
    while (buffer_tell(buffer) < end) {
        cmn_loc_reader_skip_spaces(buffer, end);
        Value c = buffer_read(buffer, loc::kU8);
        if (c == 125) {
            array_push(block, other);
            return block;
        }
        KRS_LINE(83);
        Value key;
        if (c == 61) {
            key = cmn_loc_reader_read_int(buffer, end);
        } else {
            buffer_seek(buffer, loc::kSeekRelative, -1);
            key = cmn_loc_reader_read_ident(buffer, end);
        }
        if (key.IsUndefined()) return undefined;
        KRS_LINE(91);
        cmn_loc_reader_skip_spaces(buffer, end);
        if (buffer_read(buffer, loc::kU8) != 123) return undefined;
        Value branch = cmn_loc_format_parse_impl(buffer, end, true, hashIndex);
        KRS_LINE(95);
        if (key.Kind() == VALUE_STRING && key == KRS_TEXT("other"))
            other = branch;
        else
            array_push(block, key, branch);
    }
    return undefined;
}

} // namespace game
