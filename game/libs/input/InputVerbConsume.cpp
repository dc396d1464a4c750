// InputVerbConsume(verb, playerIndex = 0): the verb reads as not held, with no
// value and no press, until its input has been let go; listed once in the
// player's consumed states.
#include <cmath>

#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _playerArray, __verbStateArray, __consumedArray, __prevHeld, __held, __valueRaw, __valueClamp,
         __pressFrame)
KRS_BUILTINS(array_get_index, array_push)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbConsume, verb, playerIndex)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(8);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    const Value state = At(Of(player)[var::__verbStateArray].Get(), verb);
    const Value consumed = Of(player)[var::__consumedArray];
    if (array_get_index(consumed, state) < Value(0)) array_push(consumed, state);
    KRS_LINE(12);
    Of(state)[var::__prevHeld] = false;
    Of(state)[var::__held] = false;
    Of(state)[var::__valueRaw] = 0;
    Of(state)[var::__valueClamp] = 0;
    Of(state)[var::__pressFrame] = -INFINITY;
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputVerbConsume) { KRS_BIND(InputVerbConsume); }

} // namespace game
