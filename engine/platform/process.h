// Process-level controls: priorities, scheduler registration, timer resolution.
#pragma once

#include <cstdint>

enum class PriorityClass : uint8_t { High, AboveNormal };

// What the host asks of the operating system at start. Each call answers
// whether it took effect; on failure *error holds the system's error code.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    virtual bool SetPriorityClass(PriorityClass priority, uint32_t* error) = 0;
    virtual bool SetMainThreadHighest(uint32_t* error) = 0;
    // Asks that the process's timer resolution is always honoured.
    virtual bool DisableTimerThrottling() = 0;
    virtual bool RegisterGamesTask(uint32_t* error) = 0;
    virtual bool SetGamesTaskCritical(uint32_t* error) = 0;
};

// The system's controls unless a test installed others (null restores them).
ProcessControl& Process_GetControl();
void Process_SetControl(ProcessControl* control);

// Scheduler timer resolution in milliseconds.
struct TIMECAPS {
    int32_t wPeriodMin;
    int32_t wPeriodMax;
};
bool timeGetDevCaps(TIMECAPS* caps);
bool timeBeginPeriod(int32_t period);
void timeEndPeriod(int32_t period);

// Full path of the running executable (UTF-8); empty when it cannot be read.
const char* Process_ExecutablePath();
// Id of the calling thread.
uint64_t Process_CurrentThreadId();
