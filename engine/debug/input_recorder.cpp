// The input recorder's state; its recording and playback buffers come with the
// debugger's input builtins.
#include "debug/input_recorder.h"

namespace {
InputRecorder g_recorder;
} // namespace

InputRecorder* InputRecorder_Get() { return &g_recorder; }

// No recording can be started yet, so there is no frame to append or apply.
void InputRecord_RecordFrame() {}
void InputPlayback_PlayFrame() {}
