// InputDeviceGetGamepadType(device): the type of a connected gamepad; 0 for
// every other device value.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_gamepadArray, __gamepadArray, __type)
} // namespace KRS_FILE

KRS_FUNCTION(InputDeviceGetGamepadType, device)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_gamepadArray))
        statics[var::_gamepadArray] = Of(__InputSystem())[var::__gamepadArray].Get();
    KRS_LINE(6);
    if (!(device >= Value(0))) return 0;
    if (!InputDeviceIsConnected(device)) return 0;
    return Of(At(statics[var::_gamepadArray].Get(), device))[var::__type];
}

KRS_GLOBAL_SCRIPT(InputDeviceGetGamepadType) { KRS_BIND(InputDeviceGetGamepadType); }

} // namespace game
