// InputBindingFindCollisions(gamepad, binding, verb, playerIndex = 0, alternate = 0):
// the function's own result array, emptied and filled by the binding-collision
// callbacks, which get (result, gamepad, binding, verb, alternate, playerIndex).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_array)
KRS_BUILTINS(array_resize, is_string, ord)
} // namespace KRS_FILE

KRS_FUNCTION(InputBindingFindCollisions, gamepad, binding, verb, playerIndex, alternate)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_array)) statics[var::_array] = ArrayOf();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    if (alternate.IsUndefined()) alternate = 0;
    KRS_LINE(7);
    const Value result = statics[var::_array];
    array_resize(result, 0);
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(11);
    if (is_string(binding)) binding = ord(binding);
    __InputPlugInExecuteCallbacks(input::Int64(input::callback::FIND_BINDING_COLLISIONS), result, gamepad, binding,
                                  verb, alternate, playerIndex);
    return result;
}

KRS_GLOBAL_SCRIPT(InputBindingFindCollisions) { KRS_BIND(InputBindingFindCollisions); }

} // namespace game
