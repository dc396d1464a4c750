// The engine side of the audio library's operation tables. Every one of them is called from any
// library thread; the memory manager and the consoles take their own locks. Log text arrives
// finished and is never used as a format again.
#include "audio/audio_platform_ops.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <new>
#include <system_error>

#include "platform/console.h"
#include "platform/threads.h"
#include "script/errors.h"
#include "script/memory.h"

namespace {

void* EngineAlloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void* EngineAllocAligned(size_t alignment, size_t size)
{
    return MemoryManager::AllocAligned(size, alignment, __FILE__, __LINE__);
}
void EngineFree(void* block) { MemoryManager::Free(block, false); }

// Paths are UTF-8 and so are this platform's file names: the bytes open as they stand.
int32_t EngineOpen(const char* path, void* request, DVAL_FileOpened onOpened, DVAL_FileFailed onFailed)
{
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return onFailed(request);
    return onOpened(file, request);
}
int32_t EngineClose(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
size_t EngineRead(void* buffer, size_t elementSize, size_t count, void* file)
{
    return std::fread(buffer, elementSize, count, static_cast<std::FILE*>(file));
}
int32_t EngineSeek(void* file, int32_t offset, int32_t origin)
{
    static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return std::fseek(static_cast<std::FILE*>(file), offset, kOrigins[origin]);
}
int32_t EngineTell(void* file) { return int32_t(std::ftell(static_cast<std::FILE*>(file))); }

// Errors and warnings become the runtime's warnings; the rest goes to the debug console.
void EngineLog(int32_t level, const char* text)
{
    if (level == 2 || level == 3)
        Code_Warning("%s", text);
    else
        g_MainConsole->Output("%s", text);
}

void* EngineMutexCreate() { return new (std::nothrow) Mutex(""); }
void EngineMutexDestroy(void* handle) { delete static_cast<Mutex*>(handle); }
void EngineMutexLock(void* handle) { static_cast<Mutex*>(handle)->Lock(); }
void EngineMutexUnlock(void* handle) { static_cast<Mutex*>(handle)->Unlock(); }

// An engine thread with a stop request guarded by its termination lock.
struct EngineThread {
    Thread thread;
    Mutex termMutex{"TermMutex"};
    bool stop = false;
};

struct EngineThreadStart {
    DVAL_ThreadEntry entry;
    void* argument;
    EngineThread* thread;
};

// The library thread running on this thread, so Join can refuse to wait for itself.
thread_local EngineThread* t_runningThread = nullptr;

void EngineThreadRun(void* arg)
{
    auto* start = static_cast<EngineThreadStart*>(arg);
    EngineThreadStart copy = *start;
    delete start;
    t_runningThread = copy.thread;
    copy.entry(copy.argument);
}

void EngineThreadCreate(void** handle, DVAL_ThreadEntry entry, void* argument)
{
    auto* t = new EngineThread;
    auto* start = new EngineThreadStart{entry, argument, t};
    *handle = t;
    if (!t->thread.Start("", EngineThreadRun, start)) delete start;
}

void EngineThreadJoin(void* handle)
{
    auto* t = static_cast<EngineThread*>(handle);
    if (t == nullptr) return;
    {
        MutexLock lock(t->termMutex);
        t->stop = true;
    }
    if (t_runningThread == t) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    t->thread.Join();
    delete t;
}

void EngineThreadSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool EngineThreadShouldStop(void* handle)
{
    auto* t = static_cast<EngineThread*>(handle);
    MutexLock lock(t->termMutex);
    return t->stop;
}

const DVAL_AllocatorOps kEngineAllocator{EngineAlloc, EngineAllocAligned, EngineFree};
const DVAL_Logger kEngineLogger{EngineLog};
const DVAL_MutexOps kEngineMutexOps{EngineMutexCreate, EngineMutexDestroy, EngineMutexLock, EngineMutexUnlock};
const DVAL_ThreadOps kEngineThreadOps{EngineThreadCreate, EngineThreadJoin, EngineThreadSleep, EngineThreadShouldStop};

} // namespace

DVAL_FileOps* Audio_FileOpsInit(DVAL_FileOps* table)
{
    *table = DVAL_FileOps{EngineOpen, EngineClose, EngineRead, EngineSeek, EngineTell};
    return table;
}

const DVAL_AllocatorOps& Audio_EngineAllocator() { return kEngineAllocator; }
const DVAL_Logger& Audio_EngineLogger() { return kEngineLogger; }
const DVAL_MutexOps& Audio_EngineMutexOps() { return kEngineMutexOps; }
const DVAL_ThreadOps& Audio_EngineThreadOps() { return kEngineThreadOps; }
