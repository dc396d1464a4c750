// Frame pacing on the presentation side: the sleep to the frame deadline, the
// vertical-blank counting with its statistics, and the frame time measured from
// the swap chain's frame statistics. Times are microseconds of the engine clock.
// Invariants: the carried drift stays within one refresh period (sleep pacing)
// or one frame period (vblank pacing); vsync timing, once off, stays off until a
// graphics reset or a monitor change turns it back on.
#pragma once

#include <cstdint>

#include "platform/gpu.h"

// Where vertical blanks and frame statistics come from. Linux offers neither,
// so by default there is no source and vblank timing reverts to sleeping.
class DisplayVBlankSource {
public:
    virtual ~DisplayVBlankSource() = default;
    // The swap chain's output could be found (false: timing reverts to sleeping).
    virtual bool HasOutput() = 0;
    // Blocks until the next vertical blank.
    virtual GpuResult WaitForVBlank() = 0;
    // The last present count and its sync time in ticks of `frequency` per second.
    virtual bool FrameStatistics(uint32_t* presentCount, int64_t* syncTicks, int64_t* frequency) = 0;
};
void FramePacing_SetVBlankSource(DisplayVBlankSource* source);

// The frame loop's deferred work within a time budget; answers the time left.
using FramePacingDeferredWork = int64_t (*)(int64_t budgetMicros);
void FramePacing_SetDeferredWork(FramePacingDeferredWork work);

// True when the frame was not early (no extra sleep was needed).
bool FramePacing_SleepWait();
bool FramePacing_VBlankWait();
bool GR_WaitForVBlanks(int32_t count);
// One vertical-blank wait on the output; false when there is no output to wait on.
bool FramePacing_WaitOneVBlank();
// With timing method 3 and vsync timing on: the time per present from the frame
// statistics, else -1.
int64_t GR_GetMeasuredFrameTime();

bool FramePacing_VsyncTiming();
// On again after a graphics reset or a monitor change (the vblank ring is emptied).
void FramePacing_RestoreVsyncTiming();
int32_t FramePacing_LateWaits();
int64_t FramePacing_Drift();
// Back to the state at start (the display shuts down; tests).
void FramePacing_Reset();
