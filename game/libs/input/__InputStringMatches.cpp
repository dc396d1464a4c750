// __InputStringMatches(text, candidates...): whether the text equals any of the
// candidates (each through `string`); exact and case-sensitive.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(string)
} // namespace KRS_FILE

KRS_FUNCTION(__InputStringMatches, text)
{
    KRS_LINE(3);
    for (int32_t i = 1; i < ArgumentCount(); ++i)
        if (string(Argument(i)) == text) return true;
    return false;
}

KRS_GLOBAL_SCRIPT(__InputStringMatches) { KRS_BIND(__InputStringMatches); }

} // namespace game
