// __InputPlugInExecuteCallbacks(kind, a0..a5): runs the kind's list in order,
// each callback with exactly six arguments, with the system state's
// __plugInCurrentCallback set to the kind for the run. Runs nest: the field
// gets its earlier value back when the run ends, and also when a callback's
// error unwinds through the run, so a caller that catches it sees no stale kind.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, _callbackArray, __plugInCurrentCallback, __method)
KRS_BUILTINS(array_length)
} // namespace KRS_FILE

KRS_FUNCTION(__InputPlugInExecuteCallbacks, kind, a0, a1, a2, a3, a4, a5)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) {
        statics[var::_system] = __InputSystem();
        statics[var::_callbackArray] = __InputSystemCallbackArray();
    }
    const Value system = statics[var::_system];
    KRS_LINE(7);
    const Value previous = Of(system)[var::__plugInCurrentCallback];
    Of(system)[var::__plugInCurrentCallback] = kind;
    KRS_LINE(10);
    const Value list = At(statics[var::_callbackArray].Get(), kind);
    const int32_t n = array_length(list).Int();
    try {
        for (int32_t i = 0; i < n; ++i) {
            KRS_LINE(13);
            const Value record = At(list, i);
            Call(Of(record)[var::__method].Get(), a0, a1, a2, a3, a4, a5);
        }
    } catch (...) {
        Of(system)[var::__plugInCurrentCallback] = previous;
        throw;
    }
    KRS_LINE(16);
    Of(system)[var::__plugInCurrentCallback] = previous;
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputPlugInExecuteCallbacks) { KRS_BIND(__InputPlugInExecuteCallbacks); }

} // namespace game
