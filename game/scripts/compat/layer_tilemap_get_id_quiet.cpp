// layer_tilemap_get_id_quiet: a layer's tilemap, or -1 without a warning when
// the layer is missing (the existence test comes first).
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(layer_exists, layer_tilemap_get_id)
} // namespace KRS_FILE

KRS_FUNCTION(layer_tilemap_get_id_quiet, layer)
{
    KRS_LINE(3);
    if (layer_exists(layer)) return layer_tilemap_get_id(layer);
    KRS_LINE(4);
    return -1;
}

KRS_GLOBAL_SCRIPT(layer_tilemap_get_id_quiet) { KRS_BIND(layer_tilemap_get_id_quiet); }

} // namespace game
