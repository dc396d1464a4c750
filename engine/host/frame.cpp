// The frame function and the game-speed clock.
#include "host/frame.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_engine.h"
#include "data/buffer_lock.h"
#include "script/debugger_link.h"
#include "platform/profiler.h"
#include "graphics/graphics_assets.h"
#include "host/entry.h"
#include "host/frame_body.h"
#include "host/game_end.h"
#include "host/input.h"
#include "host/startup.h"
#include "host/virtual_keys.h"
#include "host/window.h"
#include "instances/world.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "render/display.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/jobs.h"
#include "script/memory.h"
#include "script/object.h"

// ---- Deferred release ------------------------------------------------------

int64_t GC_ReleasePendingWithin(int64_t budgetMicros)
{
    const int64_t start = Timing_Time();
    GC_ReleasePending();
    // The clock is read only after every 8 objects.
    constexpr int32_t kBatch = 8;
    while (DVObjectBase_DeleteRecycled(kBatch) == kBatch && Timing_Time() - start < budgetMicros) {}
    return std::max<int64_t>(0, budgetMicros - (Timing_Time() - start));
}

// ---- The frame ---------------------------------------------------------------

namespace {

// The nearest whole number, an exact half rounding down.
int32_t RoundHalfDown(double r) { return int32_t(std::ceil(r - 0.5)); }

// Steps 2 to 8: time, the clocks, and the wait before the frame's work.
void PaceFrame(bool profiling)
{
    FrameStats& s = g_FrameStats;
    const int64_t now = Timing_Time();
    const int64_t elapsed = now - s.frameStart;
    s.frameStart = now;
    s.workStart = std::min(s.workStart, now);
    TimeSources_AdvanceRoots(elapsed);
    FrameClock_Tick(&g_FrameClock);

    const bool fixed = g_FrameClock.fixedRate.load() != 0;
    int32_t speedCopy = 60;
    if (fixed) speedCopy = int32_t(Timing_GetGameSpeed(&g_FrameClock));
    Display_SpeedCopy = speedCopy;
    Display_FixedRateCopy = fixed;
    Display_TimingMethodCopy = s.timingMethod;

    int64_t busy = s.frameStart - s.workStart;
    if (profiling) busy -= Profiler::Overhead();
    int64_t wait = 0;
    if (fixed) {
        const float w = std::clamp(1000000.0f / float(speedCopy) - float(busy), 0.0f, 1000000.0f);
        wait = int64_t(w);
    }

    if (s.pacingEnabled && s.timingMethod != 2) {
        if ((s.timingMethod == 1 || s.timingMethod == 3) && !Display_SwapIntervalOverride) {
            const int32_t vsync = Display_GetVsync() ? 1 : 0;
            Display_SwapInterval = vsync;
            if (fixed) {
                const int32_t r = RoundHalfDown(Display_RefreshRate / speedCopy);
                if (r < 5) {
                    // Presenting every r-th vertical blank paces the frame.
                    Display_SwapInterval = std::max(r, vsync);
                    wait = 0;
                }
            }
        }
        DebugTiming_Begin(0xFF804040, "TimingWait");
        if (profiling) Profiler::Push(Profiler::kKindMarker, Profiler::kMarkerRoomSpeedSync);
        if (g_pJobManager != nullptr) wait = std::max<int64_t>(0, g_pJobManager->Update(wait));
        if (wait > 0) wait = GC_ReleasePendingWithin(wait);
        SpriteBitmapCache_Trim();
        s.lastWait = wait;
        if (wait > 0) Timing_Sleep(wait, true);
        if (profiling) Profiler::Pop();
        DebugTiming_End();
    }
}

void CountFrame()
{
    FrameStats& s = g_FrameStats;
    const int64_t now = Timing_Time();
    s.workStart = now;
    s.secondStart = std::min(s.secondStart, now);
    if (now / 1000000 > s.secondStart / 1000000) {
        s.fps = s.framesThisSecond;
        s.framesThisSecond = 0;
        s.secondStart = now;
    }
    ++s.framesThisSecond;
    ++s.frameNumber;
}

// What a negative target frame time of the collector budgets by: this frame's
// work began now, and the previous frame's work time is still the one kept.
void HandFrameToCollector()
{
    const FrameStats& s = g_FrameStats;
    GCFrameInfo info;
    info.pacing = s.pacingEnabled && s.timingMethod != 2;
    info.gameSpeed = Timing_GetGameSpeed(&g_FrameClock);
    info.frameStart = s.workStart;
    info.previousFrameWork = Memory_FrameWorkTime;
    GC_SetFrameInfo(info);
}

void MeasureDelta()
{
    FrameStats& s = g_FrameStats;
    const int64_t t = Timing_Time();
    const int64_t measured = s.timingMethod == 3 ? Display_FrameStatisticsDelta() : -1;
    if (measured >= 0) {
        s.deltaTime = measured;
    } else {
        int64_t previous = s.previousFrameTime;
        if (previous == -1) previous = t - 1000000 / (Display_SpeedCopy > 0 ? Display_SpeedCopy : 60);
        s.deltaTime = t - previous;
    }
    s.previousFrameTime = t;
}

int RunFrame()
{
    Nursery_Reset();
    const bool profiling = Profiler::StartFrame();
    PaceFrame(profiling);
    if (!g_Runner.running) {
        Profiler::EndFrame();
        return 60;
    }
    CountFrame();
    HandFrameToCollector();

    FrameStats& s = g_FrameStats;
    MutexLock bufferLock(Buffer_GetMutex());
    Audio_Tick();
    if (s.debuggerHold) {
        Profiler::EndFrame();
        Debug_NetworkUpdate();
        return int(Timing_GetGameSpeed(&g_FrameClock));
    }
    if (s.displayResetCountdown > 1) {
        --s.displayResetCountdown;
        GR_Display_ApplyPendingSize();
    } else if (s.displayResetCountdown == 1) {
        GR_Reset();
        s.displayResetCountdown = 0;
        // The size the game asked for is applied: the user's resizes count again.
        Window_State().sizeRequestPending = false;
    }

    GR_StartFrame();
    Profiler::BeginFrame();
    Run_FrameBody();
    Profiler::PopFrame();
    IO_DrawVirtualKeys();
    GR_EndFrame(g_PendingRoomSwitch < 0 && g_GameState.drawingEnabled);
    Memory_FrameWorkTime = Display_PresentEnd - s.workStart;
    s.fpsReal = DebugTiming_RealRate();

    if (Run_HandleRoomSwitch()) return 60;
    Profiler::EndFrame();
    Debug_NetworkUpdate();
    MeasureDelta();
    return int(Timing_GetGameSpeed(&g_FrameClock));
}

} // namespace

int Run_DoFrame()
{
    try {
        return RunFrame();
    } catch (DVKRSException& exception) {
        Exception_HandleUnhandled(exception);
        return 0;
    }
}
