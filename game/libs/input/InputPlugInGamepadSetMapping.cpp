// InputPlugInGamepadSetMapping(gamepadIndex, gamepadConstant, readMethod): the
// pad's read function of that constant becomes readMethod (the generic read
// array's for an index outside the gamepad slots).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGamepadSetMapping, gamepadIndex, gamepadConstant, readMethod)
{
    KRS_LINE(3);
    const Value readArray = __InputGamepadGetReadArray(gamepadIndex);
    if (readArray.IsUndefined()) return undefined;
    KRS_LINE(6);
    array_set(readArray, gamepadConstant - Value(input::kFirstGamepadConstant), readMethod);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadSetMapping) { KRS_BIND(InputPlugInGamepadSetMapping); }

} // namespace game
