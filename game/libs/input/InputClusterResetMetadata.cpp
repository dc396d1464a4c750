// InputClusterResetMetadata(clusterIndex, playerIndex = 0): gives the player a fresh deep
// copy of the cluster definition's metadata.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, _clusterDefinitionArray, __clusterDefinitionArray, __clusterMetadataArray, __metadata)
KRS_BUILTINS(variable_clone, array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputClusterResetMetadata, clusterIndex, playerIndex)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_clusterDefinitionArray))
        statics[var::_clusterDefinitionArray] = Of(__InputSystem())[var::__clusterDefinitionArray].Get();
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(9);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    const Value definition = At(statics[var::_clusterDefinitionArray].Get(), clusterIndex);
    array_set(Of(player)[var::__clusterMetadataArray].Get(), clusterIndex,
              variable_clone(Of(definition)[var::__metadata].Get()));
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputClusterResetMetadata) { KRS_BIND(InputClusterResetMetadata); }

} // namespace game
