// InputDefineVerb(verb, exportName, kbmBinding, gamepadBinding, metadata = {}):
// stores the verb's definition by index and by export name, and lists the
// index once in definition order. A later definition of the same index
// replaces the earlier one.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __verbDefinitionArray, __verbExportNameDict, __verbDefIndexArray)
KRS_BUILTINS(array_set, variable_struct_set, array_get_index, array_push)
} // namespace KRS_FILE

KRS_FUNCTION(InputDefineVerb, verb, exportName, kbmBinding, gamepadBinding, metadata)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    if (metadata.IsUndefined()) metadata = NewStruct();
    KRS_LINE(6);
    KRS_WITH(statics[var::_system].Get())
    {
        const Value definition =
            New(__InputClassVerbDefinition, verb, exportName, kbmBinding, gamepadBinding, metadata);
        array_set(self[var::__verbDefinitionArray], verb, definition);
        variable_struct_set(self[var::__verbExportNameDict], exportName, definition);
        if (array_get_index(self[var::__verbDefIndexArray], verb) < Value(0))
            array_push(self[var::__verbDefIndexArray], verb);
    }
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputDefineVerb) { KRS_BIND(InputDefineVerb); }

} // namespace game
