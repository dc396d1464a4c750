// InputPlugInGetFrame(): the library's __frame (advanced by its update stage).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __frame)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGetFrame)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    return Of(statics[var::_system].Get())[var::__frame];
}

KRS_GLOBAL_SCRIPT(InputPlugInGetFrame) { KRS_BIND(InputPlugInGetFrame); }

} // namespace game
