// InputDeviceIsGamepad(device): whether the device value names a gamepad slot.
#include "libs/input/input.h"

namespace game {
using namespace krs;

KRS_FUNCTION(InputDeviceIsGamepad, device)
{
    KRS_LINE(2);
    return device >= Value(0);
}

KRS_GLOBAL_SCRIPT(InputDeviceIsGamepad) { KRS_BIND(InputDeviceIsGamepad); }

} // namespace game
