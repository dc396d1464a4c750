// __InputCreateGamepadBindingNameLookup: the readable names of gamepad bindings.
// Stand-in: the lookup is made empty.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(ds_map_create)
} // namespace KRS_FILE

KRS_FUNCTION(__InputCreateGamepadBindingNameLookup)
{
    KRS_LINE(3);
    return ds_map_create();
}

KRS_GLOBAL_SCRIPT(__InputCreateGamepadBindingNameLookup) { KRS_BIND(__InputCreateGamepadBindingNameLookup); }

} // namespace game
