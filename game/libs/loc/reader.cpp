// The text reader of the library's parsers: the text sits in a growable buffer
// from position 0, followed by four zero bytes, and the buffer's position is
// the reader's. Invariants: the scans stop before `end`; the few single-byte
// reads that do not compare with `end` meet the zero bytes there, which belong
// to no byte class; a failed read leaves the position as documented per call.
#include "libs/loc/loc.h"
#include "script/errors.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(cmn_loc_ord_is_space_lut, cmn_loc_ord_is_ident_start_lut, cmn_loc_ord_is_ident_lut)
KRS_BUILTINS(buffer_seek, buffer_tell, buffer_write, buffer_read, buffer_peek, buffer_poke, real)

Value PeekByte(const Value& reader, const Value& pos) { return buffer_peek(reader, pos, loc::kU8); }
bool IsDigit(const Value& b) { return b >= 48 && b <= 57; }

// The end of a number that starts at the position: an optional minus sign,
// then digits (and, for a decimal, points not followed by another point).
// Seeks there; digits is where the digits began.
Value ScanNumber(const Value& reader, const Value& end, bool decimal, Value& start, Value& digits)
{
    start = buffer_tell(reader);
    Value pos = start;
    if (PeekByte(reader, start) == 45) pos = start + 1;
    digits = pos;
    while (pos < end) {
        Value b = PeekByte(reader, pos);
        if (IsDigit(b) || (decimal && b == 46 && PeekByte(reader, pos + 1) != 46))
            pos += 1;
        else
            break;
    }
    buffer_seek(reader, loc::kSeekStart, pos);
    return pos;
}

} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_reader_init, reader, text)
{
    KRS_LINE(1);
    buffer_seek(reader, loc::kSeekStart, 0);
    buffer_write(reader, loc::kText, text);
    Value end = buffer_tell(reader);
    KRS_LINE(4);
    buffer_write(reader, loc::kS32, 0);
    buffer_seek(reader, loc::kSeekStart, 0);
    return end;
}

KRS_FUNCTION(cmn_loc_reader_skip_if_equ, reader, code)
{
    KRS_LINE(10);
    if (buffer_read(reader, loc::kU8) == code) return true;
    buffer_seek(reader, loc::kSeekRelative, -1);
    return false;
}

// Cuts the piece out by poking a zero at `to` and putting the byte back after.
KRS_FUNCTION(cmn_loc_reader_substring, reader, from, to)
{
    KRS_LINE(16);
    Value pos = buffer_tell(reader);
    Value saved = PeekByte(reader, to);
    buffer_poke(reader, to, loc::kU8, 0);
    KRS_LINE(19);
    buffer_seek(reader, loc::kSeekStart, from);
    Value s = buffer_read(reader, loc::kString);
    KRS_LINE(21);
    buffer_poke(reader, to, loc::kU8, saved);
    buffer_seek(reader, loc::kSeekStart, pos);
    return s;
}

KRS_FUNCTION(cmn_loc_reader_skip_spaces, reader, end)
{
    KRS_LINE(27);
    Value pos = buffer_tell(reader);
    while (pos < end && global[var::cmn_loc_ord_is_space_lut][PeekByte(reader, pos)]) pos += 1;
    buffer_seek(reader, loc::kSeekStart, pos);
    return undefined;
}

KRS_FUNCTION(cmn_loc_reader_read_ident, reader, end)
{
    KRS_LINE(34);
    Value start = buffer_tell(reader);
    if (!global[var::cmn_loc_ord_is_ident_start_lut][PeekByte(reader, start)]) return undefined;
    KRS_LINE(36);
    Value pos = start + 1;
    while (pos < end && global[var::cmn_loc_ord_is_ident_lut][PeekByte(reader, pos)]) pos += 1;
    buffer_seek(reader, loc::kSeekStart, pos);
    return cmn_loc_reader_substring(reader, start, pos);
}

KRS_FUNCTION(cmn_loc_reader_read_int, reader, end)
{
    KRS_LINE(43);
    Value start, digits;
    Value pos = ScanNumber(reader, end, false, start, digits);
    if (pos == digits) return undefined;
    return real(cmn_loc_reader_substring(reader, start, pos));
}

// Accepts "1.", "1.5" and "12.5.7" alike; a text the conversion refuses gives undefined.
KRS_FUNCTION(cmn_loc_reader_read_float, reader, end)
{
    KRS_LINE(50);
    Value start, digits;
    Value pos = ScanNumber(reader, end, true, start, digits);
    if (pos == digits) return undefined;
    KRS_LINE(53);
    Value text = cmn_loc_reader_substring(reader, start, pos);
    try {
        return real(text);
    } catch (DVKRSException&) {
        return undefined;
    }
}

KRS_FUNCTION(cmn_loc_reader_read_op, reader, end)
{
    KRS_LINE(62);
    Value start = buffer_tell(reader);
    Value code = cmn_loc_reader_read_op_1(reader, end);
    if (code.IsUndefined()) buffer_seek(reader, loc::kSeekStart, start);
    return code;
}

namespace KRS_FILE {
// "in" after "!" or "not" (spaces allowed between): 81, else undefined.
Value NegatedIn(const Value& reader, const Value& end)
{
    cmn_loc_reader_skip_spaces(reader, end);
    if (cmn_loc_reader_read_ident(reader, end) == KRS_TEXT("in")) return 81;
    return undefined;
}
} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_reader_read_op_1, reader, end)
{
    KRS_LINE(70);
    const int c = buffer_read(reader, loc::kU8).Int();
    switch (c) {
    case '=': cmn_loc_reader_skip_if_equ(reader, '='); return 64;
    case '<':
        if (cmn_loc_reader_skip_if_equ(reader, '=')) return 67;
        if (cmn_loc_reader_skip_if_equ(reader, '>')) return 65;
        return 66;
    case '>': return cmn_loc_reader_skip_if_equ(reader, '=') ? 69 : 68;
    case '!':
        if (cmn_loc_reader_skip_if_equ(reader, '=')) return 65;
        return NegatedIn(reader, end);
    case '&': return cmn_loc_reader_skip_if_equ(reader, '&') ? Value(96) : undefined;
    case '|': return cmn_loc_reader_skip_if_equ(reader, '|') ? Value(112) : undefined;
    case '+': return 16;
    case '-': return 17;
    case '*': return 0;
    case '/': return 1;
    case '%': return 2;
    default: break;
    }
    KRS_LINE(90);
    if (!global[var::cmn_loc_ord_is_ident_start_lut][c]) return undefined;
    buffer_seek(reader, loc::kSeekRelative, -1);
    Value word = cmn_loc_reader_read_ident(reader, end);
    KRS_LINE(93);
    if (word == KRS_TEXT("and")) return 96;
    if (word == KRS_TEXT("or")) return 112;
    if (word == KRS_TEXT("div")) return 3;
    if (word == KRS_TEXT("mod")) return 2;
    if (word == KRS_TEXT("in")) return 80;
    if (word == KRS_TEXT("not")) return NegatedIn(reader, end);
    return undefined;
}

} // namespace game
