#include "script/thread.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <thread>

#include "platform/threads.h"

int Thread_HardwareConcurrency() { return static_cast<int>(std::thread::hardware_concurrency()); }

void Thread_Sleep(int milliseconds)
{
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {}
}

CThread::~CThread() { Close(); }

void* CThread::StartRoutine(void* self)
{
    CThread* thread = static_cast<CThread*>(self);
    thread->m_entry(thread->m_passSelf ? thread : thread->m_argument);
    thread->m_running.store(false, std::memory_order_release);
    return nullptr;
}

bool CThread::Start(Entry entry, void* argument, const char* name, int priorityKind)
{
    m_entry = entry;
    m_argument = argument;
    m_running.store(true, std::memory_order_release);
    if (!m_wake) {
        m_wake = new WakeRecord;
        pthread_mutexattr_t ma;
        pthread_mutexattr_init(&ma);
        pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_wake->section, &ma);
        pthread_mutexattr_destroy(&ma);
        pthread_condattr_t ca;
        pthread_condattr_init(&ca);
        pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
        pthread_cond_init(&m_wake->condition, &ca);
        pthread_condattr_destroy(&ca);
    }
    int err = 0;
    {
        CloseSignalsBlocked blocked; // only the main thread takes Ctrl+C
        err = pthread_create(&m_handle, nullptr, &CThread::StartRoutine, this);
    }
    if (err != 0) {
        m_lastError = err;
        m_running.store(false, std::memory_order_release);
        return false;
    }
    m_hasHandle = true;
    m_joined = false;
    // Ordinary Linux threads share one static priority and raising it needs
    // privileges a game should not hold, so every priority kind runs at the
    // default. The name is not used.
    (void)priorityKind;
    (void)name;
    return true;
}

void CThread::Lock()
{
    pthread_mutex_lock(&m_wake->section);
    m_wake->lockCount.fetch_add(1, std::memory_order_relaxed);
}

void CThread::Unlock()
{
    m_wake->lockCount.fetch_sub(1, std::memory_order_relaxed);
    pthread_mutex_unlock(&m_wake->section);
}

int CThread::WaitForWake(int64_t timeoutMicros)
{
    while (m_wake->lockCount.load(std::memory_order_relaxed) > 1) Unlock();
    m_waiting.store(true, std::memory_order_release);
    int rc;
    if (timeoutMicros < 0) {
        rc = pthread_cond_wait(&m_wake->condition, &m_wake->section);
    } else {
        const int64_t ms = timeoutMicros / 1000;
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += (ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = pthread_cond_timedwait(&m_wake->condition, &m_wake->section, &deadline);
    }
    m_waiting.store(false, std::memory_order_release);
    Unlock();
    if (rc == 0) return 0;
    return rc == ETIMEDOUT ? 1 : -1;
}

void CThread::Wake()
{
    Lock();
    if (m_waiting.load(std::memory_order_acquire)) {
        pthread_cond_signal(&m_wake->condition);
        m_waiting.store(false, std::memory_order_release);
    }
    Unlock();
}

void CThread::Join()
{
    if (m_hasHandle && !m_joined) {
        pthread_join(m_handle, nullptr);
        m_joined = true;
    }
}

void CThread::Close()
{
    if (m_hasHandle && !m_joined) pthread_detach(m_handle);
    m_hasHandle = false;
    m_joined = false;
    if (m_wake) {
        pthread_cond_destroy(&m_wake->condition);
        pthread_mutex_destroy(&m_wake->section);
        delete m_wake;
        m_wake = nullptr;
    }
}

void CThread::RequestStop()
{
    m_termMutex.Lock();
    m_stopRequested = true;
    m_termMutex.Unlock();
}

bool CThread::StopRequested()
{
    m_termMutex.Lock();
    const bool stop = m_stopRequested;
    m_termMutex.Unlock();
    return stop;
}
