// The localisation library's rule expressions and plural rules: direct-call
// records of their script functions, for the library's other files. A rule is
// a compiled node, a callable value that takes the number being classified
// and returns a number; truth values are 1 and 0, true above 0.5.
#pragma once

#include "krs/krs.h"

namespace game {
KRS_SCRIPTS(cmn_loc_lp_builder_read_expr, cmn_loc_lp_builder_read_number, cmn_loc_lp_builder_read_not,
            cmn_loc_lp_builder_error, cmn_loc_lp_builder_expect, cmn_loc_lp_builder_expect_str)
KRS_SCRIPTS(cmn_loc_lp_binop_create, cmn_loc_lp_binop_read_impl, cmn_loc_lp_binop_read)
KRS_SCRIPTS(cmn_loc_lp_api, cmn_loc_lp_api_init, cmn_loc_lp_api_read)
KRS_SCRIPTS(cmn_loc_plural_default_is_one, cmn_loc_plural_default_init, cmn_loc_lang_set_default_plural_rules,
            cmn_loc_plural_handle_message, cmn_loc_plural_parse, cmn_loc_plural_exec, cmn_loc_plural_parse_lines)
KRS_SCRIPTS(cmn_loc_plural_lp_in_read_range, cmn_loc_plural_lp_in_read_set, cmn_loc_plural_lp_in_in_range,
            cmn_loc_plural_lp_in_in_set, cmn_loc_plural_lp_in_create_expr, cmn_loc_plural_lp_in_read_range_or_set)
} // namespace game
