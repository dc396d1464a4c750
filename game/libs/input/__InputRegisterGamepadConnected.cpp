// __InputRegisterGamepadConnected: registers the library's own GAMEPAD_CONNECTED callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterGamepadConnected_callback)

KRS_FUNCTION(__InputRegisterGamepadConnected_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterGamepadConnected)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(input::Int64(input::callback::GAMEPAD_CONNECTED), 0,
                                          MethodOf(__InputRegisterGamepadConnected_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterGamepadConnected) { KRS_BIND(__InputRegisterGamepadConnected); }

} // namespace game
