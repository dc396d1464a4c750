// scGuide: the guide flag, an empty global function nothing calls.
#include "krs/krs.h"

namespace game {
using namespace krs;

KRS_FUNCTION(GUIDE) { return undefined; }

KRS_GLOBAL_SCRIPT(scGuide) { KRS_BIND(GUIDE); }

} // namespace game
