// InputDefineCluster(clusterIndex, verbUp, verbRight, verbDown, verbLeft,
// axisBiasFactor = 0, axisBiasDiagonals = false, metadata = {}): stores the
// cluster's definition by index.
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(_system, __clusterDefinitionArray)
KRS_BUILTINS(array_set)
} // namespace KRS_FILE

KRS_FUNCTION(InputDefineCluster, clusterIndex, verbUp, verbRight, verbDown, verbLeft, axisBiasFactor, axisBiasDiagonals,
             metadata)
{
    KRS_LINE(4);
    if (input::StaticUnset(var::_system)) statics[var::_system] = __InputSystem();
    if (axisBiasFactor.IsUndefined()) axisBiasFactor = 0;
    if (axisBiasDiagonals.IsUndefined()) axisBiasDiagonals = false;
    if (metadata.IsUndefined()) metadata = NewStruct();
    KRS_LINE(9);
    KRS_WITH(statics[var::_system].Get())
    {
        array_set(self[var::__clusterDefinitionArray], clusterIndex,
                  New(__InputClassClusterDefinition, clusterIndex, verbUp, verbRight, verbDown, verbLeft,
                      axisBiasFactor, axisBiasDiagonals, metadata));
    }
    return undefined;
}

KRS_GLOBAL_SCRIPT(InputDefineCluster) { KRS_BIND(InputDefineCluster); }

} // namespace game
