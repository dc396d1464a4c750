// InputVerbCount(): the number of verb slots. The first call builds the player
// records, which fixes the count.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _playerArray, __verbCount)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbCount)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_system)) {
        statics[var::_playerArray] = __InputSystemPlayerArray();
        statics[var::_system] = __InputSystem();
    }
    return Of(statics[var::_system].Get())[var::__verbCount];
}

KRS_GLOBAL_SCRIPT(InputVerbCount) { KRS_BIND(InputVerbCount); }

} // namespace game
