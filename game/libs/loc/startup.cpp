// The localisation library's start-up (the global script of Loc_Stuff): the
// class records, every library function registered under its own name, every
// library global at its start value, the current language an empty one; and
// the byte-class tables of the text reader. Invariants: the globals are set in
// the order listed here; a buffer or table global starts at -1 and is made by
// its first user; the start-up reads no file.
#include "libs/loc/loc.h"
#include "libs/loc/rules.h"
#include "script/script.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(cmn_loc_std_type_markerValue, mt_cmn_loc_std_class, mt_cmn_loc_lp_api, cmn_loc_lang___print_buf,
         cmn_loc_current, cmn_loc_on_warn, cmn_loc_ord_is_space_lut, cmn_loc_ord_is_ident_start_lut,
         cmn_loc_ord_is_ident_lut, cmn_loc_format_parse_reader, cmn_loc_group_format_buf, cmn_loc_plural_fallback_map,
         cmn_loc_plural_reader, cmn_loc_plural_parse_error, cmn_loc_csv_context_column, cmn_loc_csv_group_in_context)
KRS_VARS(cmn_loc_csv_group_suffix, cmn_loc_ini_buffer, cmn_loc_lp_api_map, cmn_loc_debug_mode, cmn_loc_debug_format,
         cmn_loc_debug_last_format, cmn_loc_debug_last_seq, cmn_loc_debug_last_had_args, cmn_loc_debug_temp_args)
KRS_BUILTINS(array_create)

// The library's functions in the file's order; the constructors are registered unbound.
struct Registration {
    const char* name;
    bool constructor;
};
constexpr Registration kLibraryFunctions[] = {
    {"cmn_loc_lang", true},
    {"cmn_loc_get_group", false},
    {"cmn_loc_get_func", false},
    {"cmn_loc_on_warn_default", false},
    {"cmn_loc_ord_is_space_init", false},
    {"cmn_loc_ord_is_ident_start_init", false},
    {"cmn_loc_ord_is_ident_init", false},
    {"cmn_loc_reader_lut_set_range", false},
    {"cmn_loc_format_parse_icu", false},
    {"cmn_loc_format_parse_impl", false},
    {"cmn_loc_format_parse", false},
    {"cmn_loc_group", true},
    {"cmn_loc_string", false},
    {"cmn_loc_string_ext", false},
    {"cmn_loc_lp_tools_bind1", false},
    {"cmn_loc_lp_tools_bind2", false},
    {"cmn_loc_lp_tools_bind3", false},
    {"cmn_loc_plural_default_is_one", false},
    {"cmn_loc_plural_default_init", false},
    {"cmn_loc_lang_set_default_plural_rules", false},
    {"cmn_loc_plural_handle_message", false},
    {"cmn_loc_plural_parse", false},
    {"cmn_loc_plural_exec", false},
    {"cmn_loc_plural_parse_lines", false},
    {"cmn_loc_reader_init", false},
    {"cmn_loc_reader_skip_if_equ", false},
    {"cmn_loc_reader_substring", false},
    {"cmn_loc_reader_skip_spaces", false},
    {"cmn_loc_reader_read_ident", false},
    {"cmn_loc_reader_read_int", false},
    {"cmn_loc_reader_read_float", false},
    {"cmn_loc_reader_read_op_1", false},
    {"cmn_loc_reader_read_op", false},
    {"cmn_loc_std_string_pos_ext", false},
    {"cmn_loc_std_string_last_pos", false},
    {"cmn_loc_std_string_substring", false},
    {"cmn_loc_std_StringTools_rtrim", false},
    {"cmn_loc_std_StringTools_trim", false},
    {"cmn_loc_csv_get_state", false},
    {"cmn_loc_csv_set_state", false},
    {"cmn_loc_load_grid", false},
    {"cmn_loc_load_csv_file", false},
    {"cmn_loc_load_ini_string", false},
    {"cmn_loc_load_ini_file", false},
    {"cmn_loc_load_map", false},
    {"cmn_loc_load_json_string", false},
    {"cmn_loc_load_json_file", false},
    {"cmn_loc_load_json_folder", false},
    {"cmn_loc_std_class", true},
    {"cmn_loc_lp_api", true},
    {"cmn_loc_lp_api_init", false},
    {"cmn_loc_lp_api_read", false},
    {"cmn_loc_lp_binop_create", false},
    {"cmn_loc_lp_binop_read_impl", false},
    {"cmn_loc_lp_binop_read", false},
    {"cmn_loc_lp_builder_error", false},
    {"cmn_loc_lp_builder_expect", false},
    {"cmn_loc_lp_builder_expect_str", false},
    {"cmn_loc_lp_builder_read_number", false},
    {"cmn_loc_lp_builder_read_not", false},
    {"cmn_loc_lp_builder_read_expr", false},
    {"cmn_loc_plural_lp_in_read_range", false},
    {"cmn_loc_plural_lp_in_read_set", false},
    {"cmn_loc_plural_lp_in_in_range", false},
    {"cmn_loc_plural_lp_in_in_set", false},
    {"cmn_loc_plural_lp_in_create_expr", false},
    {"cmn_loc_plural_lp_in_read_range_or_set", false},
    {"cmn_loc_std_filesys_exists", false},
    {"cmn_loc_std_file_getContent", false},
    {"cmn_loc_debug_start", false},
    {"cmn_loc_debug_print", false},
};
// The game layer's functions, registered after the library's globals.
constexpr const char* kGameLayerFunctions[] = {
    "locInit",   "locRefreshTemplates",       "locApplyLanguage",      "locFindLanguageIndex", "locInitialLanguageCode",
    "locLocked", "locCompleteQuestsToUnlock", "locUnlockByCompleting", "locUnlockUnknown",
};

// Stores a global method of the game's script of that name under the name.
// The functions of the file that this game does not hold are passed over.
void RegisterByName(const char* name, bool constructor)
{
    const CScript* script = Script_Get(Script_FindByName(name) - FUNCTION_ID_SCRIPT_BASE);
    if (script == nullptr || script->function == nullptr) return;
    const Value method = MethodOf(Script(script->function), constructor ? nullptr : g_GlobalObject);
    Variable_SetGlobal(Variable_FindSlotByName(nullptr, name), ARRAY_INDEX_NONE, &method.raw);
}

} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_ord_is_space_init)
{
    KRS_LINE(1);
    Value lut = array_create(256, false);
    At(lut, 32) = true;
    At(lut, 9) = true;
    At(lut, 13) = true;
    At(lut, 10) = true;
    return lut;
}

KRS_FUNCTION(cmn_loc_ord_is_ident_start_init)
{
    KRS_LINE(10);
    Value lut = array_create(256, false);
    At(lut, 95) = true;
    cmn_loc_reader_lut_set_range(lut, 97, 122, true);
    cmn_loc_reader_lut_set_range(lut, 65, 90, true);
    return lut;
}

KRS_FUNCTION(cmn_loc_ord_is_ident_init)
{
    KRS_LINE(18);
    Value lut = array_create(256, false);
    At(lut, 95) = true;
    cmn_loc_reader_lut_set_range(lut, 48, 57, true);
    cmn_loc_reader_lut_set_range(lut, 97, 122, true);
    cmn_loc_reader_lut_set_range(lut, 65, 90, true);
    return lut;
}

// Both ends included; writes into the caller's array.
KRS_FUNCTION(cmn_loc_reader_lut_set_range, lut, from, to, value)
{
    KRS_LINE(25);
    for (Value i = from; i < to + 1; i += 1) At(lut, i) = value;
    return undefined;
}

KRS_GLOBAL_SCRIPT(Loc_Stuff)
{
    KRS_LINE(1);
    global[var::cmn_loc_std_type_markerValue] = ArrayOf();
    KRS_LINE(2);
    global[var::mt_cmn_loc_std_class] = New(cmn_loc_std_class, -1, KRS_TEXT("cmn_loc_std_class"));
    global[var::mt_cmn_loc_lp_api] = New(cmn_loc_std_class, -1, KRS_TEXT("cmn_loc_lp_api"));
    KRS_LINE(5);
    for (const Registration& r : kLibraryFunctions) RegisterByName(r.name, r.constructor);
    KRS_LINE(80);
    global[var::cmn_loc_lang___print_buf] = -1;
    global[var::cmn_loc_current] = undefined;
    global[var::cmn_loc_current] = New(cmn_loc_lang);
    global[var::cmn_loc_on_warn] = MethodOf(cmn_loc_on_warn_default, nullptr);
    global[var::cmn_loc_ord_is_space_lut] = cmn_loc_ord_is_space_init();
    global[var::cmn_loc_ord_is_ident_start_lut] = cmn_loc_ord_is_ident_start_init();
    global[var::cmn_loc_ord_is_ident_lut] = cmn_loc_ord_is_ident_init();
    KRS_LINE(88);
    global[var::cmn_loc_format_parse_reader] = -1;
    global[var::cmn_loc_group_format_buf] = -1;
    global[var::cmn_loc_plural_fallback_map] = cmn_loc_plural_default_init();
    global[var::cmn_loc_plural_reader] = -1;
    global[var::cmn_loc_plural_parse_error] = KRS_TEXT("");
    KRS_LINE(93);
    global[var::cmn_loc_csv_context_column] = true;
    global[var::cmn_loc_csv_group_in_context] = false;
    global[var::cmn_loc_csv_group_suffix] = KRS_TEXT("");
    global[var::cmn_loc_ini_buffer] = -1;
    global[var::cmn_loc_lp_api_map] = -1;
    KRS_LINE(98);
    global[var::cmn_loc_debug_mode] = false;
    global[var::cmn_loc_debug_format] = KRS_TEXT("{0}>{1}");
    global[var::cmn_loc_debug_last_format] = undefined;
    global[var::cmn_loc_debug_last_seq] = undefined;
    global[var::cmn_loc_debug_last_had_args] = false;
    global[var::cmn_loc_debug_temp_args] = ArrayOf();
    KRS_LINE(105);
    for (const char* name : kGameLayerFunctions) RegisterByName(name, false);
}

} // namespace game
