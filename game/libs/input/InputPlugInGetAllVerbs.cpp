// InputPlugInGetAllVerbs(): a copy of the defined verb indices, in order of first definition.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _verbDefIndexArray, __verbDefIndexArray)
KRS_BUILTINS(variable_clone)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInGetAllVerbs)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) {
        statics[var::_system] = __InputSystem();
        statics[var::_verbDefIndexArray] = Of(statics[var::_system].Get())[var::__verbDefIndexArray].Get();
    }
    KRS_LINE(7);
    return variable_clone(statics[var::_verbDefIndexArray]);
}

KRS_GLOBAL_SCRIPT(InputPlugInGetAllVerbs) { KRS_BIND(InputPlugInGetAllVerbs); }

} // namespace game
