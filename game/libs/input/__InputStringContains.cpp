// __InputStringContains(text, candidates...): whether the text contains any of
// the candidates (each through `string`); exact and case-sensitive.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(string, string_pos)
} // namespace KRS_FILE

KRS_FUNCTION(__InputStringContains, text)
{
    KRS_LINE(3);
    for (int32_t i = 1; i < ArgumentCount(); ++i)
        if (string_pos(string(Argument(i)), text) > Value(0)) return true;
    return false;
}

KRS_GLOBAL_SCRIPT(__InputStringContains) { KRS_BIND(__InputStringContains); }

} // namespace game
