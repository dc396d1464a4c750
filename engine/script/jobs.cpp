#include "script/jobs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/clock.h"
#include "script/errors.h"
#include "script/thread.h"

JobManager* g_pJobManager = nullptr;

namespace {

std::atomic<int64_t> s_nextJobId{0};

constexpr int64_t kIdleExitMicros = 9999999;
constexpr int64_t kIdleWaitMicros = 10000000;
constexpr int64_t kBlockedRetryMicros = 250;
constexpr int kMaxCandidates = 8;

void DeleteJob(Job* job)
{
    delete[] job->dependencies;
    delete job;
}

} // namespace

// ---- worker ---------------------------------------------------------------

JobWorker::JobWorker(JobManager* manager, int index, bool threaded)
    : m_manager(manager), m_threaded(threaded), m_index(index)
{
    m_capacity = 8;
    m_ring = new Job*[m_capacity]();
}

JobWorker::~JobWorker()
{
    if (m_thread) {
        if (m_thread->IsRunning()) {
            m_thread->RequestStop();
            // A wake is lost unless the worker waits, so keep waking until it ends.
            while (m_state.load(std::memory_order_acquire) != Ended && m_thread->IsRunning()) {
                m_thread->Wake();
                Thread_Sleep(0);
            }
        }
        FreeThread();
    }
    while (m_queued.load(std::memory_order_relaxed) > 0) {
        DeleteJob(m_ring[m_head]);
        m_head = (m_head + 1) % m_capacity;
        m_queued.fetch_sub(1, std::memory_order_relaxed);
    }
    delete[] m_ring;
}

void JobWorker::FreeThread()
{
    m_thread->Join();
    m_thread->Close();
    delete m_thread;
    m_thread = nullptr;
}

void JobWorker::ReapEndedThread()
{
    if (m_state.load(std::memory_order_acquire) != Ended) return;
    m_lock.Lock();
    if (m_state.load(std::memory_order_acquire) == Ended) {
        if (m_thread) FreeThread();
        m_state.store(NoThread, std::memory_order_release);
    }
    m_lock.Unlock();
}

bool JobWorker::StartThread()
{
    const int64_t t0 = Timing_Time();
    m_thread = new CThread;
    m_thread->m_passSelf = true;
    // The loop reads its worker back through the argument; pass-self hands it
    // the thread, so the worker rides along as the thread's argument.
    const bool started = m_thread->Start(&JobWorker::WorkerLoop, this, "Job Worker Thread", 1);
    m_lastStartMicros = Timing_Time() - t0;
    if (!started) {
        delete m_thread;
        m_thread = nullptr;
        return false;
    }
    return true;
}

int64_t JobWorker::AddJob(JobFunction function, uint64_t reserved, void* argument, int32_t token,
                          const int32_t* dependencies, int32_t dependencyCount)
{
    if (!function) return -1;

    Job* job =
        new Job{s_nextJobId.fetch_add(1, std::memory_order_relaxed), function, reserved, argument, -1, nullptr, 0};
    // A missing token is reported once the job is queued: the report may throw.
    bool tokenMissing = false;
    if (token >= 0) {
        job->token = token;
        tokenMissing = !m_manager->TryAcquireTaskToken(token);
    }
    if (dependencies && dependencyCount > 0) {
        job->dependencies = new int32_t[dependencyCount];
        std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * dependencyCount);
        job->dependencyCount = dependencyCount;
    }

    // Holding the wake lock keeps the worker from falling asleep between our
    // queueing and our wake.
    CThread* wakeLocked = nullptr;
    if (m_thread) {
        while (m_state.load(std::memory_order_acquire) == Stopping) Thread_Sleep(0);
        wakeLocked = m_thread;
        wakeLocked->Lock();
    }

    m_lock.Lock();
    const int32_t queued = m_queued.load(std::memory_order_relaxed);
    if (queued >= m_capacity - 1) {
        const int32_t oldCapacity = m_capacity;
        const int32_t newCapacity = oldCapacity ? oldCapacity * 2 : 2;
        Job** ring = new Job*[newCapacity]();
        std::memcpy(ring, m_ring, sizeof(Job*) * oldCapacity);
        if (m_tail < m_head) {
            // The ring had wrapped: the entries before the tail follow the old end.
            std::memcpy(ring + oldCapacity, m_ring, sizeof(Job*) * m_tail);
            std::memset(ring, 0, sizeof(Job*) * m_tail);
            m_tail += oldCapacity;
        }
        delete[] m_ring;
        m_ring = ring;
        m_capacity = newCapacity;
    }
    m_ring[m_tail] = job;
    m_tail = (m_tail + 1) % m_capacity;
    const int32_t now = m_queued.fetch_add(1, std::memory_order_acq_rel) + 1;
    m_largestQueued = std::max(m_largestQueued, now);
    const int64_t id = job->id;

    if (m_state.load(std::memory_order_acquire) == Ended) {
        if (wakeLocked == m_thread) {
            wakeLocked->Unlock();
            wakeLocked = nullptr;
        }
        FreeThread();
        m_state.store(NoThread, std::memory_order_release);
    }

    const int32_t state = m_state.load(std::memory_order_acquire);
    if (state == Idle) {
        if (m_thread) m_thread->Wake();
    } else if (state == NoThread && m_threaded) {
        if (m_thread) {
            g_MainConsole->Output("Job worker thread %d being restarted incorrectly\n", m_index);
            if (wakeLocked == m_thread) {
                wakeLocked->Unlock();
                wakeLocked = nullptr;
            }
            m_thread->Wake();
            m_thread->RequestStop();
            FreeThread();
        }
        if (StartThread()) m_state.store(Working, std::memory_order_release);
    }

    m_lock.Unlock();
    if (wakeLocked) wakeLocked->Unlock();
    if (tokenMissing) Code_RaiseError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
    return id;
}

void JobWorker::WorkerLoop(void* self)
{
    CThread* thread = static_cast<CThread*>(self);
    // Pass-self gives us the thread; the worker is its recorded argument.
    JobWorker* worker = static_cast<JobWorker*>(thread->Argument());
    while (!thread->StopRequested()) worker->RunOnce();
    worker->m_state.store(Ended, std::memory_order_release);
}

void JobWorker::RunOnce()
{
    if (m_queued.load(std::memory_order_acquire) > 0) {
        m_state.store(Working, std::memory_order_release);
        if (!TryRunNext() && m_threaded) Timing_Sleep(kBlockedRetryMicros, false);
        return;
    }

    CThread* thread = m_threaded ? m_thread : nullptr;
    if (thread) thread->Lock();
    m_lock.Lock();
    if (m_queued.load(std::memory_order_acquire) == 0) {
        const int64_t now = Timing_Time();
        if (m_state.load(std::memory_order_acquire) != Idle) {
            m_idleSince = now;
            m_state.store(Idle, std::memory_order_release);
        } else if (now - m_idleSince > kIdleExitMicros && thread) {
            m_state.store(Stopping, std::memory_order_release);
            thread->Wake();
            thread->RequestStop();
            m_lock.Unlock();
            thread->Unlock();
            return;
        }
    }
    m_lock.Unlock();
    if (thread && m_state.load(std::memory_order_acquire) == Idle)
        thread->WaitForWake(kIdleWaitMicros);
    else if (thread)
        thread->Unlock();
}

bool JobWorker::TryRunNext()
{
    if (m_queued.load(std::memory_order_acquire) == 0) return true;

    Job* job = nullptr;
    m_lock.Lock();
    const int32_t count = m_queued.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count && !job; ++i) {
        const int32_t slot = (m_head + i) % m_capacity;
        Job* candidate = m_ring[slot];
        bool runnable = true;
        if (candidate->dependencyCount > 0) {
            m_manager->m_lock.Lock();
            for (int32_t d = 0; d < candidate->dependencyCount && runnable; ++d)
                runnable = !m_manager->m_tokens.Contains(candidate->dependencies[d]);
            m_manager->m_lock.Unlock();
        }
        if (runnable) {
            job = candidate;
            if (slot != m_head) m_ring[slot] = m_ring[m_head];
            m_ring[m_head] = nullptr;
            m_head = (m_head + 1) % m_capacity;
            m_queued.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    m_lock.Unlock();
    if (!job) return false;

    m_runningJob.store(job->id, std::memory_order_release);
    job->function(job->argument);
    if (job->token >= 0) {
        try {
            m_manager->ReleaseTaskToken(job->token);
        } catch (DVKRSException&) {
            // Reported already; a worker has no script frame to unwind into.
        }
    }
    m_runningJob.store(-1, std::memory_order_release);
    DeleteJob(job);
    return true;
}

// ---- manager --------------------------------------------------------------

JobManager::JobManager() = default;

JobManager::~JobManager()
{
    for (int i = 0; i < m_workerCount; ++i) delete m_workers[i];
    delete[] m_workers;
    delete m_default;
}

void JobManager::Init(int hardwareThreads)
{
    const int hw = hardwareThreads > 0 ? hardwareThreads : Thread_HardwareConcurrency();
    m_workerCount = std::max(hw - 2, 1);
    m_workers = new JobWorker*[m_workerCount];
    for (int i = 0; i < m_workerCount; ++i) m_workers[i] = new JobWorker(this, i, true);
    m_default = new JobWorker(this, -1, false);
    m_nextToken = 0;
    m_tokens.Clear();
}

int32_t JobManager::CreateTaskToken()
{
    m_lock.Lock();
    const int32_t token = m_nextToken;
    m_nextToken = m_nextToken == INT32_MAX ? 0 : m_nextToken + 1;
    m_tokens.Insert(token, 1);
    m_lock.Unlock();
    return token;
}

bool JobManager::TryAcquireTaskToken(int32_t token)
{
    m_lock.Lock();
    int32_t* count = m_tokens.FindSlot(token);
    if (count) ++*count;
    m_lock.Unlock();
    return count != nullptr;
}

void JobManager::AcquireTaskToken(int32_t token)
{
    if (!TryAcquireTaskToken(token))
        Code_RaiseError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
}

void JobManager::ReleaseTaskToken(int32_t token)
{
    m_lock.Lock();
    int32_t* slot = m_tokens.FindSlot(token);
    const int32_t count = slot ? *slot : 0;
    if (slot && count == 1)
        m_tokens.Remove(token);
    else if (slot && count > 1)
        --*slot;
    m_lock.Unlock();
    if (!slot)
        Code_RaiseError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
    else if (count <= 0)
        Code_RaiseError(
            "JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n", token,
            count - 1);
}

bool JobManager::TokenExists(int32_t token)
{
    m_lock.Lock();
    const bool exists = m_tokens.Contains(token);
    m_lock.Unlock();
    return exists;
}

JobWorker* JobManager::ChooseWorker(bool useDefault)
{
    if (m_workerCount == 0 || useDefault) return m_default;
    const int candidates = std::min(m_workerCount, kMaxCandidates);
    JobWorker* best = nullptr;
    int32_t bestQueued = 0;
    for (int i = 0; i < candidates; ++i) {
        JobWorker* w = m_workerCount <= kMaxCandidates ? m_workers[i] : m_workers[std::rand() % m_workerCount];
        const int32_t queued = w->QueuedCount();
        if (queued == 0 && w->GetState() == JobWorker::Idle) return w;
        if (!best || queued < bestQueued) {
            best = w;
            bestQueued = queued;
        }
    }
    return best;
}

int64_t JobManager::Update(int64_t budgetMicros)
{
    const int64_t deadline = Timing_Time() + budgetMicros;
    while (m_default->QueuedCount() > 0) {
        m_default->RunOnce();
        if (Timing_Time() > deadline) break;
    }
    if (m_workerCount > 0) m_workers[m_updateCount % m_workerCount]->ReapEndedThread();
    ++m_updateCount;
    return std::max<int64_t>(0, deadline - Timing_Time());
}

int64_t JobManager_SubmitToWorker(JobFunction function, uint64_t reserved, void* argument, int32_t token,
                                  const int32_t* dependencies, int32_t dependencyCount, bool useDefault)
{
    if (!g_pJobManager) return -1;
    JobWorker* worker = g_pJobManager->ChooseWorker(useDefault);
    return worker ? worker->AddJob(function, reserved, argument, token, dependencies, dependencyCount) : -1;
}
