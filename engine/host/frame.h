// The frame function: time measurement, pacing to the game speed, and one
// frame under the buffer lock; and the game-speed clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "script/frame_clock.h"

// Runs one frame; returns the game speed as an integer (callers ignore it).
int Run_DoFrame();

// Deletes deferred objects within the budget (µs); returns the unused budget.
int64_t GC_ReleasePendingWithin(int64_t budgetMicros);
