// InputPlugInAssertDependencies(alias, version, ...): for each (alias, version)
// pair, the plug-in must be defined and its version must satisfy the one asked
// for; an unpaired last argument is ignored.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _plugInDict, __plugInDict, __version)
KRS_BUILTINS(variable_struct_get, is_struct)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInAssertDependencies)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) {
        statics[var::_system] = __InputSystem();
        statics[var::_plugInDict] = Of(statics[var::_system].Get())[var::__plugInDict].Get();
    }
    const Value dict = statics[var::_plugInDict];
    KRS_LINE(8);
    const int32_t pairs = ArgumentCount() / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        const Value alias = Argument(2 * i);
        const Value version = Argument(2 * i + 1);
        KRS_LINE(12);
        const Value plugIn = variable_struct_get(dict, alias);
        if (!is_struct(plugIn)) {
            __InputError(KRS_TEXT("Plug-in \""), alias,
                         KRS_TEXT("\" required as a dependency but it cannot be found\nPlease import this missing "
                                  "plug-in"));
            return false;
        }
        KRS_LINE(18);
        if (!__InputCompareVersions(version, Of(plugIn)[var::__version])) {
            __InputError(KRS_TEXT("Required version ("), version, KRS_TEXT(") of plug-in \""), alias,
                         KRS_TEXT("\" is newer than current version "), Of(plugIn)[var::__version],
                         KRS_TEXT("\nPlease check for updates"));
            return false;
        }
    }
    return true;
}

KRS_GLOBAL_SCRIPT(InputPlugInAssertDependencies) { KRS_BIND(InputPlugInAssertDependencies); }

} // namespace game
