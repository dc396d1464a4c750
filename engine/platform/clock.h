// The engine's time base (microseconds since start) and its sleeps.
#pragma once

#include <cstdint>

// Where time comes from. The system source reads the monotonic clock and
// sleeps the thread; tests install their own to drive pacing without waiting.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Raw reading in microseconds; only differences matter.
    virtual int64_t NowMicros() = 0;
    // Blocks the calling thread for about the given (positive) microseconds.
    virtual void WaitMicros(int64_t micros) = 0;
};

// Installs a clock source (nullptr restores the system one) and re-bases
// the origin on it, so Timing_Time starts again from 0.
void Timing_SetClockSource(ClockSource* source);
ClockSource* Timing_GetClockSource();

// Takes the current reading as the origin.
void Timing_Init();
// Microseconds since the origin (the process start until Timing_Init runs).
int64_t Timing_Time();
// The raw reading taken as the origin.
int64_t Timing_StartCount();

// Longest sleep the engine takes at once.
inline constexpr int64_t kTimingMaxSleepMicros = 3000000;

// Sleeps t microseconds (capped at 3 s). A precise sleep waits for the
// whole milliseconds beyond the sleep margin and spins for the rest.
void Timing_SleepPrecise(int64_t micros, bool precise);
void Timing_Sleep(int64_t micros, bool precise);

// Milliseconds of a precise sleep left to the spin; 10 at start.
int32_t Timing_GetSleepMargin();
void Timing_SetSleepMargin(int32_t milliseconds);
