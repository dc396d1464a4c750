// __InputCollect: the library's pass of a frame. The first call initialises the
// plug-ins defined at boot, once (phase 1 while their set-up runs, 2 after);
// every call runs the COLLECT callbacks and then the UPDATE callbacks.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputCollect_initializePlugIns)
namespace KRS_FILE {
KRS_VARS(_once, _system, __plugInArray, __plugInsInitializeState, __Initialize)
KRS_BUILTINS(array_length)
} // namespace KRS_FILE

// The one-time plug-in initialisation (the initialiser of __InputCollect's `_once`).
KRS_FUNCTION(__InputCollect_initializePlugIns)
{
    KRS_LINE(4);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    const Value system = statics[var::_system];
    KRS_WITH(system)
    {
        KRS_LINE(7);
        __InputTrace(KRS_TEXT("Initializing "), array_length(self[var::__plugInArray]), KRS_TEXT(" plug-in(s)"));
        self[var::__plugInsInitializeState] = 1;
        KRS_LINE(10);
        const Value plugIns = self[var::__plugInArray];
        const int32_t n = array_length(plugIns).Int();
        for (int32_t i = 0; i < n; ++i) {
            KRS_LINE(13);
            const Value plugIn = At(plugIns, i);
            input::CallOn(plugIn, Of(plugIn)[var::__Initialize].Get());
        }
        KRS_LINE(16);
        __InputTrace(KRS_TEXT("Plug-in initialization complete"));
        self[var::__plugInsInitializeState] = 2;
    }
    return undefined;
}

KRS_FUNCTION(__InputCollect)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_once)) statics[var::_once] = __InputCollect_initializePlugIns();
    KRS_LINE(4);
    __InputPlugInExecuteCallbacks(input::Int64(input::callback::COLLECT));
    KRS_LINE(6);
    __InputPlugInExecuteCallbacks(input::Int64(input::callback::UPDATE));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputCollect) { KRS_BIND(__InputCollect); }

} // namespace game
