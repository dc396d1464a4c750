// Gains that fade linearly over milliseconds on the library's monotonic clock. Fading ramps sit
// once each on one running list (newest first) that the library tick advances; the list owns
// nothing, so an owner takes its ramp off (GainRamp_Forget) before it goes. Main thread only.
#pragma once

#include <cstdint>

#include "audio/dval_platform.h"

class GainRamp {
public:
    explicit GainRamp(float initial = 1.0f) : m_current(initial), m_start(initial), m_target(initial) {}

    // Fades from the current value to target over the time; time <= 0 sets it at once.
    void Set(float target, int64_t milliseconds);
    // Moves the value to now; false (value exactly the target) once the end time has come.
    bool Advance() { return AdvanceTo(DVAL_NowNanos()); }
    // The same at a given reading of the clock (the tick reads it once for all ramps).
    bool AdvanceTo(int64_t now);
    float Get() const { return m_current; }
    float Target() const { return m_target; }

private:
    float m_current;
    float m_start;
    float m_target;
    float m_change = 0.0f;
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    float m_inverseDuration = 0.0f;
};

// Takes every entry of the ramp off the running list.
void GainRamp_Forget(GainRamp* ramp);
// Advances every running ramp and drops the ones that have finished.
void GainRamp_AdvanceAll();
// How many entries the running list holds for the ramp (0 or 1).
int32_t GainRamp_RunningCount(const GainRamp* ramp);
int32_t GainRamp_RunningTotal();
