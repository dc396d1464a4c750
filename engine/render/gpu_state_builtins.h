// The 3D and GPU builtin table: the gpu_* state builtins, the batch flushes,
// the matrix builtins and the lights, registered in their fixed order.
#pragma once

#include <cstdint>

void Gpu_AddFunctions();

// The lights the draw-light builtins keep: 8 lights, the lighting switch and the ambient colour.
struct LightTable {
    int32_t type[8] = {}; // 0 directional, 1 point
    float enabled[8] = {};
    float direction[8][4] = {};
    float positionRange[8][4] = {};
    float colour[8][4] = {};
    bool lighting = false;
    uint32_t ambient = 0xFF000000u; // red in the low byte, alpha in the high
    bool operator==(const LightTable&) const = default;
};
const LightTable& GpuLights_Get();
// The lights back to their start values (tests, relaunch).
void GpuLights_Reset();
