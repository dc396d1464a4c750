// Engine locks, threads, events and the main-thread tag.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

// The engine lock behind every named engine lock. Recursive for its owner.
// The name only documents the lock at the point of creation; it is not kept.
class Mutex {
public:
    explicit Mutex(const char* name = nullptr);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // (Re)creates the underlying lock; a lock already made is freed first.
    void Init(const char* name);
    bool Lock()
    {
        pthread_mutex_lock(m_section);
        return true;
    }
    void Unlock() { pthread_mutex_unlock(m_section); }

    // Lets std::lock_guard / std::unique_lock take a Mutex.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    pthread_mutex_t* m_section = nullptr;
};

// Holds a Mutex for the length of a scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexLock() { m_mutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

// Slim exclusive lock: no recursion, no heap block.
struct SRWLock {
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
};
void SRWLock_AcquireExclusive(SRWLock* lock);
void SRWLock_ReleaseExclusive(SRWLock* lock);

// The thread that runs start-up carries this tag; every other thread has 0.
inline constexpr uint32_t kMainThreadTag = 0x1337C0DE;

// Tags the calling thread as the engine's main thread.
void Thread_TagAsMain();
// Clears the calling thread's tag (a thread that stops being the main thread).
void Thread_ClearTag();
bool Thread_IsMain();
// True once some thread has been tagged as the main thread.
bool Thread_HasMain();
// Warns on the main console when called off the main thread, then returns.
void Thread_CheckMain(const char* message);

// Bytes of native stack left below the caller's frame, measured against the
// calling thread's stack bounds; -1 when the bounds are unknown.
int64_t Thread_NativeStackLeft();
// The size of the calling thread's stack in bytes; 0 when unknown.
int64_t Thread_NativeStackSize();

// Waitable event, manual- or auto-reset.
class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits up to timeoutMicros (negative: forever). True when the event was set.
    bool Wait(int64_t timeoutMicros = -1);

private:
    pthread_mutex_t m_lock;
    pthread_cond_t m_cond;
    bool m_manualReset;
    bool m_set;
};

// A named engine thread running fn(arg).
class Thread {
public:
    using Function = void (*)(void* arg);

    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; false when it could not be created or already runs.
    bool Start(const char* name, Function fn, void* arg);
    // Waits for the thread to end; does nothing when it was never started.
    void Join();
    bool Started() const { return m_started; }
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }

private:
    static void* Trampoline(void* self);

    pthread_t m_thread{};
    Function m_fn = nullptr;
    void* m_arg = nullptr;
    bool m_started = false;
    std::atomic<bool> m_finished{false};
};

// Smallest power of two not below n for n >= 1; 0 gives 0.
constexpr uint32_t NextPowerOfTwo(uint32_t n)
{
    --n;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

// While alive, the calling thread does not take SIGINT and SIGTERM; threads started in its
// scope (the engine's, the GL driver's, SDL's) inherit that, so the close signals only ever
// interrupt the main thread, never a driver thread in the middle of its work.
class CloseSignalsBlocked {
public:
    CloseSignalsBlocked();
    ~CloseSignalsBlocked();
    CloseSignalsBlocked(const CloseSignalsBlocked&) = delete;
    CloseSignalsBlocked& operator=(const CloseSignalsBlocked&) = delete;

private:
    unsigned char m_saved[128]; // the thread's previous signal mask
};
