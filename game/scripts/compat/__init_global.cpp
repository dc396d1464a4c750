// __init_global: the older interface's drawing defaults: every room layer drawn
// at depth 0, and the draw colour black.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(layer_force_draw_depth, draw_set_colour)
} // namespace KRS_FILE

KRS_FUNCTION(__init_global)
{
    KRS_LINE(3);
    layer_force_draw_depth(true, 0);
    KRS_LINE(4);
    draw_set_colour(0);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__init_global) { KRS_BIND(__init_global); }

} // namespace game
