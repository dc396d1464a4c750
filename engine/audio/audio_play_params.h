// The record that describes one sound to start, passed whole from the play builtins through the
// engine interface to the library. The library reads the fields in this order.
#pragma once

#include <cstdint>

enum AudioPlayKind : int32_t {
    PlayPlain = 0, // no position
    PlayAt = 1,    // at its own position with its own falloff
    PlayOn = 2,    // on an audio emitter
};

struct AudioPlayParams {
    int32_t kind = PlayPlain;
    int32_t sound = -1;
    double priority = 0.0;
    bool loop = false;
    double gain = 1.0;    // never below 0
    double offset = -1.0; // start position in seconds; -1 none
    double pitch = 1.0;   // never below the smallest positive normal double
    uint32_t listenerMask = 1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float falloffRef = 0.0f;
    float falloffMax = 0.0f;
    float falloffFactor = 1.0f;
    int32_t emitter = -1;

    AudioPlayParams() = default;
};
