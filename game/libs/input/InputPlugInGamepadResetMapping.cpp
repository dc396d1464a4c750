// InputPlugInGamepadResetMapping(gamepadIndex, gamepadConstant): the pad's read
// function of that constant becomes a copy of the generic one.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_genericReadArray, __genericReadArray)
KRS_BUILTINS(array_set, variable_clone)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGamepadResetMapping, gamepadIndex, gamepadConstant)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_genericReadArray))
        statics[var::_genericReadArray] = Of(__InputSystem())[var::__genericReadArray].Get();
    const Value readArray = __InputGamepadGetReadArray(gamepadIndex);
    if (readArray.IsUndefined()) return undefined;
    KRS_LINE(8);
    const Value index = gamepadConstant - Value(input::kFirstGamepadConstant);
    array_set(readArray, index, variable_clone(At(statics[var::_genericReadArray].Get(), index)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadResetMapping) { KRS_BIND(InputPlugInGamepadResetMapping); }

} // namespace game
