// Object events raised from the latched input state: the keyboard stage, the
// mouse stage with enter/leave, the legacy joystick stage and the performer of
// asynchronous events. Every stage takes a fresh dispatch stamp first, so an
// instance created by a handler never receives the same pass's event.
#pragma once

#include <cstdint>

class CInstance;

// Raises (type, subtype) on every live instance whose object has it, no position test.
void Event_Broadcast(int32_t type, int32_t subtype);

// The legacy joystick read: position 0-65535 per axis and the button mask;
// false when the joystick does not answer. The default (also what null
// restores) reads standard pads 0 and 1 of the gamepad layer.
struct JoystickReading {
    uint32_t x = 32768, y = 32768;
    uint32_t buttons = 0;
};
using JoystickReader = bool (*)(int32_t index, JoystickReading* out);
void Joystick_SetReader(JoystickReader reader);
void Joystick_Redetect();
// Back to the start of a run: detection pending, handlers not yet counted.
void Joystick_Reset();
// Raises the asynchronous Other event of that subtype (60-64, 66-75, 80).
void Async_PerformEvent(int32_t subtype);
