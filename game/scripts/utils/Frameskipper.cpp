// Frameskipper: after a frame of 17.5 ms or more (one frame at 60 per second,
// times 1.05) the next frame is updated but not drawn; a skipped frame always
// lets the one after it draw, so no two frames in a row go undrawn.
#include "krs/krs.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_skipped, delta_time)
KRS_BUILTINS(draw_enable_drawevent)
} // namespace KRS_FILE

// The per-frame callback (an anonymous function of the file, bound to the global object).
KRS_FUNCTION(Frameskipper_callback)
{
    KRS_LINE(4);
    InitStatic(var::_skipped, false);
    KRS_LINE(5);
    if (!statics[var::_skipped] && global[var::delta_time] >= 1000000.0 / 60 * 1.05) {
        KRS_LINE(6);
        draw_enable_drawevent(false);
        statics[var::_skipped] = true;
    } else {
        KRS_LINE(9);
        draw_enable_drawevent(true);
        statics[var::_skipped] = false;
    }
    return undefined;
}

} // namespace game
