// The game-speed clock and the frame statistics: the host's frame loop ticks and fills them;
// every area (and the audio and job threads, for the clock) reads them.
#pragma once

#include <atomic>
#include <cstdint>

// The game-speed clock. Audio and job threads read it, so every field is atomic.
struct FrameClock {
    std::atomic<int64_t> accumulated{0}; // sum of deltas while not paused (µs)
    std::atomic<int64_t> reference{0};   // clock time of the last tick
    std::atomic<uint8_t> paused{0};
    std::atomic<uint8_t> fixedRate{1}; // cleared by timing method 2
    std::atomic<double> speed{0};      // frames per second; 0 until the header sets it
    std::atomic<int64_t> lastDelta{0};
};
extern FrameClock g_FrameClock;

// The speed when positive with a fixed rate; else the measured rate; else 30.
double Timing_GetGameSpeed(FrameClock* clock);
// Stores the speed and restarts the clock; returns the old reference.
int64_t Timing_SetGameSpeed(FrameClock* clock, double speed);
void FrameClock_Tick(FrameClock* clock);
// Timing_SetGameSpeed without changing the speed.
int64_t FrameClock_Reset(FrameClock* clock);

// Frame statistics and pacing state.
struct FrameStats {
    int64_t frameStart = 0;  // clock time at the top of the previous frame
    int64_t workStart = 0;   // when the previous wait ended
    int64_t secondStart = 0; // start of the current one-second window
    int32_t framesThisSecond = 0;
    int32_t fps = 0;       // `fps`
    float fpsReal = 0;     // `fps_real`: the rate the last frame's work time allows
    int64_t deltaTime = 0; // `delta_time`, µs
    int64_t previousFrameTime = -1;
    int64_t frameNumber = 0;
    int32_t timingMethod = 1; // `display_set_timing_method`
    bool pacingEnabled = true;
    int32_t displayResetCountdown = 0;
    bool debuggerHold = false;
    // The wait the last frame computed and slept (µs), for the statistics overlay.
    int64_t lastWait = 0;
};
extern FrameStats g_FrameStats;

// Restarts the per-second counters at `now` (run start).
void FrameStats_Restart(int64_t now);
