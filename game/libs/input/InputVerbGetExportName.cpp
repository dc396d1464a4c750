// InputVerbGetExportName(verb): the name the verb's bindings are exported
// under, or undefined for a slot without a definition.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_verbDefinitionArray, __verbDefinitionArray, __exportName)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbGetExportName, verb)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_verbDefinitionArray))
        statics[var::_verbDefinitionArray] = Of(__InputSystem())[var::__verbDefinitionArray].Get();
    KRS_LINE(5);
    const Value definition = At(statics[var::_verbDefinitionArray].Get(), verb);
    if (definition.IsUndefined()) return undefined;
    return Of(definition)[var::__exportName];
}

KRS_GLOBAL_SCRIPT(InputVerbGetExportName) { KRS_BIND(InputVerbGetExportName); }

} // namespace game
