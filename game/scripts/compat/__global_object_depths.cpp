// __global_object_depths: the depth table of the objects the older interface
// gave a depth. Every listed depth is 0; a name that names no asset is skipped.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__objectDepths, __objectNames, __objectID2Depth)
KRS_BUILTINS(array_length_1d, asset_get_index)
} // namespace KRS_FILE

KRS_FUNCTION(__global_object_depths)
{
    KRS_LINE(3);
    global[var::__objectDepths][0] = 0;
    global[var::__objectDepths][1] = 0;
    global[var::__objectDepths][2] = 0;
    global[var::__objectDepths][3] = 0;
    KRS_LINE(7);
    global[var::__objectNames][0] = KRS_TEXT("obj_ib_book");
    global[var::__objectNames][1] = KRS_TEXT("obj_ib_sheet");
    global[var::__objectNames][2] = KRS_TEXT("obj_example_main");
    global[var::__objectNames][3] = KRS_TEXT("obj_example_button");
    KRS_LINE(11);
    global[var::__objectID2Depth] = ArrayOf();
    KRS_LINE(12);
    Value len = array_length_1d(global[var::__objectDepths]);
    for (Value i = 0; i < len; i += 1) {
        KRS_LINE(14);
        Value objID = asset_get_index(global[var::__objectNames][i]);
        KRS_LINE(15);
        if (objID >= 0) global[var::__objectID2Depth][objID] = global[var::__objectDepths][i];
    }
    return undefined;
}

KRS_GLOBAL_SCRIPT(__global_object_depths) { KRS_BIND(__global_object_depths); }

} // namespace game
