// Monotonic microsecond clock and sleeping over clock_gettime / nanosleep.
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

int64_t ReadMonotonicMicros()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class SystemClock final : public ClockSource {
public:
    int64_t NowMicros() override { return ReadMonotonicMicros(); }
    void WaitMicros(int64_t micros) override
    {
        timespec left{time_t(micros / 1000000), long(micros % 1000000) * 1000};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    }
};

SystemClock s_systemClock;
// Null means the system clock, read directly without a virtual call.
std::atomic<ClockSource*> s_source{nullptr};
std::atomic<int64_t> s_origin{ReadMonotonicMicros()};
std::atomic<int32_t> s_sleepMargin{10};

inline int64_t Now()
{
    ClockSource* source = s_source.load(std::memory_order_acquire);
    return source ? source->NowMicros() : ReadMonotonicMicros();
}

inline void Wait(int64_t micros)
{
    ClockSource* source = s_source.load(std::memory_order_acquire);
    (source ? source : &s_systemClock)->WaitMicros(micros);
}

} // namespace

void Timing_SetClockSource(ClockSource* source)
{
    s_source.store(source, std::memory_order_release);
    Timing_Init();
}

ClockSource* Timing_GetClockSource()
{
    ClockSource* source = s_source.load(std::memory_order_acquire);
    return source ? source : &s_systemClock;
}

void Timing_Init() { s_origin.store(Now(), std::memory_order_release); }

int64_t Timing_Time() { return Now() - s_origin.load(std::memory_order_acquire); }

int64_t Timing_StartCount() { return s_origin.load(std::memory_order_acquire); }

void Timing_SleepPrecise(int64_t micros, bool precise)
{
    if (micros <= 0) return;
    if (micros > kTimingMaxSleepMicros) micros = kTimingMaxSleepMicros;
    if (!precise) {
        Wait(micros);
        return;
    }
    const int64_t start = Timing_Time();
    const int64_t end = start + micros;
    const int64_t coarseMillis = (micros - int64_t(s_sleepMargin.load(std::memory_order_relaxed)) * 1000) / 1000;
    if (coarseMillis > 0) Wait(coarseMillis * 1000);
    // Spin out the rest; a clock that went backwards ends the wait.
    for (;;) {
        const int64_t now = Timing_Time();
        if (now >= end || now < start) break;
    }
}

void Timing_Sleep(int64_t micros, bool precise) { Timing_SleepPrecise(micros, precise); }

int32_t Timing_GetSleepMargin() { return s_sleepMargin.load(std::memory_order_relaxed); }

void Timing_SetSleepMargin(int32_t milliseconds) { s_sleepMargin.store(milliseconds, std::memory_order_relaxed); }
