// __InputGamepadGetReadArray(gamepadIndex): the read array of the pad in that
// slot (undefined when the slot is empty), or the system's generic read array
// for an index outside the gamepad slots.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __gamepadArray, __genericReadArray, __readArray)
KRS_BUILTINS(array_length, is_struct)
} // namespace KRS_FILE

KRS_FUNCTION(__InputGamepadGetReadArray, gamepadIndex)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    const Value system = statics[var::_system];
    const Value gamepads = Of(system)[var::__gamepadArray];
    KRS_LINE(7);
    if (gamepadIndex < Value(0) || gamepadIndex >= array_length(gamepads)) return Of(system)[var::__genericReadArray];
    const Value gamepad = At(gamepads, gamepadIndex);
    return is_struct(gamepad) ? Of(gamepad)[var::__readArray].Get() : undefined;
}

KRS_GLOBAL_SCRIPT(__InputGamepadGetReadArray) { KRS_BIND(__InputGamepadGetReadArray); }

} // namespace game
