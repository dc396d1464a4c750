// CThread: the engine's thread wrapper, with a stop request guarded by its
// termination lock and a wake record the thread can sleep on.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "platform/threads.h"

int Thread_HardwareConcurrency();
void Thread_Sleep(int milliseconds);

class CThread {
public:
    using Entry = void (*)(void* argument);

    CThread() = default;
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Priority kind 0 below normal, 1 normal, 2 time-critical; others leave
    // the default. False (with the OS error kept) when the thread could not
    // be created.
    bool Start(Entry entry, void* argument, const char* name, int priorityKind);

    // The wake lock. Holds are counted so that a wait can drop extra ones.
    void Lock();
    void Unlock();
    // Called holding the wake lock; returns holding none of it.
    // 0 woken, 1 timed out, -1 failure. A negative timeout waits forever.
    int WaitForWake(int64_t timeoutMicros);
    // Wakes the thread when it waits; a wake with nobody waiting is lost.
    void Wake();
    void Join();
    void Close();

    // Sets the stop request under the termination lock.
    void RequestStop();
    bool StopRequested();

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool IsWaiting() const { return m_waiting.load(std::memory_order_acquire); }
    int LastError() const { return m_lastError; }
    void* Argument() const { return m_argument; }

    bool m_passSelf = false;
    Mutex m_termMutex{"TermMutex"};

private:
    struct WakeRecord {
        pthread_mutex_t section;
        pthread_cond_t condition;
        std::atomic<int32_t> lockCount{0};
    };
    static void* StartRoutine(void* self);

    pthread_t m_handle{};
    bool m_hasHandle = false;
    bool m_joined = false;
    int32_t m_lastError = 0;
    bool m_stopRequested = false;
    std::atomic<bool> m_running{false};
    void* m_argument = nullptr;
    Entry m_entry = nullptr;
    std::atomic<bool> m_waiting{false};
    WakeRecord* m_wake = nullptr;
};
