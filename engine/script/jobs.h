// The job manager: a small pool of worker threads, each with its own ring of
// jobs, a thread-less default worker the main thread runs in its idle time,
// and task tokens that let a job wait for others.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "script/hashmap.h"

class CThread;
class JobManager;

using JobFunction = void (*)(void* argument);

struct Job {
    int64_t id;
    JobFunction function;
    uint64_t reserved;
    void* argument;
    int32_t token;         // -1 for none
    int32_t* dependencies; // copied, or null
    int32_t dependencyCount;
};

class JobWorker {
public:
    enum State : int32_t { NoThread = 0, Working = 1, Idle = 2, Stopping = 3, Ended = 4 };

    JobWorker(JobManager* manager, int index, bool threaded);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // The job id, or -1 for a null function.
    int64_t AddJob(JobFunction function, uint64_t reserved, void* argument, int32_t token, const int32_t* dependencies,
                   int32_t dependencyCount);
    void RunOnce();
    // False when jobs are queued but none can run yet.
    bool TryRunNext();

    int32_t QueuedCount() const { return m_queued.load(std::memory_order_acquire); }
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    int64_t RunningJob() const { return m_runningJob.load(std::memory_order_acquire); }
    int Index() const { return m_index; }
    int32_t Capacity() const { return m_capacity; }
    int32_t LargestQueued() const { return m_largestQueued; }
    CThread* Thread() const { return m_thread; }
    // Joins and frees a thread whose loop has ended; the state returns to 0.
    void ReapEndedThread();

private:
    static void WorkerLoop(void* self);
    bool StartThread();
    void FreeThread();

    JobManager* m_manager;
    bool m_threaded;
    CThread* m_thread = nullptr;
    Job** m_ring = nullptr;
    int32_t m_head = 0;
    int32_t m_tail = 0;
    std::atomic<int32_t> m_queued{0};
    int32_t m_capacity = 0;
    int32_t m_largestQueued = 0;
    int m_index;
    std::atomic<int32_t> m_state{NoThread};
    std::atomic<int64_t> m_runningJob{-1};
    Mutex m_lock{"JobWorker"};
    int64_t m_idleSince = -1;
    int64_t m_lastStartMicros = 0;
};

class JobManager {
public:
    JobManager();
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Makes max(hardware threads - 2, 1) pool workers (or the given count
    // when it is positive) and the default worker.
    void Init(int hardwareThreads = 0);

    int32_t CreateTaskToken();
    void AcquireTaskToken(int32_t token);
    // Takes one reference; false (and nothing changed) when the token is gone.
    bool TryAcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    // True while the token is held.
    bool TokenExists(int32_t token);

    // Runs default-worker jobs until the budget is used (at least one when
    // any is queued), reaps one ended worker thread; the microseconds left.
    int64_t Update(int64_t budgetMicros);

    // The worker a new job goes to.
    JobWorker* ChooseWorker(bool useDefault);

    int WorkerCount() const { return m_workerCount; }
    JobWorker* Worker(int i) const { return m_workers[i]; }
    JobWorker* DefaultWorker() const { return m_default; }

private:
    friend class JobWorker;

    JobWorker** m_workers = nullptr;
    int m_workerCount = 0;
    JobWorker* m_default = nullptr;
    int32_t m_nextToken = 0;
    CHashMap<int32_t, int32_t> m_tokens{8};
    Mutex m_lock{"JobManager"};
    uint64_t m_updateCount = 0;
};

// The process-wide job manager the host makes at start-up.
extern JobManager* g_pJobManager;

// Chooses a worker of the global job manager and queues the job there.
int64_t JobManager_SubmitToWorker(JobFunction function, uint64_t reserved, void* argument, int32_t token,
                                  const int32_t* dependencies, int32_t dependencyCount, bool useDefault);
