// The runner block on Linux: an anonymous memory file (memfd) whose descriptor
// stays open across exec, so a child started by game_change inherits it.
#include "platform/runner_block.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

SharedRunnerBlock g_Default;
SharedRunnerBlock* g_Block = &g_Default;
int g_Fd = -1;
bool g_FirstLaunch = true;
bool g_Presented = false;

SharedRunnerBlock* MapBlock(int fd)
{
    void* memory = mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<SharedRunnerBlock*>(memory);
}

// A descriptor number in hexadecimal naming an open file of at least the block's size.
int InheritedDescriptor(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 16);
    if (errno != 0 || end == text || *end != '\0' || value > 0x7FFFFFFF) return -1;
    struct stat info;
    const int fd = int(value);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < off_t(sizeof(SharedRunnerBlock))) return -1;
    return fd;
}

} // namespace

RunnerBlockSetup RunnerBlock_CreateOrMap(uint32_t* error)
{
    *error = 0;
    if (const char* inherited = std::getenv(kRunnerBlockVariable)) {
        const int fd = InheritedDescriptor(inherited);
        SharedRunnerBlock* block = fd >= 0 ? MapBlock(fd) : nullptr;
        if (!block) {
            *error = uint32_t(errno != 0 ? errno : EBADF);
            return RunnerBlockSetup::InheritFailed;
        }
        g_Block = block;
        g_Fd = fd;
        g_FirstLaunch = false;
        unsetenv(kRunnerBlockVariable);
        return RunnerBlockSetup::Inherited;
    }
    const int fd = memfd_create("KelvrinRunnerBlock", 0);
    if (fd < 0 || ftruncate(fd, off_t(sizeof(SharedRunnerBlock))) != 0) {
        *error = uint32_t(errno);
        if (fd >= 0) close(fd);
        return RunnerBlockSetup::CreateFailed;
    }
    SharedRunnerBlock* block = MapBlock(fd);
    if (!block) {
        *error = uint32_t(errno);
        close(fd);
        return RunnerBlockSetup::MapFailed;
    }
    new (block) SharedRunnerBlock();
    g_Block = block;
    g_Fd = fd;
    return RunnerBlockSetup::Created;
}

SharedRunnerBlock* RunnerBlock_Get() { return g_Block; }

bool RunnerBlock_Available() { return g_Fd >= 0; }

bool RunnerBlock_IsFirstLaunch() { return g_FirstLaunch; }

void RunnerBlock_ExportHandle()
{
    if (g_Fd < 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(g_Fd));
    setenv(kRunnerBlockVariable, text, 1);
}

void RunnerBlock_ClearHandle() { unsetenv(kRunnerBlockVariable); }

void RunnerBlock_NoteFramePresented()
{
    if (g_Presented || g_FirstLaunch) return;
    g_Presented = true;
    __atomic_fetch_add(&g_Block->handOverCounter, 1u, __ATOMIC_SEQ_CST);
}

uint32_t RunnerBlock_HandOverCount() { return __atomic_load_n(&g_Block->handOverCounter, __ATOMIC_SEQ_CST); }

void RunnerBlock_StorePlacement(const RunnerWindowPlacement& placement)
{
    RunnerWindowPlacement stored = placement;
    stored.length = sizeof stored;
    std::memcpy(g_Block->windowPlacement, &stored, sizeof stored);
}

bool RunnerBlock_Placement(RunnerWindowPlacement* placement)
{
    std::memcpy(placement, g_Block->windowPlacement, sizeof *placement);
    return placement->length == sizeof *placement;
}

void RunnerBlock_Release()
{
    if (g_Block != &g_Default) munmap(g_Block, sizeof(SharedRunnerBlock));
    if (g_Fd >= 0) close(g_Fd);
    g_Fd = -1;
    g_Default = SharedRunnerBlock();
    g_Block = &g_Default;
    g_FirstLaunch = true;
    g_Presented = false;
}
