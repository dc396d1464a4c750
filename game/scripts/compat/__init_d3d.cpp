// __init_d3d: the state of the older 3D mode: off, with its camera, primitive
// buffer and a position/normal/colour/texture-coordinate vertex format.
#include "scripts/compat/compat.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__d3d, __d3dDepth, __d3dCamera, __d3dPrimKind, __d3dPrimTex, __d3dPrimBuffer, __d3dPrimVF,
         __d3dDeprecatedMessage)
KRS_BUILTINS(camera_create, vertex_create_buffer, vertex_format_begin, vertex_format_add_position_3d,
             vertex_format_add_normal, vertex_format_add_colour, vertex_format_add_texcoord, vertex_format_end)
} // namespace KRS_FILE

KRS_FUNCTION(__init_d3d)
{
    KRS_LINE(3);
    global[var::__d3d] = false;
    global[var::__d3dDepth] = 0;
    KRS_LINE(5);
    global[var::__d3dCamera] = camera_create();
    global[var::__d3dPrimKind] = -1;
    global[var::__d3dPrimTex] = -1;
    KRS_LINE(8);
    global[var::__d3dPrimBuffer] = vertex_create_buffer();
    KRS_LINE(9);
    vertex_format_begin();
    vertex_format_add_position_3d();
    vertex_format_add_normal();
    vertex_format_add_colour();
    vertex_format_add_texcoord();
    global[var::__d3dPrimVF] = vertex_format_end();
    KRS_LINE(15);
    global[var::__d3dDeprecatedMessage] = ArrayOf(false);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__init_d3d) { KRS_BIND(__init_d3d); }

} // namespace game
