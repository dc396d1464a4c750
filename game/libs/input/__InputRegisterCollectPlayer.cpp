// __InputRegisterCollectPlayer: registers the library's own COLLECT_PLAYER callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterCollectPlayer_callback)

KRS_FUNCTION(__InputRegisterCollectPlayer_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterCollectPlayer)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(input::Int64(input::callback::COLLECT_PLAYER), 0,
                                          MethodOf(__InputRegisterCollectPlayer_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterCollectPlayer) { KRS_BIND(__InputRegisterCollectPlayer); }

} // namespace game
