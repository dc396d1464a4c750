// What the rule compiler and the plural rules use of the library's text reader
// and bound-argument tools, which live in other files of the library; the
// reader buffer is read byte by byte here directly.
// Invariant: the reader's text starts at byte 0, so after a byte has been read
// the position is that byte's 1-based column.
#pragma once

#include <cstdint>

#include "krs/krs.h"
#include "libs/loc/loc.h"

namespace game::rules {
using krs::Value;

namespace builtin {
KRS_BUILTINS(buffer_read, buffer_peek, buffer_seek, buffer_tell)
}

// Buffer data type of one unsigned byte; seek base relative to the position.
inline constexpr int kByte = 1;
inline constexpr int kSeekRelative = 1;

inline Value ReaderInit(const Value& reader, const Value& text) { return game::cmn_loc_reader_init(reader, text); }
inline Value Substring(const Value& reader, const Value& from, const Value& to)
{
    return game::cmn_loc_reader_substring(reader, from, to);
}
inline void SkipSpaces(const Value& reader, const Value& end) { game::cmn_loc_reader_skip_spaces(reader, end); }
inline Value ReadIdent(const Value& reader, const Value& end) { return game::cmn_loc_reader_read_ident(reader, end); }
inline Value ReadFloat(const Value& reader, const Value& end) { return game::cmn_loc_reader_read_float(reader, end); }
inline Value ReadOp(const Value& reader, const Value& end) { return game::cmn_loc_reader_read_op(reader, end); }

// A node: f bound to a new struct holding v, or a and b, or a, b and c.
inline Value Bind1(const Value& v, const Value& f) { return game::cmn_loc_lp_tools_bind1(v, f); }
inline Value Bind2(const Value& a, const Value& b, const Value& f) { return game::cmn_loc_lp_tools_bind2(a, b, f); }
inline Value Bind3(const Value& a, const Value& b, const Value& c, const Value& f)
{
    return game::cmn_loc_lp_tools_bind3(a, b, c, f);
}

// Reads one byte and moves past it (the zero bytes behind the text end it).
inline Value ReadByte(const Value& reader) { return builtin::buffer_read(reader, kByte); }
// The byte at the position, not consumed.
inline Value PeekByte(const Value& reader) { return builtin::buffer_peek(reader, builtin::buffer_tell(reader), kByte); }
inline void StepBack(const Value& reader) { builtin::buffer_seek(reader, kSeekRelative, -1); }
inline void StepForward(const Value& reader) { builtin::buffer_seek(reader, kSeekRelative, 1); }
inline Value Tell(const Value& reader) { return builtin::buffer_tell(reader); }

// The kind tag of an operand, range or set item: a 64-bit integer.
inline Value ItemKind(int64_t kind)
{
    Value v;
    RValue_InitInt64(&v.raw, kind);
    return v;
}

// The value of a node's function: the script unbound, so that binding it gives the node.
inline Value FunctionValue(const krs::Script& script) { return krs::MethodOf(script, nullptr); }

} // namespace game::rules
