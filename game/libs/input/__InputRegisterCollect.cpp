// __InputRegisterCollect: registers the library's own COLLECT callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterCollect_callback)

KRS_FUNCTION(__InputRegisterCollect_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterCollect)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(input::Int64(input::callback::COLLECT), 0,
                                          MethodOf(__InputRegisterCollect_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterCollect) { KRS_BIND(__InputRegisterCollect); }

} // namespace game
