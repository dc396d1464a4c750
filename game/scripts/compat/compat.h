// The compatibility scripts: older engine functions the game's code still
// calls, translated to the current builtins, and the three start-up routines
// that set up what the older interface kept as engine state.
#pragma once

#include "krs/krs.h"

namespace game {
KRS_SCRIPTS(instance_create, object_get_depth, draw_enable_alphablend, draw_set_color_write_enable,
            texture_set_interpolation, layer_tilemap_get_id_quiet)
KRS_SCRIPTS(__global_object_depths, __init_d3d, __init_global)
} // namespace game
