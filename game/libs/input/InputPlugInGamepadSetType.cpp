// InputPlugInGamepadSetType(gamepadIndex, gamepadType): sets the pad's __type, unchecked;
// nothing for a slot without a pad.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_gamepadArray, __gamepadArray, __type)
KRS_BUILTINS(array_length)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGamepadSetType, gamepadIndex, gamepadType)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_gamepadArray))
        statics[var::_gamepadArray] = Of(__InputSystem())[var::__gamepadArray].Get();
    const Value gamepads = statics[var::_gamepadArray];
    KRS_LINE(7);
    if (gamepadIndex < Value(0) || gamepadIndex >= array_length(gamepads)) return undefined;
    const Value gamepad = At(gamepads, gamepadIndex);
    if (gamepad.IsUndefined()) return undefined;
    Of(gamepad)[var::__type] = gamepadType;
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadSetType) { KRS_BIND(InputPlugInGamepadSetType); }

} // namespace game
