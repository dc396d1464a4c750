// InputPlugInError(...): a plug-in's error in the library's voice; never returns.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(array_insert)
} // namespace KRS_FILE

KRS_FUNCTION(InputPlugInError)
{
    KRS_LINE(3);
    const Value pieces = input::ArgumentArray();
    array_insert(pieces, 0, KRS_TEXT("Plug-In Error\n"));
    KRS_LINE(6);
    input::CallWithArray(__InputError, pieces);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputPlugInError) { KRS_BIND(InputPlugInError); }

} // namespace game
