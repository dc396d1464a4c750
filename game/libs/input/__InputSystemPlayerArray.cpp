// __InputSystemPlayerArray: the player records, made on the first call once the
// verbs are known (which fixes the verb and cluster counts); the system state's
// __playerArray is the same array.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputSystemPlayerArray_newPlayer)
namespace KRS_FILE {
KRS_VARS(_playerArray, __verbCount, __verbDefinitionArray, __clusterCount, __clusterDefinitionArray, __playerArray)
KRS_BUILTINS(array_length, array_create_ext, is_struct, array_set)
} // namespace KRS_FILE

KRS_FUNCTION(__InputSystemPlayerArray_newPlayer, index) { return New(__InputClassPlayer, index); }

KRS_FUNCTION(__InputSystemPlayerArray)
{
    KRS_LINE(3);
    if (!input::StaticUnset(var::_playerArray)) return statics[var::_playerArray];
    const Value system = __InputSystem();
    KRS_WITH(system)
    {
        KRS_LINE(7);
        self[var::__verbCount] = array_length(self[var::__verbDefinitionArray]);
        self[var::__clusterCount] = array_length(self[var::__clusterDefinitionArray]);
        KRS_LINE(10);
        const Value definitions = self[var::__verbDefinitionArray];
        const int32_t count = self[var::__verbCount].Get().Int();
        for (int32_t i = 0; i < count; ++i)
            if (!is_struct(At(definitions, i))) array_set(definitions, i, undefined);
        KRS_LINE(15);
        self[var::__playerArray] =
            array_create_ext(input::INPUT_MAX_PLAYERS, MethodOf(__InputSystemPlayerArray_newPlayer, nullptr));
        statics[var::_playerArray] = self[var::__playerArray];
    }
    return statics[var::_playerArray];
}

KRS_GLOBAL_SCRIPT(__InputSystemPlayerArray) { KRS_BIND(__InputSystemPlayerArray); }

} // namespace game
