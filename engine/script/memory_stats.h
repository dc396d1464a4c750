// Memory figures for the memory report and the debug overlay.
#pragma once

#include <cstdint>

// Total used (bytes of the C heap in use less the free bytes of the pools and
// value slots), free (those free bytes) and peak (also raised to total used).
void Debug_GetMemoryStats(int64_t* totalUsed, int64_t* freeBytes, int64_t* peak);
