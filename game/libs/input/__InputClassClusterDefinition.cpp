// __InputClassClusterDefinition: one cluster's definition, four verbs pulled
// into a vector with an optional bias towards the axes (and diagonals).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__clusterIndex, __verbUp, __verbRight, __verbDown, __verbLeft, __axisBiasFactor, __axisBiasDiagonals,
         __metadata)
KRS_BUILTINS(variable_clone)
} // namespace KRS_FILE

KRS_CONSTRUCTOR(__InputClassClusterDefinition, clusterIndex, verbUp, verbRight, verbDown, verbLeft, axisBiasFactor,
                axisBiasDiagonals, metadata)
{
    KRS_LINE(3);
    self[var::__clusterIndex] = clusterIndex;
    self[var::__verbUp] = verbUp;
    self[var::__verbRight] = verbRight;
    self[var::__verbDown] = verbDown;
    self[var::__verbLeft] = verbLeft;
    self[var::__axisBiasFactor] = axisBiasFactor;
    self[var::__axisBiasDiagonals] = axisBiasDiagonals;
    self[var::__metadata] = variable_clone(metadata);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputClassClusterDefinition) { KRS_BIND_CONSTRUCTOR(__InputClassClusterDefinition); }

} // namespace game
