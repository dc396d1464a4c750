// Process-level controls: priorities, scheduler registration, timer resolution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Splits a parameter text into arguments: blanks separate them, double quotes
// group blanks into one, a backslash before a quote keeps the quote. No other
// character is special; nothing is ever handed to a shell.
std::vector<std::string> Process_SplitParameters(const char* text);
// Starts the program with the argument vector (arguments[0] first) in the
// folder (null: the current one). The child's id, or -1 with *error set.
int64_t Process_Spawn(const char* program, const std::vector<std::string>& arguments, const char* folder,
                      uint32_t* error);
// Whether the child has ended (it is then reaped); its exit code when it has.
bool Process_HasExited(int64_t pid, int* exitCode);
