// object_get_depth: an object's depth from the table __global_object_depths
// builds; 0 for every object the table does not list.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__objectID2Depth)
KRS_BUILTINS(array_length_1d)
} // namespace KRS_FILE

KRS_FUNCTION(object_get_depth, obj)
{
    KRS_LINE(3);
    Value result = 0;
    KRS_LINE(4);
    if (obj >= 0 && obj < array_length_1d(global[var::__objectID2Depth])) result = global[var::__objectID2Depth][obj];
    KRS_LINE(6);
    return result;
}

KRS_GLOBAL_SCRIPT(object_get_depth) { KRS_BIND(object_get_depth); }

} // namespace game
