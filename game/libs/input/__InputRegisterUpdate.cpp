// __InputRegisterUpdate: registers the library's own UPDATE callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterUpdate_callback)

KRS_FUNCTION(__InputRegisterUpdate_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterUpdate)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(input::Int64(input::callback::UPDATE), 0,
                                          MethodOf(__InputRegisterUpdate_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterUpdate) { KRS_BIND(__InputRegisterUpdate); }

} // namespace game
