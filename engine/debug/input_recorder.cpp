// The input recorder's state; its recording and playback buffers come with the
// debugger's input builtins.
#include "debug/input_recorder.h"

#include "platform/console.h"

namespace {
InputRecorder g_recorder;
int32_t g_recordFrames = 0;
} // namespace

InputRecorder* InputRecorder_Get() { return &g_recorder; }

// No recording can be started yet, so there is no frame to append or apply.
void InputRecord_RecordFrame() {}
void InputPlayback_PlayFrame() {}

void InputRecord_Start(int32_t frames)
{
    if (g_recorder.playing) {
        g_MainConsole->Output("Input already playing back, can't record\n");
        return;
    }
    if (g_recorder.recording) {
        g_MainConsole->Output("Input already recording, can't record\n");
        return;
    }
    g_recordFrames = frames;
    g_recorder.recording = true;
}

// The recorder keeps no frames yet (see InputRecord_RecordFrame), so there is
// no recording to write or to read back.
void InputRecord_Save(const char*) {}
void InputPlayback_Load(InputRecorder*, const char* fileName)
{
    g_MainConsole->Output("Unable to load file unable to playback input %s\n", fileName != nullptr ? fileName : "");
}
void InputPlayback_Start() {}
