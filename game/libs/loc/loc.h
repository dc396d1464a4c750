// The localisation library (cmn_loc_): what its sources share. Direct-call
// records of the library's own functions, method calls on a struct (self set
// to the struct, as `target.method(...)` runs). The plural-rule functions'
// records are in rules.h. Invariants: every ds_list, ds_map and buffer the library makes is
// freed by its owner's `destroy` or kept for the run; the scratch buffers are
// shared, so one parse or lookup finishes before the next starts.
#pragma once

#include <array>

#include "krs/krs.h"

namespace game {

KRS_SCRIPTS(cmn_loc_lang, cmn_loc_group, cmn_loc_get_group, cmn_loc_get_func, cmn_loc_on_warn_default,
            cmn_loc_ord_is_space_init, cmn_loc_ord_is_ident_start_init, cmn_loc_ord_is_ident_init,
            cmn_loc_reader_lut_set_range, cmn_loc_format_parse_icu, cmn_loc_format_parse_impl, cmn_loc_format_parse,
            cmn_loc_string, cmn_loc_string_ext)
KRS_SCRIPTS(cmn_loc_lp_tools_bind1, cmn_loc_lp_tools_bind2, cmn_loc_lp_tools_bind3, cmn_loc_reader_init,
            cmn_loc_reader_skip_if_equ, cmn_loc_reader_substring, cmn_loc_reader_skip_spaces, cmn_loc_reader_read_ident,
            cmn_loc_reader_read_int, cmn_loc_reader_read_float, cmn_loc_reader_read_op_1, cmn_loc_reader_read_op)
KRS_SCRIPTS(cmn_loc_std_string_pos_ext, cmn_loc_std_string_last_pos, cmn_loc_std_string_substring,
            cmn_loc_std_StringTools_rtrim, cmn_loc_std_StringTools_trim, cmn_loc_csv_get_state, cmn_loc_csv_set_state,
            cmn_loc_std_class, cmn_loc_std_filesys_exists, cmn_loc_std_file_getContent, cmn_loc_debug_start,
            cmn_loc_debug_print)
KRS_SCRIPTS(cmn_loc_load_json_file, cmn_loc_load_json_string, cmn_loc_load_map, cmn_loc_load_json_folder,
            cmn_loc_load_ini_string, cmn_loc_load_ini_file, cmn_loc_load_grid, cmn_loc_load_csv_file)
// The classes' methods (kept in each class's static struct, unbound).
KRS_SCRIPTS(cmn_loc_lang_destroy, cmn_loc_lang_print, cmn_loc_lang_set_plural_rules, cmn_loc_lang_add_group,
            cmn_loc_lang_get_group, cmn_loc_group_destroy, cmn_loc_group_set, cmn_loc_group_get, cmn_loc_group_get_ext)

namespace loc {

// CallOn's call, given its argument pointers.
template <size_t N>
krs::Value CallOnArgs(const krs::Value& target, const krs::Value& method, std::array<RValue*, N> argv)
{
    krs::Value result;
    krs::Frame* frame = krs::CurrentFrame();
    CInstance* self = target.Kind() == VALUE_OBJECT ? AsSelf(target.raw.obj) : frame->self;
    Method_CallValue(self, frame->self, &result.raw, int32_t(N), &method.raw, argv.data());
    return result;
}
// `target.method(args...)`: the method runs with self = target (a bound method keeps its own self).
// The arguments' temporaries live to the end of the full expression, so through the call.
template <class... A> krs::Value CallOn(const krs::Value& target, const krs::Value& method, const A&... args)
{
    return CallOnArgs(target, method, std::array<RValue*, sizeof...(A)>{krs::Arg(args).Ptr()...});
}

// A struct's value as scripts hold it (self inside a method).
inline krs::Value SelfValue()
{
    RValue self;
    RValue_InitObject(&self, AsObject(krs::CurrentFrame()->self));
    return krs::Value::Copy(&self);
}

// The language's group of that name, made and registered when missing.
krs::Value GroupOf(const krs::Value& lang, const krs::Value& groupName);

// Buffer data types and seek bases of the buffer builtins.
inline constexpr int kU8 = 1, kS32 = 6, kString = 11, kText = 13;
inline constexpr int kSeekStart = 0, kSeekRelative = 1;

} // namespace loc
} // namespace game
