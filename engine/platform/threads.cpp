// Engine locks, threads and events over POSIX threads.
#include "platform/threads.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/console.h"

namespace {
thread_local uint32_t t_threadTag = 0;

// The calling thread's stack: its lowest address and size, asked for once.
struct StackBounds {
    uintptr_t low = 0;
    size_t size = 0;
    bool probed = false;
};
thread_local StackBounds t_stackBounds;

const StackBounds& CurrentStackBounds()
{
    StackBounds& bounds = t_stackBounds;
    if (bounds.probed) return bounds;
    bounds.probed = true;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return bounds;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0 && low != nullptr) {
        bounds.low = reinterpret_cast<uintptr_t>(low);
        bounds.size = size;
    }
    pthread_attr_destroy(&attributes);
    return bounds;
}
} // namespace

Mutex::Mutex(const char* name) { Init(name); }

Mutex::~Mutex()
{
    if (m_section) {
        pthread_mutex_destroy(m_section);
        delete m_section;
    }
}

void Mutex::Init(const char* /*name*/)
{
    if (m_section) {
        pthread_mutex_destroy(m_section);
        delete m_section;
    }
    m_section = new pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m_section, &attr);
    pthread_mutexattr_destroy(&attr);
}

void SRWLock_AcquireExclusive(SRWLock* lock) { pthread_rwlock_wrlock(&lock->lock); }

void SRWLock_ReleaseExclusive(SRWLock* lock) { pthread_rwlock_unlock(&lock->lock); }

namespace {
std::atomic<bool> s_mainTagged{false};
}

void Thread_TagAsMain()
{
    t_threadTag = kMainThreadTag;
    s_mainTagged.store(true, std::memory_order_release);
}

bool Thread_HasMain() { return s_mainTagged.load(std::memory_order_acquire); }

void Thread_ClearTag() { t_threadTag = 0; }

bool Thread_IsMain() { return t_threadTag == kMainThreadTag; }

void Thread_CheckMain(const char* message)
{
    if (!Thread_IsMain())
        g_MainConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", message);
}

int64_t Thread_NativeStackLeft()
{
    const StackBounds& bounds = CurrentStackBounds();
    if (bounds.size == 0) return -1;
    // The frame address, not a local's: sanitizers may keep locals off the stack.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here > bounds.low ? int64_t(here - bounds.low) : 0;
}

int64_t Thread_NativeStackSize() { return int64_t(CurrentStackBounds().size); }

Event::Event(bool manualReset, bool initiallySet) : m_manualReset(manualReset), m_set(initiallySet)
{
    pthread_mutex_init(&m_lock, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

Event::~Event()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_lock);
}

void Event::Set()
{
    pthread_mutex_lock(&m_lock);
    m_set = true;
    if (m_manualReset)
        pthread_cond_broadcast(&m_cond);
    else
        pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_lock);
}

void Event::Reset()
{
    pthread_mutex_lock(&m_lock);
    m_set = false;
    pthread_mutex_unlock(&m_lock);
}

bool Event::Wait(int64_t timeoutMicros)
{
    pthread_mutex_lock(&m_lock);
    if (timeoutMicros < 0) {
        while (!m_set) pthread_cond_wait(&m_cond, &m_lock);
    } else if (!m_set) {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMicros / 1000000;
        deadline.tv_nsec += (timeoutMicros % 1000000) * 1000;
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        while (!m_set && pthread_cond_timedwait(&m_cond, &m_lock, &deadline) != ETIMEDOUT) {}
    }
    const bool wasSet = m_set;
    if (wasSet && !m_manualReset) m_set = false;
    pthread_mutex_unlock(&m_lock);
    return wasSet;
}

Thread::~Thread() { Join(); }

bool Thread::Start(const char* name, Function fn, void* arg)
{
    if (m_started) return false;
    m_fn = fn;
    m_arg = arg;
    m_finished.store(false, std::memory_order_relaxed);
    CloseSignalsBlocked blocked; // only the main thread takes Ctrl+C
    if (pthread_create(&m_thread, nullptr, &Thread::Trampoline, this) != 0) return false;
    m_started = true;
    if (name) {
        // Linux caps thread names at 15 bytes.
        char shortName[16];
        std::strncpy(shortName, name, sizeof shortName - 1);
        shortName[sizeof shortName - 1] = 0;
        pthread_setname_np(m_thread, shortName);
    }
    return true;
}

void Thread::Join()
{
    if (!m_started) return;
    pthread_join(m_thread, nullptr);
    m_started = false;
}

void* Thread::Trampoline(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    thread->m_fn(thread->m_arg);
    thread->m_finished.store(true, std::memory_order_release);
    return nullptr;
}

namespace {

sigset_t CloseSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

CloseSignalsBlocked::CloseSignalsBlocked()
{
    static_assert(sizeof(sigset_t) <= sizeof(m_saved));
    const sigset_t set = CloseSignals();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    std::memcpy(m_saved, &old, sizeof old);
}

CloseSignalsBlocked::~CloseSignalsBlocked()
{
    sigset_t old;
    std::memcpy(&old, m_saved, sizeof old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
