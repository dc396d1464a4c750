// Process controls on Linux.
//
// Priorities map to nice values (raising them needs CAP_SYS_NICE, so they are
// usually refused and logged). Linux does not throttle timer resolution, so
// that request always holds. There is no multimedia class scheduler: the
// registration answers ENOSYS. Timer periods are accepted as they are; the
// kernel's timers are already fine-grained.
#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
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

std::vector<std::string> Process_SplitParameters(const char* text)
{
    std::vector<std::string> out;
    if (!text) return out;
    std::string current;
    bool inQuotes = false, started = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' && p[1] == '"') {
            current += '"';
            started = true;
            ++p;
        } else if (*p == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if ((*p == ' ' || *p == '\t') && !inQuotes) {
            if (started) out.push_back(current);
            current.clear();
            started = false;
        } else {
            current += *p;
            started = true;
        }
    }
    if (started) out.push_back(current);
    return out;
}

int64_t Process_Spawn(const char* program, const std::vector<std::string>& arguments, const char* folder,
                      uint32_t* error)
{
    *error = 0;
    if (!program || !*program) {
        *error = ENOENT;
        return -1;
    }
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.empty()) argv.push_back(const_cast<char*>(program));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = uint32_t(errno);
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        int failure = 0;
        if (folder && *folder && chdir(folder) != 0) failure = errno;
        if (failure == 0) {
            execv(program, argv.data());
            failure = errno;
        }
        // The exec failed: tell the parent why.
        ssize_t ignored = write(report[1], &failure, sizeof failure);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    if (pid < 0) {
        *error = uint32_t(errno);
        close(report[0]);
        return -1;
    }
    int failure = 0;
    const ssize_t got = read(report[0], &failure, sizeof failure);
    close(report[0]);
    if (got == sizeof failure) {
        waitpid(pid, nullptr, 0);
        *error = uint32_t(failure);
        return -1;
    }
    return pid;
}

bool Process_HasExited(int64_t pid, int* exitCode)
{
    int status = 0;
    const pid_t done = waitpid(pid_t(pid), &status, WNOHANG);
    if (done == 0) return false;
    if (exitCode) *exitCode = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}
