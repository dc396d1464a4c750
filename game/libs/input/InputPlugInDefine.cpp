// InputPlugInDefine(alias, author, version, targetInputVersion, initCallback):
// adds a plug-in record at boot. Refused while the system state is being built,
// once plug-in initialisation has begun, for an alias already defined and for a
// target version this library does not serve. The plug-in list and registry
// are read only after the build check: during the build they may not exist yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _plugInArray, _plugInDict, __plugInArray, __plugInDict, __plugInsInitializeState)
KRS_BUILTINS(struct_get_from_hash, variable_get_hash, variable_struct_exists, variable_struct_set, array_push)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInDefine, alias, author, version, targetInputVersion, initCallback)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    const Value system = statics[var::_system];
    KRS_LINE(6);
    if (struct_get_from_hash(input::GlobalStruct(), variable_get_hash(KRS_TEXT("__inputPlugInGuard"))) == Value(true))
        __InputError(KRS_TEXT("Cannot define a plug-in during initialization flow.\nTypically this occurs due to "
                              "implicit initialization via `__InputConfigVerbs()`"));
    if (input::StaticUnset(var::_plugInArray)) {
        statics[var::_plugInArray] = Of(system)[var::__plugInArray].Get();
        statics[var::_plugInDict] = Of(system)[var::__plugInDict].Get();
    }
    KRS_LINE(13);
    if (Of(system)[var::__plugInsInitializeState].Get() != Value(0))
        __InputError(KRS_TEXT("`InputPlugInDefine()` must only be called on boot"));
    KRS_LINE(16);
    const Value dict = statics[var::_plugInDict];
    if (variable_struct_exists(dict, alias))
        __InputError(KRS_TEXT("Plug-in with alias \""), alias, KRS_TEXT("\" already exists"));
    KRS_LINE(19);
    if (!__InputCompareVersions(targetInputVersion, KRS_TEXT("10.4.1")))
        __InputError(KRS_TEXT("Plug-in \""), alias, KRS_TEXT("\" is incompatible with this version of Input ("),
                     KRS_TEXT("10.4.1"), KRS_TEXT(")\nTarget Input version is "), targetInputVersion);
    KRS_LINE(23);
    const Value plugIn = New(__InputClassPlugIn, alias, author, version, targetInputVersion, initCallback);
    array_push(statics[var::_plugInArray], plugIn);
    variable_struct_set(dict, alias, plugIn);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInDefine) { KRS_BIND(InputPlugInDefine); }

} // namespace game
