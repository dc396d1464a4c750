// The 3D and GPU builtin table: the gpu_* state builtins, the batch flushes,
// the matrix builtins and the lights, registered in their fixed order.
#pragma once

void Gpu_AddFunctions();
// The lights back to their start values (tests, relaunch).
void GpuLights_Reset();
