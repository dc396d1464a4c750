// InputDeviceIsConnected(device): keyboard and mouse and the generic device are
// always connected, touch never on this platform; a gamepad slot is when it
// holds a gamepad record that is not blocked.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_gamepadArray, __gamepadArray, __blocked)
KRS_BUILTINS(array_length, is_struct, is_numeric)
} // namespace KRS_FILE

KRS_FUNCTION(InputDeviceIsConnected, device)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_gamepadArray))
        statics[var::_gamepadArray] = Of(__InputSystem())[var::__gamepadArray].Get();
    KRS_LINE(6);
    if (device == Value(input::INPUT_KBM) || device == Value(input::INPUT_GENERIC_DEVICE)) return true;
    if (!is_numeric(device) || device < Value(0)) return false;
    KRS_LINE(9);
    const Value gamepads = statics[var::_gamepadArray];
    if (device >= array_length(gamepads)) return false;
    const Value gamepad = At(gamepads, device);
    return is_struct(gamepad) && !Of(gamepad)[var::__blocked];
}

KRS_GLOBAL_SCRIPT(InputDeviceIsConnected) { KRS_BIND(InputDeviceIsConnected); }

} // namespace game
