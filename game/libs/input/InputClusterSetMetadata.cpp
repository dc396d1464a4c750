// InputClusterSetMetadata(clusterIndex, metadata, playerIndex = 0, clone = false): stores
// the metadata (or a deep copy) as the player's metadata of the cluster.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_playerArray, __clusterMetadataArray)
KRS_BUILTINS(variable_clone, array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputClusterSetMetadata, clusterIndex, metadata, playerIndex, clone)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_playerArray)) statics[var::_playerArray] = __InputSystemPlayerArray();
    if (playerIndex.IsUndefined()) playerIndex = 0;
    if (clone.IsUndefined()) clone = false;
    input::CheckPlayerIndex(playerIndex);
    KRS_LINE(8);
    const Value player = At(statics[var::_playerArray].Get(), playerIndex);
    array_set(Of(player)[var::__clusterMetadataArray].Get(), clusterIndex, clone ? variable_clone(metadata) : metadata);
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputClusterSetMetadata) { KRS_BIND(InputClusterSetMetadata); }

} // namespace game
