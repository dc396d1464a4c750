// InputVerbResetMetadata(verb, playerIndex = 0): gives the player a fresh deep
// copy of the verb definition's metadata.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, _verbDefinitionArray, __verbDefinitionArray, __verbMetadataArray, __metadata)
KRS_BUILTINS(variable_clone, array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbResetMetadata, verb, playerIndex)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_verbDefinitionArray))
        statics[var::_verbDefinitionArray] = Of(__InputSystem())[var::__verbDefinitionArray].Get();
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(9);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    const Value definition = At(statics[var::_verbDefinitionArray].Get(), verb);
    array_set(Of(player)[var::__verbMetadataArray].Get(), verb, variable_clone(Of(definition)[var::__metadata].Get()));
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputVerbResetMetadata) { KRS_BIND(InputVerbResetMetadata); }

} // namespace game
