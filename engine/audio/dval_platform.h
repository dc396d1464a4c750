// The audio library's only way to the system: five operation tables (memory, files, log, locks,
// threads) held by value in library globals, each with a working default until a registration
// replaces it, and the thin wrappers library code goes through. Registrations happen only while
// the library is down: nothing guards the tables.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <cstdio>

#ifndef KELVRIN_PRINTF
#define KELVRIN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// The result of every call of the library's C interface.
enum DVAL_ResultCode : int32_t {
    DVAL_OK = 0,
    DVAL_FAILED = 1,
    DVAL_NOT_INITIALISED = 2,
    DVAL_MISSING_POINTER = 3,
    DVAL_NOT_ALLOWED = 4,
    DVAL_NO_SUCH_INDEX = 5,
    DVAL_NO_SUCH_INSTANCE = 6,
    DVAL_OUT_OF_RANGE = 7,
    DVAL_NOTHING_TO_REPORT = 8,
};

struct DVAL_AllocatorOps {
    void* (*Alloc)(size_t size);                          // zero-filled
    void* (*AllocAligned)(size_t alignment, size_t size); // not zero-filled
    void (*Free)(void* block);                            // null is ignored
};

// Continuations of FileOps::Open; they run before Open returns and their result is Open's.
using DVAL_FileOpened = int32_t (*)(void* file, void* request);
using DVAL_FileFailed = int32_t (*)(void* request);

struct DVAL_FileOps {
    int32_t (*Open)(const char* path, void* request, DVAL_FileOpened onOpened, DVAL_FileFailed onFailed);
    int32_t (*Close)(void* file);
    size_t (*Read)(void* buffer, size_t elementSize, size_t count, void* file);
    int32_t (*Seek)(void* file, int32_t offset, int32_t origin); // 0 on success
    int32_t (*Tell)(void* file);
};

// Levels: 1 unsupported query, 2 error, 3 warning, 4 information, 5 verbose trace.
using DVAL_LogFunc = void (*)(int32_t level, const char* text);
struct DVAL_Logger {
    DVAL_LogFunc Log;
};

struct DVAL_MutexOps {
    void* (*Create)();
    void (*Destroy)(void* handle);
    void (*Lock)(void* handle);
    void (*Unlock)(void* handle);
};

using DVAL_ThreadEntry = uint32_t (*)(void* argument);

struct DVAL_ThreadOps {
    void (*Create)(void** handle, DVAL_ThreadEntry entry, void* argument);
    // Requests the stop, waits for the end and releases the handle; never from the thread itself.
    void (*Join)(void* handle);
    void (*Sleep)(uint32_t milliseconds);
    bool (*ShouldStop)(void* handle);
};

// Each returns 0, or 3 with its text in the last-error text when an entry is missing (the old
// table stays). A null argument restores the default.
int32_t DVAL_SetAllocator(const DVAL_AllocatorOps* ops);
int32_t DVAL_SetFileOps(const DVAL_FileOps* ops);
int32_t DVAL_SetLogger(const DVAL_Logger* logger);
int32_t DVAL_SetMutexOps(const DVAL_MutexOps* ops);
int32_t DVAL_SetThreadOps(const DVAL_ThreadOps* ops);

// The tables in force (copies).
DVAL_AllocatorOps DVAL_GetAllocator();
DVAL_FileOps DVAL_GetFileOps();
DVAL_MutexOps DVAL_GetMutexOps();
DVAL_ThreadOps DVAL_GetThreadOps();

// ---- The library's side ------------------------------------------------------------------------

void* DVAL_Alloc(size_t size);
void* DVAL_AllocAligned(size_t alignment, size_t size);
void DVAL_Free(void* block);

// Formats into 1,024 bytes (cut at 1,023 characters) and hands the finished text to the logger.
void DVAL_Log(int32_t level, const char* format, ...) KELVRIN_PRINTF(2, 3);

// The 1,024-byte text of the last failing call; never null.
const char* DVAL_GetLastError();
void DVAL_SetLastError(const char* format, ...) KELVRIN_PRINTF(1, 2);

// One lock made through the registered mutex operations.
class DVAL_Mutex {
public:
    DVAL_Mutex();
    ~DVAL_Mutex();
    DVAL_Mutex(const DVAL_Mutex&) = delete;
    DVAL_Mutex& operator=(const DVAL_Mutex&) = delete;
    void Lock();
    void Unlock();

private:
    void* m_handle;
    void (*m_destroy)(void*);
    void (*m_lock)(void*);
    void (*m_unlock)(void*);
};

class DVAL_MutexLock {
public:
    explicit DVAL_MutexLock(DVAL_Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~DVAL_MutexLock() { m_mutex.Unlock(); }
    DVAL_MutexLock(const DVAL_MutexLock&) = delete;
    DVAL_MutexLock& operator=(const DVAL_MutexLock&) = delete;

private:
    DVAL_Mutex& m_mutex;
};

// One thread started through the registered thread operations; null handle while not started.
class DVAL_Thread {
public:
    DVAL_Thread() = default;
    ~DVAL_Thread() { Join(); }
    DVAL_Thread(const DVAL_Thread&) = delete;
    DVAL_Thread& operator=(const DVAL_Thread&) = delete;
    void Start(DVAL_ThreadEntry entry, void* argument);
    void Join();
    bool ShouldStop();
    bool Started() const { return m_handle.load(std::memory_order_acquire) != nullptr; }
    static void Sleep(uint32_t milliseconds);

private:
    // Atomic: the thread itself may poll ShouldStop before Start has stored the handle.
    std::atomic<void*> m_handle{nullptr};
    void (*m_join)(void*) = nullptr;
    bool (*m_shouldStop)(void*) = nullptr;
};

// ---- The monotonic clock -----------------------------------------------------------------------

// Nanoseconds of the one steady clock the ramps, the tick and the mixer share.
int64_t DVAL_NowNanos();
// Replaces the clock (tests); null restores the steady clock.
void DVAL_SetClock(int64_t (*now)());
