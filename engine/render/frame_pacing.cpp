// Frame pacing: sleep and vblank pacing, vblank statistics and the measured
// frame time (see frame_pacing.h).
#include "render/frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "render/display.h"
#include "render/gpu_device.h"

namespace {

constexpr int32_t kRingSize = 60;
constexpr int32_t kMaxLateWaits = 9;

struct Pacing {
    int64_t lastStart = -1, previousStart = -1;
    int64_t drift = 0;
    double fraction = 0;
    bool vsyncTimingOff = false;
    int32_t ring[kRingSize] = {};
    int32_t head = 0, count = 0, late = 0;
    int64_t lastPresentCount = -1, lastSyncTime = -1, measured = -1;
    int64_t vblankPhase = -1;
};
Pacing g_p;
DisplayVBlankSource* g_source = nullptr;
FramePacingDeferredWork g_deferredWork = nullptr;

void EmptyRing() { g_p.head = g_p.count = g_p.late = 0; }

// The limit above which a vblank wait counts as late.
int32_t LateLimit() { return int32_t(1.1 * 1e6 / Display_RefreshRate); }

void RecordWait(int32_t micros)
{
    const int32_t limit = LateLimit();
    if (g_p.count == kRingSize) {
        if (g_p.ring[g_p.head] > limit) --g_p.late;
        g_p.head = (g_p.head + 1) % kRingSize;
        --g_p.count;
    }
    g_p.ring[(g_p.head + g_p.count) % kRingSize] = micros;
    ++g_p.count;
    if (micros > limit) ++g_p.late;
}

// Sleeps to `deadline`, spending the time first on the frame loop's deferred work.
void SpendUntil(int64_t deadline)
{
    int64_t left = std::min<int64_t>(deadline - Timing_Time(), 1000000);
    if (left <= 0) return;
    if (g_deferredWork != nullptr) left = g_deferredWork(left);
    if (left > 0) Timing_Sleep(std::min<int64_t>(left, deadline - Timing_Time()), true);
}

} // namespace

void FramePacing_SetVBlankSource(DisplayVBlankSource* source) { g_source = source; }
void FramePacing_SetDeferredWork(FramePacingDeferredWork work) { g_deferredWork = work; }

bool FramePacing_SleepWait()
{
    if (Display_TimingMethodCopy == 2) return true;
    if (Display_TimingMethodCopy == 3) return FramePacing_VBlankWait();
    const int64_t previous = g_p.lastStart;
    const int64_t now = Timing_Time();
    if (g_p.lastStart == -1) g_p.lastStart = now;
    const double speed = Display_SpeedCopy > 0 ? double(Display_SpeedCopy) : 60.0;
    const double rate = std::fabs(speed - Display_CompositionRate) < 1.0 ? Display_CompositionRate : speed;
    const double period = 1e6 / rate;
    const int64_t whole = int64_t(period);
    const int64_t refresh = int64_t(1e6 / Display_RefreshRate);

    bool result = true;
    if (Display_ResetRequested()) {
        result = false;
    } else if (Display_FixedRateCopy) {
        const int64_t target = g_p.drift + previous + whole;
        if (previous != -1 && now < target) {
            Timing_Sleep(target - now, true);
            result = false;
        }
    }
    g_p.fraction += period - double(whole);
    if (g_p.fraction >= 1.0) {
        g_p.drift += 1;
        g_p.fraction -= 1.0;
    }
    g_p.lastStart = Timing_Time();
    if (previous == -1) return result;
    g_p.drift = std::clamp(previous + g_p.drift + whole - g_p.lastStart, -refresh, refresh);
    return result;
}

bool FramePacing_VBlankWait()
{
    if (Display_TimingMethodCopy == 2) return true;
    const float refresh = float(1e6 / Display_RefreshRate);
    const int64_t now = Timing_Time();
    if (g_p.lastStart == -1) g_p.lastStart = now;
    const int64_t previous = g_p.lastStart;
    int64_t deadline = g_p.drift + g_p.lastStart;
    const float speed = Display_SpeedCopy > 0 ? float(Display_SpeedCopy) : 60.0f;
    const int64_t fp = int64_t(1e6f / speed);

    int64_t correction = 0, lastVBlank = 0;
    if (Display_SwapInterval <= 0 || g_p.vblankPhase == -1) {
        deadline += fp;
    } else {
        const int64_t m = deadline + fp - g_p.vblankPhase;
        const int64_t o = int64_t(std::floor(double(m) / double(refresh)) * double(refresh));
        correction = int64_t((refresh / 2 - float(m - o)) * 0.125f);
        lastVBlank = g_p.vblankPhase + o;
        deadline += fp + correction;
    }

    bool result = true;
    if (Display_ResetRequested()) {
        result = false;
    } else if (Display_FixedRateCopy) {
        const int64_t margin = int64_t(refresh * 0.1f);
        int64_t n = int64_t(float(deadline - margin - now) / refresh);
        if (n == 0 && now < lastVBlank - margin && lastVBlank > 0) n = 1;
        GR_WaitForVBlanks(int32_t(n));
        if (Timing_Time() < deadline) {
            SpendUntil(deadline);
            result = false;
        }
    }
    g_p.lastStart = Timing_Time();
    g_p.drift = std::clamp(previous + g_p.drift + correction + fp - g_p.lastStart, -fp, fp);
    return result;
}

bool GR_WaitForVBlanks(int32_t count)
{
    if (count <= 0) return true;
    if (g_source == nullptr || !g_source->HasOutput()) {
        Render_Log("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        EmptyRing();
        g_p.vsyncTimingOff = true;
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int64_t start = Timing_Time();
        const GpuResult hr = g_source->WaitForVBlank();
        const int32_t took = int32_t(Timing_Time() - start);
        if (Gpu_Failed(hr)) {
            Render_Log("Error 0x%08x waiting for vblank\n", unsigned(hr));
            ++g_p.late;
        }
        RecordWait(took);
        if (g_p.late > kMaxLateWaits) {
            Render_Log("Vsync wait times out of bounds - reverting to sleep based timing\n");
            g_p.vsyncTimingOff = true;
            EmptyRing();
            break;
        }
    }
    return true;
}

bool FramePacing_WaitOneVBlank()
{
    if (g_source == nullptr || !g_source->HasOutput()) return false;
    g_source->WaitForVBlank();
    return true;
}

int64_t GR_GetMeasuredFrameTime()
{
    if (Display_TimingMethodCopy != 3 || g_p.vsyncTimingOff || g_source == nullptr) return -1;
    uint32_t presents = 0;
    int64_t sync = 0, frequency = 0;
    if (!g_source->FrameStatistics(&presents, &sync, &frequency)) return -1;
    if (int64_t(presents) != g_p.lastPresentCount && sync > g_p.lastSyncTime) {
        if (g_p.lastSyncTime == -1) {
            g_p.measured = int64_t(1e6 / (Display_SpeedCopy > 0 ? Display_SpeedCopy : 60));
        } else if (frequency > 0 && sync > 0 && g_p.lastSyncTime > 0) {
            const int64_t presented = int64_t(presents) - g_p.lastPresentCount;
            if (presented > 0)
                g_p.measured = int64_t(double(sync - g_p.lastSyncTime) * 1e6 / double(frequency) / double(presented));
            // The sync time in the engine clock: the statistics' clock is the monotonic one too.
            g_p.vblankPhase = int64_t(double(sync) * 1e6 / double(frequency)) - Timing_StartCount();
        }
        g_p.lastPresentCount = presents;
        g_p.lastSyncTime = sync;
    }
    return Display_SwapInterval > 0 ? g_p.measured : -1;
}

bool FramePacing_VsyncTiming() { return !g_p.vsyncTimingOff; }

void FramePacing_RestoreVsyncTiming()
{
    g_p.vsyncTimingOff = false;
    EmptyRing();
}

int32_t FramePacing_LateWaits() { return g_p.late; }
int64_t FramePacing_Drift() { return g_p.drift; }
void FramePacing_Reset() { g_p = Pacing(); }
