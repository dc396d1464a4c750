// __InputRegisterFindBindingCollisions: registers the library's own FIND_BINDING_COLLISIONS callback at priority 0,
// bound to the system state (run with it as self). Stand-in: the callback does
// nothing yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputRegisterFindBindingCollisions_callback)

KRS_FUNCTION(__InputRegisterFindBindingCollisions_callback) { return undefined; }

KRS_FUNCTION(__InputRegisterFindBindingCollisions)
{
    KRS_LINE(3);
    __InputPlugInRegisterCallbackInternal(
        input::Int64(input::callback::FIND_BINDING_COLLISIONS), 0,
        MethodOf(__InputRegisterFindBindingCollisions_callback, AsObject(krs_frame.self)));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRegisterFindBindingCollisions) { KRS_BIND(__InputRegisterFindBindingCollisions); }

} // namespace game
