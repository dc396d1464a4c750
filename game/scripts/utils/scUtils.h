// scUtils: the game's general helpers (weighted picks and luck, list, struct,
// time-text, instance and math helpers).
#pragma once

#include "krs/krs.h"

namespace game {
KRS_SCRIPTS(Prob, chance, array_pick_weighted, pick_weighted, pick_weighted_lucky)
KRS_SCRIPTS(image_set_width, image_set_height, copyStruct, ds_list_contains, ds_list_remove, GetOrginalParent, ms, hms,
            ArrayAlphabetizeByKey)
KRS_SCRIPTS(instance_create_on_own_layer, Singleton, randomObjectOfType, randomObjectOfTypeFurtherThan, Position,
            Approach, round_conventional, map_value, bbox_center_x, bbox_center_y)
} // namespace game
