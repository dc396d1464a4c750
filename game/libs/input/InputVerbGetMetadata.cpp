// InputVerbGetMetadata(verb, playerIndex = 0, clone = false): the player's
// metadata of the verb, itself or a deep copy.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, __verbMetadataArray)
KRS_BUILTINS(variable_clone)
} // namespace KRS_FILE

KRS_FUNCTION(InputVerbGetMetadata, verb, playerIndex, clone)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    if (clone.IsUndefined()) clone = false;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(8);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    const Value metadata = At(Of(player)[var::__verbMetadataArray].Get(), verb);
    return clone ? variable_clone(metadata) : metadata;
}

KRS_GLOBAL_SCRIPT(InputVerbGetMetadata) { KRS_BIND(InputVerbGetMetadata); }

} // namespace game
