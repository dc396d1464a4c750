// InputPressed(verb, playerIndex = 0): the verb went down this frame.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, __verbStateArray, __held, __prevHeld)
} // namespace KRS_FILE

KRS_FUNCTION(InputPressed, verb, playerIndex)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(6);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    const Value state = At(Of(player)[var::__verbStateArray].Get(), verb);
    if (Of(state)[var::__prevHeld]) return false;
    return bool(Of(state)[var::__held]);
}

KRS_GLOBAL_SCRIPT(InputPressed) { KRS_BIND(InputPressed); }

} // namespace game
