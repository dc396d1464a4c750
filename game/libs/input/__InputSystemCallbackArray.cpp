// __InputSystemCallbackArray: the plug-in callback lists, one array per callback
// kind, made once; the system state's __plugInCallbackArray is this same array.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputSystemCallbackArray_newList)
namespace KRS_FILE {
KRS_VARS(_array)
KRS_BUILTINS(array_create_ext)
} // namespace KRS_FILE

KRS_FUNCTION(__InputSystemCallbackArray_newList) { return ArrayOf(); }

KRS_FUNCTION(__InputSystemCallbackArray)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_array))
        statics[var::_array] =
            array_create_ext(input::callback::kCount, MethodOf(__InputSystemCallbackArray_newList, nullptr));
    return statics[var::_array];
}

KRS_GLOBAL_SCRIPT(__InputSystemCallbackArray) { KRS_BIND(__InputSystemCallbackArray); }

} // namespace game
