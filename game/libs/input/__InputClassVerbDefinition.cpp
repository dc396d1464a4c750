// __InputClassVerbDefinition(verbIndex, exportName, kbmBinding, gamepadBinding,
// metadata): one verb's definition. A keyboard binding given as a string is
// stored as the code of its first character; a single binding becomes a
// one-element array; the metadata is the record's own deep copy.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__verbIndex, __exportName, __kbmBinding, __gamepadBinding, __metadata)
KRS_BUILTINS(array_set, is_array, is_string, array_length, ord, variable_clone)
} // namespace KRS_FILE

KRS_CONSTRUCTOR(__InputClassVerbDefinition, verbIndex, exportName, kbmBinding, gamepadBinding, metadata)
{
    KRS_LINE(2);
    if (is_array(kbmBinding)) {
        const int32_t n = array_length(kbmBinding).Int();
        for (int32_t i = 0; i < n; ++i)
            if (is_string(At(kbmBinding, i))) array_set(kbmBinding, i, ord(At(kbmBinding, i)));
    } else if (is_string(kbmBinding)) {
        kbmBinding = ord(kbmBinding);
    }
    KRS_LINE(12);
    self[var::__verbIndex] = verbIndex;
    self[var::__exportName] = exportName;
    self[var::__kbmBinding] = is_array(kbmBinding) ? kbmBinding : ArrayOf(kbmBinding);
    self[var::__gamepadBinding] = is_array(gamepadBinding) ? gamepadBinding : ArrayOf(gamepadBinding);
    self[var::__metadata] = variable_clone(metadata);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputClassVerbDefinition) { KRS_BIND_CONSTRUCTOR(__InputClassVerbDefinition); }

} // namespace game
