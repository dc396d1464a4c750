#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "script/errors.h"
#include "script/jobs.h"
#include "script/thread.h"
#include "support/script_runtime.h"

namespace {

// A clock the worker threads can read while the test moves it.
class SharedFakeClock final : public ClockSource {
public:
    int64_t NowMicros() override { return now.fetch_add(tickPerRead); }
    void WaitMicros(int64_t micros) override
    {
        now.fetch_add(micros);
        std::this_thread::yield();
    }
    std::atomic<int64_t> now{5000000};
    int64_t tickPerRead = 0;
};

class ScopedSharedClock {
public:
    ScopedSharedClock() { Timing_SetClockSource(&clock); }
    ~ScopedSharedClock() { Timing_SetClockSource(nullptr); }
    SharedFakeClock clock;
};

template <typename F> void SpinUntil(F done)
{
    while (!done()) std::this_thread::yield();
}

struct JobsRecorder {
    std::mutex lock;
    std::vector<int> order;
    void Add(int n)
    {
        std::lock_guard<std::mutex> g(lock);
        order.push_back(n);
    }
    std::vector<int> Get()
    {
        std::lock_guard<std::mutex> g(lock);
        return order;
    }
};

struct Step {
    JobsRecorder* recorder;
    int n;
};

void RecordStep(void* arg)
{
    auto* s = static_cast<Step*>(arg);
    s->recorder->Add(s->n);
}

TEST(JobManager, PoolSizeFollowsHardwareThreads)
{
    for (auto [hw, workers] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 2}, {16, 14}}) {
        JobManager m;
        m.Init(hw);
        EXPECT_EQ(m.WorkerCount(), workers) << hw;
        EXPECT_EQ(m.DefaultWorker()->Index(), -1);
    }
}

TEST(JobManager, NullFunctionIsRefused)
{
    JobManager m;
    m.Init(3);
    EXPECT_EQ(m.DefaultWorker()->AddJob(nullptr, 0, nullptr, -1, nullptr, 0), -1);
    EXPECT_EQ(m.DefaultWorker()->QueuedCount(), 0);
}

TEST(JobManager, HeldTokenHoldsBackItsDependantOnTheSameWorker)
{
    ScopedSharedClock clock;
    clock.clock.tickPerRead = 1; // a blocked job keeps Update busy until its deadline
    JobManager m;
    m.Init(3);
    JobsRecorder rec;
    Step first{&rec, 1}, second{&rec, 2};
    const int32_t token = m.CreateTaskToken();
    JobWorker* w = m.DefaultWorker();
    w->AddJob(&RecordStep, 0, &first, -1, &token, 1);
    w->AddJob(&RecordStep, 0, &second, -1, nullptr, 0);

    m.Update(1000);
    EXPECT_EQ(rec.Get(), std::vector<int>({2}));
    EXPECT_EQ(w->QueuedCount(), 1);

    m.ReleaseTaskToken(token);
    m.Update(1000);
    EXPECT_EQ(rec.Get(), std::vector<int>({2, 1}));
}

TEST(JobManager, UpdateRunsDefaultJobsUntilTheDeadlinePasses)
{
    ScopedSharedClock clock;
    // Each job takes 10 µs of the fake clock.
    auto tick = [](void* c) { static_cast<SharedFakeClock*>(c)->now += 10; };
    JobManager m;
    m.Init(3);
    for (int i = 0; i < 4; ++i) m.DefaultWorker()->AddJob(tick, 0, &clock.clock, -1, nullptr, 0);
    EXPECT_EQ(m.Update(0), 0); // a zero budget still runs one
    EXPECT_EQ(m.DefaultWorker()->QueuedCount(), 3);
    EXPECT_EQ(m.Update(15), 0); // 10 left after the first, past it after the second
    EXPECT_EQ(m.DefaultWorker()->QueuedCount(), 1);
    EXPECT_EQ(m.Update(100), 90);
    EXPECT_EQ(m.DefaultWorker()->QueuedCount(), 0);
}

TEST(JobManager, RingGrowsAndKeepsOrderAcrossTheWrap)
{
    JobManager m;
    m.Init(3);
    JobsRecorder rec;
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) steps.push_back({&rec, i});
    JobWorker* w = m.DefaultWorker();
    // Move the head forward first so that the growth happens on a wrapped ring.
    for (int i = 0; i < 5; ++i) w->AddJob(&RecordStep, 0, &steps[i], -1, nullptr, 0);
    for (int i = 0; i < 5; ++i) w->TryRunNext();
    for (int i = 5; i < 40; ++i) w->AddJob(&RecordStep, 0, &steps[i], -1, nullptr, 0);
    EXPECT_EQ(w->Capacity(), 64);
    EXPECT_EQ(w->LargestQueued(), 35);
    while (w->QueuedCount() > 0) w->TryRunNext();
    std::vector<int> expect;
    for (int i = 0; i < 40; ++i) expect.push_back(i);
    EXPECT_EQ(rec.Get(), expect);
}

TEST(JobManager, TokenErrorsAreReported)
{
    ScriptTest_ThrowErrors();
    JobManager m;
    m.Init(3);
    const int32_t token = m.CreateTaskToken();
    m.ReleaseTaskToken(token);
    try {
        m.ReleaseTaskToken(token);
        FAIL() << "no report";
    } catch (DVKRSException& e) {
        EXPECT_EQ(std::string(e.Message()), "JobManager::ReleaseTaskToken() - token 0 doesn't exist\n");
    }
    // A job naming a missing token is queued all the same.
    JobsRecorder rec;
    Step s{&rec, 7};
    EXPECT_THROW(m.DefaultWorker()->AddJob(&RecordStep, 0, &s, 42, nullptr, 0), DVKRSException);
    EXPECT_EQ(m.DefaultWorker()->QueuedCount(), 1);
    EXPECT_EQ(m.CreateTaskToken(), 1);
}

TEST(JobManager, FinalJobRunsAfterEveryHolderReleasedTheToken)
{
    JobManager m;
    m.Init(6);
    g_pJobManager = &m;
    JobsRecorder rec;
    std::vector<Step> holders;
    for (int i = 0; i < 12; ++i) holders.push_back({&rec, i});
    Step final{&rec, 100};
    const int32_t token = m.CreateTaskToken();
    for (auto& h : holders) ASSERT_GE(JobManager_SubmitToWorker(&RecordStep, 0, &h, token, nullptr, 0, false), 0);
    m.ReleaseTaskToken(token);
    JobManager_SubmitToWorker(&RecordStep, 0, &final, -1, &token, 1, false);
    SpinUntil([&] { return rec.Get().size() == 13; });
    EXPECT_EQ(rec.Get().back(), 100);
    EXPECT_FALSE(m.TokenExists(token));
    g_pJobManager = nullptr;
}

TEST(JobManager, IdleWorkerThreadEndsAndIsRestartedByTheNextJob)
{
    ScopedSharedClock clock;
    JobManager m;
    m.Init(3);
    JobWorker* w = m.Worker(0);
    JobsRecorder rec;
    Step a{&rec, 1}, b{&rec, 2};

    w->AddJob(&RecordStep, 0, &a, -1, nullptr, 0);
    ASSERT_NE(w->Thread(), nullptr);
    SpinUntil([&] { return w->GetState() == JobWorker::Idle && w->Thread()->IsWaiting(); });

    // Ten seconds of nothing: the next wake finds the worker over its idle limit.
    clock.clock.now += 9999999;
    w->Thread()->Wake();
    SpinUntil([&] { return w->GetState() == JobWorker::Idle && w->Thread()->IsWaiting(); });
    EXPECT_NE(w->GetState(), JobWorker::Ended);
    clock.clock.now += 2;
    w->Thread()->Wake();
    SpinUntil([&] { return w->GetState() == JobWorker::Ended; });

    m.Update(0);
    EXPECT_EQ(w->GetState(), JobWorker::NoThread);
    EXPECT_EQ(w->Thread(), nullptr);

    w->AddJob(&RecordStep, 0, &b, -1, nullptr, 0);
    ASSERT_NE(w->Thread(), nullptr);
    SpinUntil([&] { return rec.Get().size() == 2; });
}

TEST(CThread, WaitTimesOutOrIsWoken)
{
    struct Probe {
        std::atomic<int> result{99};
        int64_t timeout;
    };
    auto entry = [](void* self) {
        auto* t = static_cast<CThread*>(self);
        auto* p = static_cast<Probe*>(t->Argument());
        t->Lock();
        t->Lock(); // extra holds are dropped by the wait
        p->result = t->WaitForWake(p->timeout);
    };
    Probe timed{.timeout = 1000};
    CThread a;
    a.m_passSelf = true;
    ASSERT_TRUE(a.Start(entry, &timed, "test", 1));
    a.Join();
    EXPECT_EQ(timed.result, 1);

    Probe forever{.timeout = -1};
    CThread b;
    b.m_passSelf = true;
    ASSERT_TRUE(b.Start(entry, &forever, "test", 1));
    SpinUntil([&] { return b.IsWaiting(); });
    b.Wake();
    b.Join();
    EXPECT_EQ(forever.result, 0);
    EXPECT_FALSE(b.IsRunning());
}

} // namespace
