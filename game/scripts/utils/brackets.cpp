// brackets: a sprite as the text renderer's inline-sprite tag, "[name]".
#include "krs/krs.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(sprite_get_name)
} // namespace KRS_FILE

KRS_FUNCTION(brackets, sprite)
{
    KRS_LINE(3);
    return KRS_TEXT("[") + sprite_get_name(sprite) + KRS_TEXT("]");
}

KRS_GLOBAL_SCRIPT(brackets) { KRS_BIND(brackets); }

} // namespace game
