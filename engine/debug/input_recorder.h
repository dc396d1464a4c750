// The debugger's input recorder as the input latch sees it: it records or
// plays back the current input half frame by frame. At process start it does
// neither, and only one of recording and playing back is ever on.
#pragma once

#include <cstdint>

struct InputRecorder {
    bool recording = false;
    bool playing = false;
    int32_t recordBuffer = -1; // buffer indices, -1 when none
    int32_t playbackBuffer = -1;
};

// The recorder, or null when none exists.
InputRecorder* InputRecorder_Get();
// Per frame while recording: appends the frame's input to the record buffer.
void InputRecord_RecordFrame();
// Per frame while playing back: applies the recorded input of the frame.
void InputPlayback_PlayFrame();
// Starts recording for `frames` frames; refused (with a console line) while
// playing back or already recording.
void InputRecord_Start(int32_t frames);
// Writes the recording to the file.
void InputRecord_Save(const char* fileName);
// Loads a recording for playback, then InputPlayback_Start plays it.
void InputPlayback_Load(InputRecorder* recorder, const char* fileName);
void InputPlayback_Start();
