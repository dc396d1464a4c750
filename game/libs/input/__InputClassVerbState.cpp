// __InputClassVerbState(verbIndex): one player's state of one verb, rewritten
// every frame; a new state has never been pressed.
#include <cmath>

#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__verbIndex, __prevHeld, __held, __valueRaw, __valueClamp, __pressFrame)
} // namespace KRS_FILE

KRS_CONSTRUCTOR(__InputClassVerbState, verbIndex)
{
    KRS_LINE(2);
    self[var::__verbIndex] = verbIndex;
    self[var::__prevHeld] = false;
    self[var::__held] = false;
    self[var::__valueRaw] = 0;
    self[var::__valueClamp] = 0;
    self[var::__pressFrame] = -INFINITY;
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputClassVerbState) { KRS_BIND_CONSTRUCTOR(__InputClassVerbState); }

} // namespace game
