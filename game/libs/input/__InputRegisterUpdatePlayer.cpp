// __InputRegisterUpdatePlayer: registers the library's own UPDATE_PLAYER callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterUpdatePlayer_callback)

KRS_FUNCTION(__InputRegisterUpdatePlayer_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterUpdatePlayer)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(input::Int64(input::callback::UPDATE_PLAYER), 0,
                                          MethodOf(__InputRegisterUpdatePlayer_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterUpdatePlayer) { KRS_BIND(__InputRegisterUpdatePlayer); }

} // namespace game
