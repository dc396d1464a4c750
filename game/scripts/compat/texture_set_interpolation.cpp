// texture_set_interpolation: linear texture filtering on or off.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(gpu_set_texfilter)
} // namespace KRS_FILE

KRS_FUNCTION(texture_set_interpolation, linear)
{
    KRS_LINE(3);
    gpu_set_texfilter(linear);
    return undefined;
}

KRS_GLOBAL_SCRIPT(texture_set_interpolation) { KRS_BIND(texture_set_interpolation); }

} // namespace game
