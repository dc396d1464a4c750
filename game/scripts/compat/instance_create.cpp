// instance_create: an instance at its object's depth, on no layer.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(instance_create_depth)
} // namespace KRS_FILE

KRS_FUNCTION(instance_create, x, y, obj)
{
    KRS_LINE(3);
    Value depth = object_get_depth(obj);
    KRS_LINE(4);
    return instance_create_depth(x, y, depth, obj);
}

KRS_GLOBAL_SCRIPT(instance_create) { KRS_BIND(instance_create); }

} // namespace game
