// Debug print: in debug mode a lookup answers with a label built from the
// debug format ({0} the group's name, {1} the key, {2} the arguments as JSON
// strings). Invariants: the format is parsed again only when its text changed;
// the label is built in the lookups' shared output buffer.
#include "libs/loc/loc.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(cmn_loc_debug_format, cmn_loc_debug_last_format, cmn_loc_debug_last_seq, cmn_loc_debug_last_had_args,
         cmn_loc_debug_temp_args, cmn_loc_group_format_buf)
KRS_BUILTINS(array_length, buffer_create, buffer_seek, buffer_write, buffer_read, string, json_stringify)
} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_debug_start)
{
    KRS_LINE(1);
    if (global[var::cmn_loc_debug_format] != global[var::cmn_loc_debug_last_format]) {
        Value seq = cmn_loc_format_parse(global[var::cmn_loc_debug_format]);
        Value hadArgs = false;
        KRS_LINE(4);
        for (Value i = 0; i < array_length(seq); i += 1) {
            Value piece = At(seq, i);
            if (piece.Kind() == VALUE_STRING || piece.Kind() == VALUE_ARRAY) continue;
            if (piece == 2) {
                hadArgs = true;
                break;
            }
        }
        KRS_LINE(12);
        global[var::cmn_loc_debug_last_format] = global[var::cmn_loc_debug_format];
        global[var::cmn_loc_debug_last_seq] = seq;
        global[var::cmn_loc_debug_last_had_args] = hadArgs;
    }
    KRS_LINE(16);
    if (global[var::cmn_loc_debug_last_had_args]) return global[var::cmn_loc_debug_temp_args];
    return undefined;
}

KRS_FUNCTION(cmn_loc_debug_print, args, count, label0, label1)
{
    KRS_LINE(21);
    if (global[var::cmn_loc_group_format_buf] == -1)
        global[var::cmn_loc_group_format_buf] = buffer_create(1024, 1, 1);
    else
        buffer_seek(global[var::cmn_loc_group_format_buf], loc::kSeekStart, 0);
    Value buf = global[var::cmn_loc_group_format_buf];
    KRS_LINE(26);
    Value seq = global[var::cmn_loc_debug_last_seq];
    for (Value i = 0; i < array_length(seq); i += 1) {
        Value piece = At(seq, i);
        if (piece.Kind() == VALUE_STRING) {
            buffer_write(buf, loc::kText, piece);
        } else if (piece.Kind() == VALUE_ARRAY) {
            continue;
        } else if (piece == 0) {
            buffer_write(buf, loc::kText, label0);
        } else if (piece == 1) {
            buffer_write(buf, loc::kText, label1);
        } else if (piece == 2) {
            KRS_LINE(38);
            for (Value k = 0; k < count; k += 1) {
                if (k > 0) buffer_write(buf, loc::kText, KRS_TEXT(", "));
                buffer_write(buf, loc::kText, json_stringify(string(At(args, k))));
            }
        }
    }
    KRS_LINE(44);
    buffer_write(buf, loc::kU8, 0);
    buffer_seek(buf, loc::kSeekStart, 0);
    return buffer_read(buf, loc::kString);
}

} // namespace game
