// InputVerbConsumeAll(playerIndex = 0): consumes every verb slot of the player,
// gaps included, through InputVerbConsume.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(InputVerbConsume)
namespace KRS_FILE {
KRS_VARS(_system, _playerArray, __verbCount)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbConsumeAll, playerIndex)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(8);
    const Value system = statics[var::_system];
    for (Value verb = 0; verb < Of(system)[var::__verbCount].Get(); verb += 1) InputVerbConsume(verb, playerIndex);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputVerbConsumeAll) { KRS_BIND(InputVerbConsumeAll); }

} // namespace game
