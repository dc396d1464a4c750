// InputPlugInExists(alias): whether a plug-in of that alias is defined.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _plugInDict, __plugInDict)
KRS_BUILTINS(variable_struct_exists)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInExists, alias)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) {
        statics[var::_system] = __InputSystem();
        statics[var::_plugInDict] = Of(statics[var::_system].Get())[var::__plugInDict].Get();
    }
    KRS_LINE(7);
    return variable_struct_exists(statics[var::_plugInDict], alias);
}

KRS_GLOBAL_SCRIPT(InputPlugInExists) { KRS_BIND(InputPlugInExists); }

} // namespace game
