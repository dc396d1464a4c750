// The output device as the core sees it. Only what the gain computation and the effects read is
// here yet: the frequency, the output channel count, the speaker at each output position and the
// panning table.
#pragma once

#include <cstdint>

// What the gain computation needs of the output device: its channel count, the speaker at each
// output position and the 512-direction panning table indexed by speaker.
struct ALCdevice_struct {
    int32_t frequency = 0;
    int32_t outputChannels = 2;
    int32_t channelOrder[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    float panningTable[512][9] = {};
};

// The low-frequency speaker: never panned.
inline constexpr int32_t kSpeakerLowFrequency = 3;
