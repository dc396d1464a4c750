// The game-speed clock and the frame statistics.
#include "script/frame_clock.h"

#include "platform/clock.h"

FrameClock g_FrameClock;
FrameStats g_FrameStats;

// ---- The game-speed clock ------------------------------------------------

double Timing_GetGameSpeed(FrameClock* clock)
{
    const double speed = clock->speed.load();
    if (speed > 0 && clock->fixedRate.load() != 0) return speed;
    const int64_t delta = clock->lastDelta.load();
    if (delta > 0) return 1000000.0 / double(delta);
    return 30.0;
}

int64_t FrameClock_Reset(FrameClock* clock)
{
    clock->accumulated.exchange(0);
    const int64_t reference = clock->speed.load() > 0 ? Timing_Time() : 0;
    const int64_t old = clock->reference.exchange(reference);
    clock->lastDelta.exchange(0);
    clock->paused.exchange(0);
    return old;
}

int64_t Timing_SetGameSpeed(FrameClock* clock, double speed)
{
    clock->speed.exchange(speed);
    return FrameClock_Reset(clock);
}

void FrameClock_Tick(FrameClock* clock)
{
    const double speed = clock->speed.load();
    const int64_t reference = clock->reference.load();
    const int64_t now =
        speed > 0 && clock->fixedRate.load() != 0 ? reference + int64_t(1000000.0 / speed) : Timing_Time();
    const int64_t delta = now - reference;
    clock->lastDelta.exchange(delta);
    if (clock->paused.load() == 0) clock->accumulated.fetch_add(delta);
    clock->reference.exchange(now);
}

void FrameStats_Restart(int64_t now)
{
    g_FrameStats.framesThisSecond = 0;
    g_FrameStats.fps = 0;
    g_FrameStats.secondStart = now;
}
