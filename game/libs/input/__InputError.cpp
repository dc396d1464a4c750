// __InputError: the library's one way of reporting misuse. Joins its arguments
// (each through `string`, no separator) inside the library's banner and raises
// it as a script error; it never returns to its caller.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(string, show_error)
} // namespace KRS_FILE

KRS_FUNCTION(__InputError)
{
    KRS_LINE(3);
    Value joined = KRS_TEXT("");
    for (int32_t i = 0; i < ArgumentCount(); ++i) joined = joined + string(Argument(i));
    KRS_LINE(6);
    show_error(KRS_TEXT(" \nInput 10.4.1:\n") + joined + KRS_TEXT("\n "), false);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputError) { KRS_BIND(__InputError); }

} // namespace game
