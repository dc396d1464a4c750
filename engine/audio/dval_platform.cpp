// The five operation tables of the audio library, their defaults and the wrappers over them.
// The defaults are plain C and standard-library calls, so the library works before (and
// without) any registration.
#include "audio/dval_platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// ---- Defaults ----------------------------------------------------------------------------------

void* DefaultAlloc(size_t size) { return std::calloc(1, size); }
void* DefaultAllocAligned(size_t, size_t size) { return std::calloc(1, size); }
void DefaultFree(void* block) { std::free(block); }

int32_t DefaultOpen(const char* path, void* request, DVAL_FileOpened onOpened, DVAL_FileFailed onFailed)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return onFailed(request);
    return onOpened(file, request);
}
int32_t DefaultClose(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
size_t DefaultRead(void* buffer, size_t elementSize, size_t count, void* file)
{
    return std::fread(buffer, elementSize, count, static_cast<std::FILE*>(file));
}
int32_t DefaultSeek(void* file, int32_t offset, int32_t origin)
{
    static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return std::fseek(static_cast<std::FILE*>(file), offset, kOrigins[origin]);
}
int32_t DefaultTell(void* file) { return int32_t(std::ftell(static_cast<std::FILE*>(file))); }

void DefaultLog(int32_t, const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void* DefaultMutexCreate() { return new std::recursive_mutex; }
void DefaultMutexDestroy(void* handle) { delete static_cast<std::recursive_mutex*>(handle); }
void DefaultMutexLock(void* handle) { static_cast<std::recursive_mutex*>(handle)->lock(); }
void DefaultMutexUnlock(void* handle) { static_cast<std::recursive_mutex*>(handle)->unlock(); }

struct DefaultThreadHandle {
    std::thread thread;
    std::thread::id id;
    std::atomic<uint8_t> stop{0};
};

void DefaultThreadCreate(void** handle, DVAL_ThreadEntry entry, void* argument)
{
    auto* h = new DefaultThreadHandle;
    h->thread = std::thread([entry, argument] { entry(argument); });
    h->id = h->thread.get_id();
    *handle = h;
}

void DefaultThreadJoin(void* handle)
{
    auto* h = static_cast<DefaultThreadHandle*>(handle);
    if (h == nullptr) return;
    h->stop.store(1, std::memory_order_release);
    if (std::this_thread::get_id() == h->id)
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    if (h->thread.joinable()) h->thread.join();
    delete h;
}

void DefaultThreadSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool DefaultThreadShouldStop(void* handle)
{
    return static_cast<DefaultThreadHandle*>(handle)->stop.load(std::memory_order_acquire) != 0;
}

constexpr DVAL_AllocatorOps kDefaultAllocator{DefaultAlloc, DefaultAllocAligned, DefaultFree};
constexpr DVAL_FileOps kDefaultFileOps{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
constexpr DVAL_MutexOps kDefaultMutexOps{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock, DefaultMutexUnlock};
constexpr DVAL_ThreadOps kDefaultThreadOps{DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep,
                                           DefaultThreadShouldStop};

DVAL_AllocatorOps g_allocator = kDefaultAllocator;
DVAL_FileOps g_fileOps = kDefaultFileOps;
DVAL_LogFunc g_log = DefaultLog;
DVAL_MutexOps g_mutexOps = kDefaultMutexOps;
DVAL_ThreadOps g_threadOps = kDefaultThreadOps;

char g_lastErrorText[1024] = "";

int32_t RefuseRegistration(const char* text)
{
    DVAL_SetLastError("%s", text);
    return DVAL_MISSING_POINTER;
}

// ---- The clock ---------------------------------------------------------------------------------

int64_t SteadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<int64_t (*)()> g_clock{SteadyNanos};

} // namespace

int32_t DVAL_SetAllocator(const DVAL_AllocatorOps* ops)
{
    if (ops == nullptr) {
        g_allocator = kDefaultAllocator;
        return DVAL_OK;
    }
    if (!ops->Alloc || !ops->AllocAligned || !ops->Free)
        return RefuseRegistration("Required allocator function was not supplied\n");
    g_allocator = *ops;
    return DVAL_OK;
}

int32_t DVAL_SetFileOps(const DVAL_FileOps* ops)
{
    if (ops == nullptr) {
        g_fileOps = kDefaultFileOps;
        return DVAL_OK;
    }
    if (!ops->Open || !ops->Close || !ops->Read || !ops->Seek || !ops->Tell)
        return RefuseRegistration("Required filesystem function was not supplied\n");
    g_fileOps = *ops;
    return DVAL_OK;
}

int32_t DVAL_SetLogger(const DVAL_Logger* logger)
{
    if (logger == nullptr) {
        g_log = DefaultLog;
        return DVAL_OK;
    }
    if (!logger->Log) return RefuseRegistration("Required logging function was not supplied\n");
    g_log = logger->Log;
    return DVAL_OK;
}

int32_t DVAL_SetMutexOps(const DVAL_MutexOps* ops)
{
    if (ops == nullptr) {
        g_mutexOps = kDefaultMutexOps;
        return DVAL_OK;
    }
    if (!ops->Create || !ops->Destroy || !ops->Lock || !ops->Unlock)
        return RefuseRegistration("Required mutex function was not supplied\n");
    g_mutexOps = *ops;
    return DVAL_OK;
}

int32_t DVAL_SetThreadOps(const DVAL_ThreadOps* ops)
{
    if (ops == nullptr) {
        g_threadOps = kDefaultThreadOps;
        return DVAL_OK;
    }
    if (!ops->Create || !ops->Join || !ops->Sleep || !ops->ShouldStop)
        return RefuseRegistration("Required thread function was not supplied\n");
    g_threadOps = *ops;
    return DVAL_OK;
}

DVAL_AllocatorOps DVAL_GetAllocator() { return g_allocator; }
DVAL_FileOps DVAL_GetFileOps() { return g_fileOps; }
DVAL_MutexOps DVAL_GetMutexOps() { return g_mutexOps; }
DVAL_ThreadOps DVAL_GetThreadOps() { return g_threadOps; }

void* DVAL_Alloc(size_t size) { return g_allocator.Alloc(size); }
void* DVAL_AllocAligned(size_t alignment, size_t size) { return g_allocator.AllocAligned(alignment, size); }
void DVAL_Free(void* block)
{
    if (block != nullptr) g_allocator.Free(block);
}

void DVAL_Log(int32_t level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_log != nullptr) g_log(level, text);
}

const char* DVAL_GetLastError() { return g_lastErrorText; }

void DVAL_SetLastError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_lastErrorText, sizeof g_lastErrorText, format, args);
    va_end(args);
}

DVAL_Mutex::DVAL_Mutex()
    : m_handle(g_mutexOps.Create()), m_destroy(g_mutexOps.Destroy), m_lock(g_mutexOps.Lock), m_unlock(g_mutexOps.Unlock)
{}

DVAL_Mutex::~DVAL_Mutex() { m_destroy(m_handle); }
void DVAL_Mutex::Lock() { m_lock(m_handle); }
void DVAL_Mutex::Unlock() { m_unlock(m_handle); }

void DVAL_Thread::Start(DVAL_ThreadEntry entry, void* argument)
{
    m_join = g_threadOps.Join;
    m_shouldStop = g_threadOps.ShouldStop;
    void* handle = nullptr;
    g_threadOps.Create(&handle, entry, argument);
    m_handle.store(handle, std::memory_order_release);
}

void DVAL_Thread::Join()
{
    void* handle = m_handle.load(std::memory_order_acquire);
    if (handle == nullptr) return;
    m_join(handle);
    m_handle.store(nullptr, std::memory_order_release);
}

bool DVAL_Thread::ShouldStop()
{
    void* handle = m_handle.load(std::memory_order_acquire);
    return handle != nullptr && m_shouldStop(handle);
}

void DVAL_Thread::Sleep(uint32_t milliseconds) { g_threadOps.Sleep(milliseconds); }

int64_t DVAL_NowNanos() { return g_clock.load(std::memory_order_acquire)(); }

void DVAL_SetClock(int64_t (*now)()) { g_clock.store(now != nullptr ? now : SteadyNanos, std::memory_order_release); }
