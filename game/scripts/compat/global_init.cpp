// The generated global-initialisation entries: each runs one start-up routine
// directly, with the global object as self and other.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;

KRS_GLOBAL_SCRIPT(GlobalScript_0) { __global_object_depths(); }
KRS_GLOBAL_SCRIPT(GlobalScript_1) { __init_d3d(); }
KRS_GLOBAL_SCRIPT(GlobalScript_2) { __init_global(); }

} // namespace game
