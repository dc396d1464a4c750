// __InputCreateKbmBindingNameMap: the readable names of keyboard and mouse
// bindings, as a ds_map. Stand-in: the map is made empty.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(ds_map_create)
} // namespace KRS_FILE

KRS_FUNCTION(__InputCreateKbmBindingNameMap)
{
    KRS_LINE(3);
    return ds_map_create();
}

KRS_GLOBAL_SCRIPT(__InputCreateKbmBindingNameMap) { KRS_BIND(__InputCreateKbmBindingNameMap); }

} // namespace game
