// Process controls on Linux.
//
// Priorities map to nice values (raising them needs CAP_SYS_NICE, so they are
// usually refused and logged). Linux does not throttle timer resolution, so
// that request always holds. There is no multimedia class scheduler: the
// registration answers ENOSYS. Timer periods are accepted as they are; the
// kernel's timers are already fine-grained.
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool SetNice(id_t who, int nice, uint32_t* error)
{
    if (setpriority(PRIO_PROCESS, who, nice) == 0) return true;
    *error = static_cast<uint32_t>(errno);
    return false;
}

class LinuxProcessControl final : public ProcessControl {
public:
    bool SetPriorityClass(PriorityClass priority, uint32_t* error) override
    {
        return SetNice(0, priority == PriorityClass::High ? -10 : -5, error);
    }
    bool SetMainThreadHighest(uint32_t* error) override
    {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, 0);
        if (current == -1 && errno != 0) {
            *error = static_cast<uint32_t>(errno);
            return false;
        }
        return SetNice(static_cast<id_t>(syscall(SYS_gettid)), current - 2, error);
    }
    bool DisableTimerThrottling() override { return true; }
    bool RegisterGamesTask(uint32_t* error) override
    {
        *error = ENOSYS;
        return false;
    }
    bool SetGamesTaskCritical(uint32_t* error) override
    {
        *error = ENOSYS;
        return false;
    }
};

LinuxProcessControl s_linuxControl;
ProcessControl* s_control = &s_linuxControl;

} // namespace

ProcessControl& Process_GetControl() { return *s_control; }

void Process_SetControl(ProcessControl* control) { s_control = control ? control : &s_linuxControl; }

bool timeGetDevCaps(TIMECAPS* caps)
{
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return true;
}

bool timeBeginPeriod(int32_t period) { return period > 0; }

void timeEndPeriod(int32_t) {}

const char* Process_ExecutablePath()
{
    static const std::string path = [] {
        char buffer[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }();
    return path.c_str();
}

uint64_t Process_CurrentThreadId()
{
    thread_local const uint64_t id = static_cast<uint64_t>(syscall(SYS_gettid));
    return id;
}
