// InputPlugInGetTime(): the library's __time (advanced by its update stage).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __time)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGetTime)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    return Of(statics[var::_system].Get())[var::__time];
}

KRS_GLOBAL_SCRIPT(InputPlugInGetTime) { KRS_BIND(InputPlugInGetTime); }

} // namespace game
