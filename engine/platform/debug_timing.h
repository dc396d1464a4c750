// Named, coloured timing sections of the frame, shown by the debug overlay's
// FPS window and giving the frame's real rate.
#pragma once

#include <cstdint>

struct DebugTimingSection {
    int64_t start;    // µs
    int64_t end;      // left over from an earlier frame while the section is open
    uint32_t colour;  // alpha, blue, green, red from the top byte down
    const char* name; // borrowed: the caller's text must stay valid
};

inline constexpr int32_t kDebugTimingMaxSections = 1024;
inline constexpr float kDebugTimingFrameScale = 66666.664f; // 1/15 s in µs
inline constexpr uint32_t kDebugTimingTotalColour = 0xff000080;

// Sections are recorded only while fewer than 1,024 exist this frame; an end
// closes the innermost recorded section, and does nothing with none open.
void DebugTiming_Begin(uint32_t colour, const char* name);
void DebugTiming_End();
// The start of every graphics frame: the stack is emptied and the next
// section starts a new overlay frame.
void DebugTiming_ResetFrame();

// The overlay's frame: the begin empties the sections, stamps the frame start
// and opens "Total" (at most once a frame); the draw closes the innermost open
// section, computes the real rate from "Total" and ends the frame.
void DebugOverlay_BeginFrame();
void DebugOverlay_Draw();
// What the overlay's windows add to both (null: timing only).
void DebugOverlay_SetFrameHooks(void (*begin)(), void (*draw)());

int32_t DebugTiming_SectionCount();
const DebugTimingSection* DebugTiming_Sections();
int32_t DebugTiming_OpenCount();
int64_t DebugTiming_FrameStart();
float DebugTiming_FrameScale();
bool DebugTiming_FrameBegun();
// 1,000,000 / the "Total" duration in µs; 0 until a frame has been drawn.
float DebugTiming_RealRate();
