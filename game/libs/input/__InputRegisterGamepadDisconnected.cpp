// __InputRegisterGamepadDisconnected: registers the library's own GAMEPAD_DISCONNECTED callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterGamepadDisconnected_callback)

KRS_FUNCTION(__InputRegisterGamepadDisconnected_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterGamepadDisconnected)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(
        input::Int64(input::callback::GAMEPAD_DISCONNECTED), 0,
        MethodOf(__InputRegisterGamepadDisconnected_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterGamepadDisconnected) { KRS_BIND(__InputRegisterGamepadDisconnected); }

} // namespace game
