// Display pacing settings, the ignored platform switches and the debug overlay's input queries.
#pragma once

#include <cstdint>

void DisplaySettings_AddFunctions();
// The companion flag of the timing method (set with it by display_set_timing_method).
bool DisplaySettings_TimingFlag();
