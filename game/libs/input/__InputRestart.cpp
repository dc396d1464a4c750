// __InputRestart: run by the controller's Game End. Records the library time of
// the restart, consumes every verb of every player and runs the RESTART callbacks;
// everything else of the library carries on as it is.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __restartTime, __time)
} // namespace KRS_FILE

KRS_FUNCTION(__InputRestart)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    const Value system = statics[var::_system];
    KRS_LINE(5);
    Of(system)[var::__restartTime] = Of(system)[var::__time].Get();
    KRS_LINE(7);
    for (int player = 0; player < input::INPUT_MAX_PLAYERS; ++player) InputVerbConsumeAll(player);
    KRS_LINE(9);
    __InputPlugInExecuteCallbacks(input::Int64(input::callback::RESTART));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputRestart) { KRS_BIND(__InputRestart); }

} // namespace game
