#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/fake_clock.h"

namespace {

class SleepMarginGuard {
public:
    explicit SleepMarginGuard(int32_t ms) : m_saved(Timing_GetSleepMargin()) { Timing_SetSleepMargin(ms); }
    ~SleepMarginGuard() { Timing_SetSleepMargin(m_saved); }

private:
    int32_t m_saved;
};

TEST(Clock, TimeCountsFromTheOrigin)
{
    ScopedFakeClock fake;
    EXPECT_EQ(Timing_Time(), 0);
    fake.clock.Advance(2500);
    EXPECT_EQ(Timing_Time(), 2500);
    Timing_Init();
    EXPECT_EQ(Timing_Time(), 0);
    EXPECT_EQ(Timing_StartCount(), fake.clock.Peek());
}

TEST(Clock, SystemClockIsMonotonic)
{
    const int64_t a = Timing_Time();
    const int64_t b = Timing_Time();
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
}

TEST(Clock, SleepSplitsIntoTimerWaitAndSpin)
{
    struct Case {
        int32_t marginMs;
        int64_t micros;
        bool precise;
        std::vector<int64_t> waits;
    };
    const Case cases[] = {
        {1, 1500, true, {}},     // below margin + 1 ms: spin only
        {1, 2500, true, {1000}}, // one whole ms on the timer
        {10, 25000, true, {15000}},
        {10, 5000000, true, {2990000}}, // capped at 3 s
        {10, 5000000, false, {3000000}},
        {10, 1234, false, {1234}},
        {10, 0, true, {}},
        {10, -5, false, {}},
    };
    for (const Case& c : cases) {
        SleepMarginGuard margin(c.marginMs);
        ScopedFakeClock fake(1);
        const int64_t start = Timing_Time();
        Timing_SleepPrecise(c.micros, c.precise);
        EXPECT_EQ(fake.clock.waits, c.waits) << c.micros;
        if (c.precise && c.micros > 0) {
            EXPECT_GE(Timing_Time() - start, std::min<int64_t>(c.micros, kTimingMaxSleepMicros)) << c.micros;
        }
    }
}

TEST(Clock, SpinEndsWhenTheClockGoesBackwards)
{
    SleepMarginGuard margin(10);
    struct Backwards final : ClockSource {
        int64_t now = 5000;
        int64_t NowMicros() override { return now -= 1; }
        void WaitMicros(int64_t) override {}
    } backwards;
    Timing_SetClockSource(&backwards);
    Timing_SleepPrecise(1000, true); // would spin forever on a stuck clock
    Timing_SetClockSource(nullptr);
    SUCCEED();
}

} // namespace
