// InputPlugInRegisterCallback(callbackType, priority = -1, callback): hooks a
// plug-in's method into a callback list; only from a plug-in's set-up, and
// never at priority 0, which is the library's own.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __plugInsInitializeState)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInRegisterCallback, callbackType, priority, callback)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    if (priority.IsUndefined()) priority = -1;
    KRS_LINE(6);
    if (Of(statics[var::_system].Get())[var::__plugInsInitializeState].Get() != Value(1))
        __InputError(KRS_TEXT("`InputPlugInRegisterCallback()` can only be called in a plug-in's initialization "
                              "callback"));
    KRS_LINE(9);
    if (priority == Value(0)) __InputError(KRS_TEXT("Cannot use priority 0 for plug-ins (reserved for internal code)"));
    KRS_LINE(11);
    __InputPlugInRegisterCallbackInternal(callbackType, priority, callback);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInRegisterCallback) { KRS_BIND(InputPlugInRegisterCallback); }

} // namespace game
