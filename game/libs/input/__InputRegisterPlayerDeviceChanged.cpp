// __InputRegisterPlayerDeviceChanged: registers the library's own PLAYER_DEVICE_CHANGED callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterPlayerDeviceChanged_callback)

KRS_FUNCTION(__InputRegisterPlayerDeviceChanged_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterPlayerDeviceChanged)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(
        input::Int64(input::callback::PLAYER_DEVICE_CHANGED), 0,
        MethodOf(__InputRegisterPlayerDeviceChanged_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterPlayerDeviceChanged) { KRS_BIND(__InputRegisterPlayerDeviceChanged); }

} // namespace game
