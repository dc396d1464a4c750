// InputPlugInGamepadBlock(device): blocks a connected gamepad by running the
// GAMEPAD_DISCONNECTED callbacks with (device, false); other devices are refused.
#include "libs/input/input.h"

namespace game {
using namespace krs;

KRS_FUNCTION(InputPlugInGamepadBlock, device)
{
    KRS_LINE(3);
    if (device < Value(0))
        __InputError(KRS_TEXT("Cannot block device "), device, KRS_TEXT(" (can only block gamepads)"));
    KRS_LINE(6);
    if (InputDeviceIsConnected(device))
        __InputPlugInExecuteCallbacks(input::Int64(input::callback::GAMEPAD_DISCONNECTED), device, false);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInGamepadBlock) { KRS_BIND(InputPlugInGamepadBlock); }

} // namespace game
