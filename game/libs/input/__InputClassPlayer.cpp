// __InputClassPlayer(playerIndex): a player record. Stand-in: only the fields a
// new record starts with that need no other record class (no verb states,
// bindings or metadata yet).
#include <cmath>

#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__playerIndex, __device, __status, __blocked, __ghost, __lastInputTime, __lastConnectedGamepadType, __metadata,
         __thresholdMinArray, __thresholdMaxArray, __verbStateArray, __consumedArray, __anyInput,
         __lastHotswapBlockedTime, __hotswapBlocked)
KRS_BUILTINS(array_create)
} // namespace KRS_FILE

KRS_CONSTRUCTOR(__InputClassPlayer, playerIndex)
{
    KRS_LINE(3);
    self[var::__playerIndex] = playerIndex;
    self[var::__device] = input::INPUT_NO_DEVICE;
    self[var::__status] = 0;
    self[var::__blocked] = false;
    self[var::__ghost] = false;
    self[var::__lastInputTime] = -INFINITY;
    self[var::__lastConnectedGamepadType] = 2;
    self[var::__metadata] = undefined;
    self[var::__thresholdMinArray] = array_create(3, 0.5);
    self[var::__thresholdMaxArray] = array_create(3, 0.8);
    self[var::__verbStateArray] = ArrayOf();
    self[var::__consumedArray] = ArrayOf();
    self[var::__anyInput] = false;
    self[var::__lastHotswapBlockedTime] = -INFINITY;
    self[var::__hotswapBlocked] = false;
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputClassPlayer) { KRS_BIND_CONSTRUCTOR(__InputClassPlayer); }

} // namespace game
