// draw_enable_alphablend: alpha blending on or off.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(gpu_set_blendenable)
} // namespace KRS_FILE

KRS_FUNCTION(draw_enable_alphablend, enable)
{
    KRS_LINE(3);
    gpu_set_blendenable(enable);
    return undefined;
}

KRS_GLOBAL_SCRIPT(draw_enable_alphablend) { KRS_BIND(draw_enable_alphablend); }

} // namespace game
