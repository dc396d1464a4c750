// __InputConfigVerbs: the game's verb configuration, run by the system build
// with the system state as self while __verbDefineAllowed is true. Stand-in:
// defines no verbs yet.
#include "libs/input/input.h"

namespace game {
using namespace krs;

KRS_FUNCTION(__InputConfigVerbs) { return undefined; }

KRS_GLOBAL_SCRIPT(__InputConfigVerbs) { KRS_BIND(__InputConfigVerbs); }

} // namespace game
