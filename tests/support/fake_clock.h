// A clock source for tests: time moves only when the test (or a wait) moves it.
// Job workers left running by earlier tests may read it too, so it is safe to
// read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/clock.h"

class FakeClock final : public ClockSource {
public:
    // Each reading advances the clock by tickPerRead, so spin loops end.
    explicit FakeClock(int64_t tickPerRead = 0) : m_tickPerRead(tickPerRead) {}

    int64_t NowMicros() override { return m_now.fetch_add(m_tickPerRead); }
    void WaitMicros(int64_t micros) override
    {
        {
            std::lock_guard<std::mutex> hold(m_waitsLock);
            waits.push_back(micros);
        }
        m_now += micros;
    }

    void Advance(int64_t micros) { m_now += micros; }
    void Set(int64_t micros) { m_now = micros; }
    int64_t Peek() const { return m_now; }

    std::vector<int64_t> waits;

private:
    std::atomic<int64_t> m_now{1000000};
    const int64_t m_tickPerRead;
    std::mutex m_waitsLock;
};

// Installs a FakeClock for the scope of a test and restores the system clock.
// The clock itself outlives the scope (kept for the process), as a worker
// thread may still be reading it when the scope ends.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(int64_t tickPerRead = 0) : clock(Kept().emplace_back(tickPerRead))
    {
        Timing_SetClockSource(&clock);
    }
    ~ScopedFakeClock() { Timing_SetClockSource(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
    FakeClock& clock;

private:
    static std::deque<FakeClock>& Kept()
    {
        static auto* kept = new std::deque<FakeClock>; // never freed: see above
        return *kept;
    }
};
