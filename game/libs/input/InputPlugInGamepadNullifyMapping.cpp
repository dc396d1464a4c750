// InputPlugInGamepadNullifyMapping(gamepadIndex, gamepadConstant): the pad's read
// function of that constant becomes a new method that always reads 0.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(InputPlugInGamepadNullifyMapping_zero)
namespace KRS_FILE {
KRS_BUILTINS(array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGamepadNullifyMapping_zero) { return 0; }

KRS_FUNCTION(InputPlugInGamepadNullifyMapping, gamepadIndex, gamepadConstant)
{
    KRS_LINE(3);
    const Value readArray = __InputGamepadGetReadArray(gamepadIndex);
    if (readArray.IsUndefined()) return undefined;
    KRS_LINE(6);
    array_set(readArray, gamepadConstant - Value(input::kFirstGamepadConstant),
              MethodOf(InputPlugInGamepadNullifyMapping_zero, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadNullifyMapping) { KRS_BIND(InputPlugInGamepadNullifyMapping); }

} // namespace game
