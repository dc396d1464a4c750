// Text lookup and formatting: a key of a group becomes its stored text, the
// caller's default text or the key itself; with format arguments the text's
// parsed form (cached per group, keyed by the text) is written piece by piece
// into the shared output buffer. Invariants: without arguments nothing is
// parsed and the buffer is untouched; a destroyed group's maps are never read
// (a lookup kept from before a language switch answers from the current one).
#include "libs/loc/loc.h"
#include "libs/loc/rules.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(name, map, format_cache, group_map, cmn_loc_current, cmn_loc_group_format_buf, cmn_loc_debug_mode)
KRS_BUILTINS(ds_map_find_value, ds_map_set, buffer_create, buffer_seek, buffer_write, buffer_read, array_length, string,
             is_array)

// The format arguments of one lookup: the running call's arguments from
// `offset` on, or the elements of an array.
struct FormatArgs {
    Value count;
    const Value* array = nullptr;
    int32_t offset = 0;
    Value At(const Value& i) const { return array ? krs::At(*array, i) : Argument(i + offset); }
};

// The shared output buffer, made on first use, at position 0.
Value OutputBuffer()
{
    if (global[var::cmn_loc_group_format_buf] == -1) {
        global[var::cmn_loc_group_format_buf] = buffer_create(1024, 1, 1);
    } else {
        buffer_seek(global[var::cmn_loc_group_format_buf], loc::kSeekStart, 0);
    }
    return global[var::cmn_loc_group_format_buf];
}

void WritePlaceholder(const Value& buf, const Value& p, const FormatArgs& args)
{
    if (p < args.count) {
        buffer_write(buf, loc::kText, string(args.At(p)));
    } else {
        buffer_write(buf, loc::kU8, 123);
        buffer_write(buf, loc::kText, string(p));
        buffer_write(buf, loc::kU8, 125);
    }
}

bool Destroyed(const Value& group) { return Of(group)[var::format_cache] == -1; }

// The lookup of one key in a known group (the steps shared by all four operations).
Value Lookup(Value group, const Value& key, const Value& defaultText, const FormatArgs& args)
{
    if (global[var::cmn_loc_debug_mode]) {
        Value scratch = cmn_loc_debug_start();
        if (!scratch.IsUndefined())
            for (Value i = 0; i < args.count; i += 1) krs::At(scratch, i) = args.At(i);
        return cmn_loc_debug_print(scratch, args.count, Of(group)[var::name], key);
    }
    // A group whose language was destroyed holds stale handles: answer from the
    // group of the same name in the current language instead.
    if (Destroyed(group)) group = loc::GroupOf(global[var::cmn_loc_current], Of(group)[var::name]);
    const bool live = !Destroyed(group);
    Value text = live ? ds_map_find_value(Of(group)[var::map], key) : undefined;
    const bool missing = text.IsUndefined();
    if (missing) text = defaultText.IsUndefined() ? key : defaultText;
    if (args.count <= 0) return text;
    Value buf = OutputBuffer();
    Value fmt;
    if (live) {
        fmt = ds_map_find_value(Of(group)[var::format_cache], text);
        if (fmt.IsUndefined()) {
            fmt = cmn_loc_format_parse(text);
            ds_map_set(Of(group)[var::format_cache], text, fmt);
        }
    } else {
        fmt = cmn_loc_format_parse(text);
    }
    const Value pieces = array_length(fmt);
    for (Value i = 0; i < pieces; i += 1) {
        Value piece = krs::At(fmt, i);
        if (piece.Kind() == VALUE_STRING) {
            buffer_write(buf, loc::kText, piece);
        } else if (piece.Kind() == VALUE_ARRAY) {
            Value k = krs::At(piece, 1);
            Value value = k < args.count ? args.At(k) : Value(0);
            Value branch = cmn_loc_plural_handle_message(piece, value, missing);
            const Value branchPieces = array_length(branch);
            for (Value j = 0; j < branchPieces; j += 1) {
                Value part = krs::At(branch, j);
                if (part.Kind() == VALUE_STRING)
                    buffer_write(buf, loc::kText, part);
                else
                    WritePlaceholder(buf, part, args);
            }
        } else {
            WritePlaceholder(buf, piece, args);
        }
    }
    buffer_write(buf, loc::kU8, 0);
    buffer_seek(buf, loc::kSeekStart, 0);
    return buffer_read(buf, loc::kString);
}

// The group argument of the free functions: a name of the current language's group, or a group.
Value GroupArgument(const Value& group)
{
    if (group.Kind() == VALUE_STRING) return loc::GroupOf(global[var::cmn_loc_current], group);
    return group;
}

// The count of an _ext call: given, else the array's length (0 for no array).
Value ExtCount(const Value& values, const Value& count)
{
    if (!count.IsUndefined()) return count;
    return is_array(values) ? array_length(values) : Value(0);
}

} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_group_get, key, defaultText)
{
    KRS_LINE(20);
    return Lookup(loc::SelfValue(), key, defaultText, FormatArgs{ArgumentCount() - 2, nullptr, 2});
}

KRS_FUNCTION(cmn_loc_group_get_ext, key, defaultText, values, count)
{
    KRS_LINE(25);
    return Lookup(loc::SelfValue(), key, defaultText, FormatArgs{ExtCount(values, count), &values, 0});
}

KRS_FUNCTION(cmn_loc_string, group, key, defaultText)
{
    KRS_LINE(30);
    return Lookup(GroupArgument(group), key, defaultText, FormatArgs{ArgumentCount() - 3, nullptr, 3});
}

KRS_FUNCTION(cmn_loc_string_ext, group, key, defaultText, values, count)
{
    KRS_LINE(35);
    return Lookup(GroupArgument(group), key, defaultText, FormatArgs{ExtCount(values, count), &values, 0});
}

} // namespace game
