// draw_set_color_write_enable: which colour channels later draws write.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(gpu_set_colorwriteenable)
} // namespace KRS_FILE

KRS_FUNCTION(draw_set_color_write_enable, red, green, blue, alpha)
{
    KRS_LINE(3);
    gpu_set_colorwriteenable(red, green, blue, alpha);
    return undefined;
}

KRS_GLOBAL_SCRIPT(draw_set_color_write_enable) { KRS_BIND(draw_set_color_write_enable); }

} // namespace game
