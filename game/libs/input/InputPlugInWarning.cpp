// InputPlugInWarning(...): a plug-in's warning, one line of the library's log.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(array_insert)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInWarning)
{
    KRS_LINE(3);
    const Value pieces = input::ArgumentArray();
    array_insert(pieces, 0, KRS_TEXT("Plug-In Warning: "));
    KRS_LINE(6);
    input::CallWithArray(__InputTrace, pieces);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInWarning) { KRS_BIND(InputPlugInWarning); }

} // namespace game
