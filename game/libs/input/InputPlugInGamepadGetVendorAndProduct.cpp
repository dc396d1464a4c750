// InputPlugInGamepadGetVendorAndProduct(gamepadIndex): the pad's vendor and
// product texts joined, or "" for a slot without a pad.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_gamepadArray, __gamepadArray, __vendor, __product)
KRS_BUILTINS(array_length, is_struct)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGamepadGetVendorAndProduct, gamepadIndex)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_gamepadArray))
        statics[var::_gamepadArray] = Of(__InputSystem())[var::__gamepadArray].Get();
    const Value gamepads = statics[var::_gamepadArray];
    KRS_LINE(7);
    if (gamepadIndex < Value(0) || gamepadIndex >= array_length(gamepads)) return KRS_TEXT("");
    const Value gamepad = At(gamepads, gamepadIndex);
    if (!is_struct(gamepad)) return KRS_TEXT("");
    return Of(gamepad)[var::__vendor].Get() + Of(gamepad)[var::__product].Get();
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadGetVendorAndProduct) { KRS_BIND(InputPlugInGamepadGetVendorAndProduct); }

} // namespace game
