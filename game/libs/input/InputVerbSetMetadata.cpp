// InputVerbSetMetadata(verb, metadata, playerIndex = 0, clone = false): stores
// the metadata (or a deep copy) as the player's metadata of the verb.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, __verbMetadataArray)
KRS_BUILTINS(variable_clone, array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbSetMetadata, verb, metadata, playerIndex, clone)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    if (clone.IsUndefined()) clone = false;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(8);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    array_set(Of(player)[var::__verbMetadataArray].Get(), verb, clone ? variable_clone(metadata) : metadata);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputVerbSetMetadata) { KRS_BIND(InputVerbSetMetadata); }

} // namespace game
