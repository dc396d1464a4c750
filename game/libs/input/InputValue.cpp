// InputValue(verb, playerIndex = 0): the verb's clamped value this frame.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, __verbStateArray, __valueClamp)
} // namespace KRS_FILE

KRS_FUNCTION(InputValue, verb, playerIndex)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(6);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    const Value state = At(Of(player)[var::__verbStateArray].Get(), verb);
    return Of(state)[var::__valueClamp];
}

KRS_GLOBAL_SCRIPT(InputValue) { KRS_BIND(InputValue); }

} // namespace game
