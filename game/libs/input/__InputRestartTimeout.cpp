// __InputRestartTimeout: whether less than one second of library time has
// passed since the last restart (false before any restart).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __restartTime, __time)
} // namespace KRS_FILE

KRS_FUNCTION(__InputRestartTimeout)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    const Value system = statics[var::_system];
    KRS_LINE(5);
    return (Of(system)[var::__time].Get() - Of(system)[var::__restartTime].Get()) < Value(1000);
}

KRS_GLOBAL_SCRIPT(__InputRestartTimeout) { KRS_BIND(__InputRestartTimeout); }

} // namespace game
