// __InputTrace: one line of the library's log, "Input: " and the joined arguments.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(string, show_debug_message)
} // namespace KRS_FILE

KRS_FUNCTION(__InputTrace)
{
    KRS_LINE(3);
    Value joined = KRS_TEXT("");
    for (int32_t i = 0; i < ArgumentCount(); ++i) joined = joined + string(Argument(i));
    KRS_LINE(6);
    show_debug_message(KRS_TEXT("Input: ") + joined);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputTrace) { KRS_BIND(__InputTrace); }

} // namespace game
