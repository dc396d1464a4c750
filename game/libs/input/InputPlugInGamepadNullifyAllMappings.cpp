// InputPlugInGamepadNullifyAllMappings(gamepadIndex): every read function of the
// pad becomes its own new method that always reads 0.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(InputPlugInGamepadNullifyAllMappings_zero)
namespace KRS_FILE {
KRS_BUILTINS(array_set, array_length)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGamepadNullifyAllMappings_zero) { return 0; }

KRS_FUNCTION(InputPlugInGamepadNullifyAllMappings, gamepadIndex)
{
    KRS_LINE(3);
    const Value readArray = __InputGamepadGetReadArray(gamepadIndex);
    if (readArray.IsUndefined()) return undefined;
    KRS_LINE(6);
    const int32_t n = array_length(readArray).Int();
    for (int32_t i = 0; i < n; ++i)
        array_set(readArray, i, MethodOf(InputPlugInGamepadNullifyAllMappings_zero, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadNullifyAllMappings) { KRS_BIND(InputPlugInGamepadNullifyAllMappings); }

} // namespace game
