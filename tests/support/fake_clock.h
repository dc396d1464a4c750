// A clock source for tests: time moves only when the test (or a wait) moves it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"

class FakeClock final : public ClockSource {
public:
    // Each reading advances the clock by tickPerRead, so spin loops end.
    explicit FakeClock(int64_t tickPerRead = 0) : m_tickPerRead(tickPerRead) {}

    int64_t NowMicros() override
    {
        const int64_t now = m_now;
        m_now += m_tickPerRead;
        return now;
    }
    void WaitMicros(int64_t micros) override
    {
        waits.push_back(micros);
        m_now += micros;
    }

    void Advance(int64_t micros) { m_now += micros; }
    void Set(int64_t micros) { m_now = micros; }
    int64_t Peek() const { return m_now; }

    std::vector<int64_t> waits;

private:
    int64_t m_now = 1000000;
    int64_t m_tickPerRead;
};

// Installs a FakeClock for the scope of a test and restores the system clock.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(int64_t tickPerRead = 0) : clock(tickPerRead) { Timing_SetClockSource(&clock); }
    ~ScopedFakeClock() { Timing_SetClockSource(nullptr); }
    FakeClock clock;
};
