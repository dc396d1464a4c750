// InputPressedMany(verbs, playerIndex = 0): whether InputPressed is true for some verb and
// player the arguments select. verbs: a verb, an array of them (searched depth
// first, elements may be arrays or -1) or -1 for every defined verb in
// definition order; playerIndex: a player, an array of them or -1 for all.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_verbDefIndexArray, _playerArray, __verbDefIndexArray)
KRS_BUILTINS(is_numeric, is_array, array_length)
} // namespace KRS_FILE

KRS_FUNCTION(InputPressedMany, verbs, playerIndex)
{
    KRS_LINE(5);
    if (input::StaticUnset(var::_verbDefIndexArray))
        statics[var::_verbDefIndexArray] = Of(__InputSystem())[var::__verbDefIndexArray].Get();
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    KRS_LINE(9);
    if (playerIndex.IsUndefined()) playerIndex = 0;
    if (is_numeric(verbs) && verbs == Value(-1)) verbs = statics[var::_verbDefIndexArray];
    KRS_LINE(12);
    if (is_array(verbs)) {
        const int32_t n = array_length(verbs).Int();
        for (int32_t i = 0; i < n; ++i)
            if (InputPressedMany(At(verbs, i), playerIndex)) return true;
        return false;
    }
    KRS_LINE(19);
    if (is_array(playerIndex)) {
        const int32_t n = array_length(playerIndex).Int();
        for (int32_t i = 0; i < n; ++i)
            if (InputPressed(verbs, At(playerIndex, i))) return true;
        return false;
    }
    KRS_LINE(26);
    if (playerIndex == Value(-1)) {
        for (int32_t player = 0; player < input::INPUT_MAX_PLAYERS; ++player)
            if (InputPressed(verbs, player)) return true;
        return false;
    }
    return InputPressed(verbs, playerIndex);
}

KRS_GLOBAL_SCRIPT(InputPressedMany) { KRS_BIND(InputPressedMany); }

} // namespace game
