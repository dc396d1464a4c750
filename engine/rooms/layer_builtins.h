// The layer builtin table: whole layers, elements of any kind, the target
// room and the forced draw depth, then each element kind's builtins.
#pragma once

#include <cstdint>

void Layer_AddFunctions();
// The number of builtins the layer table registers.
int32_t Layer_TableSize();
// The forced draw depth the layer draw uses while the flag is set.
bool Layer_IsDrawDepthForced();
float Layer_ForcedDrawDepth();
