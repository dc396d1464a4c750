// The layer builtins. Today: forcing one draw depth for every room layer.
#pragma once

void Layer_AddFunctions();

// True while layer_force_draw_depth(true, depth) holds; *depth gets the forced depth.
bool Layer_ForcedDrawDepth(float* depth);
void Layer_ResetForcedDepth();
