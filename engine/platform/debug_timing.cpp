#include "platform/debug_timing.h"

#include "platform/clock.h"

namespace {

struct TimingState {
    DebugTimingSection sections[kDebugTimingMaxSections] = {};
    int32_t count = 0;
    DebugTimingSection* stack[kDebugTimingMaxSections] = {};
    int32_t top = 0;
    int64_t frameStart = 0;
    float frameScale = kDebugTimingFrameScale;
    float realRate = 0;
    bool frameBegun = false;
    void (*beginHook)() = nullptr;
    void (*drawHook)() = nullptr;
};

TimingState s_timing;

} // namespace

void DebugTiming_Begin(uint32_t colour, const char* name)
{
    TimingState& t = s_timing;
    if (!t.frameBegun) DebugOverlay_BeginFrame();
    if (t.count >= kDebugTimingMaxSections) return;
    DebugTimingSection& section = t.sections[t.count++];
    t.stack[t.top++] = &section;
    section.start = Timing_Time();
    section.colour = colour;
    section.name = name;
}

void DebugTiming_End()
{
    TimingState& t = s_timing;
    if (t.top == 0) return;
    t.stack[--t.top]->end = Timing_Time();
}

void DebugTiming_ResetFrame()
{
    TimingState& t = s_timing;
    t.frameScale = kDebugTimingFrameScale;
    t.top = 0;
    t.frameBegun = false;
}

void DebugOverlay_BeginFrame()
{
    TimingState& t = s_timing;
    if (t.frameBegun) return;
    t.top = 0;
    t.count = 0;
    t.frameBegun = true;
    t.frameStart = Timing_Time();
    if (t.beginHook) t.beginHook();
    DebugTiming_Begin(kDebugTimingTotalColour, "Total");
}

void DebugOverlay_Draw()
{
    TimingState& t = s_timing;
    if (!t.frameBegun) DebugOverlay_BeginFrame();
    DebugTiming_End();
    t.top = 0;
    if (t.count > 0) {
        const int64_t total = t.sections[0].end - t.sections[0].start;
        // A frame inside one clock tick has no rate of its own: the last one stands.
        if (total > 0) t.realRate = float(1000000.0 / double(total));
    }
    if (t.drawHook) t.drawHook();
    t.frameBegun = false;
}

void DebugOverlay_SetFrameHooks(void (*begin)(), void (*draw)())
{
    s_timing.beginHook = begin;
    s_timing.drawHook = draw;
}

int32_t DebugTiming_SectionCount() { return s_timing.count; }
const DebugTimingSection* DebugTiming_Sections() { return s_timing.sections; }
int32_t DebugTiming_OpenCount() { return s_timing.top; }
int64_t DebugTiming_FrameStart() { return s_timing.frameStart; }
float DebugTiming_FrameScale() { return s_timing.frameScale; }
bool DebugTiming_FrameBegun() { return s_timing.frameBegun; }
float DebugTiming_RealRate() { return s_timing.realRate; }
