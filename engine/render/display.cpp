#include "render/display.h"

#include "platform/clock.h"
#include "platform/runner_block.h"
#include "platform/window.h"

int32_t DisplayAA = 0;
int32_t Display_SwapInterval = 0;
double Display_RefreshRate = 60.0;
// The headless display has no vertical blank to pace by: the frame sleeps instead.
bool Display_SwapIntervalOverride = true;
bool Display_FixedRateCopy = false;
int32_t Display_SpeedCopy = 60;
int64_t Display_PresentEnd = 0;

namespace {
bool g_vsync = false;
int64_t g_presented = 0;
} // namespace

bool GR_StartFrame() { return true; }

void GR_EndFrame(bool present)
{
    if (present && g_presented++ == 0) {
        Window_ShowFirstFrame();
        RunnerBlock_NoteFramePresented(); // a game_change parent may stop waiting
    }
    Display_PresentEnd = Timing_Time();
}

bool GR_Reset() { return true; }
bool Display_GetVsync() { return g_vsync; }
void Display_SetVsync(bool on) { g_vsync = on; }
int64_t Display_FrameStatisticsDelta() { return -1; }
void GR_Draw_Clear(uint32_t) {}
void VertexBuilder_Flush() {}
void Graphics_Release() {}
int64_t Display_PresentedFrames() { return g_presented; }
