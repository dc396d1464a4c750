// Touch gestures: per-finger position histories, the single-finger
// recognisers (tap, double tap, drag with flick) and the two-finger ones
// (pinch, rotate), turned into Gesture events (type 13) with a ds_map each.
// Invariants: the step runs on the main thread once per frame; an event map
// lives from the step that made it until the next step destroys it; a history
// ring keeps at most the newest 63 samples and recording never allocates.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Gesture event subtypes; the global form of subtype n is 64 + n.
enum GestureEventSubtype : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
};
inline constexpr int32_t GESTURE_GLOBAL_OFFSET = 64;

// The recognisers' thresholds; times in microseconds, distances in inches.
struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f; // fixed: no builtin sets it
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};
GestureSettings& Gesture_Settings();

// The per-frame entry (the mouse stage, before the mouse events).
void Gesture_Step();
// Deletes every gesture and every pending event with its map; histories stay.
void Gesture_Reset();
// Fills list with the ids of the instances whose collision shape (precise)
// holds the window point, in the room or, for GUI-layer instances, on the GUI,
// and whose object handles (type, subtype); appending keeps what is listed and
// adds only ids not yet there.
void Gesture_CollectTargets(int32_t type, int32_t subtype, float windowX, float windowY, std::vector<int32_t>& list,
                            bool append);

// Back to the state of a fresh run: gestures, pending events, histories and
// the id counters dropped, the handler count asked again (tests start here).
void Gesture_Restart();
// Live touch histories and gestures (for tests).
int32_t Gesture_TouchCount();
int32_t Gesture_GestureCount();
// Samples the n-th touch history holds (0 when there is none).
int32_t Gesture_TouchSampleCount(int32_t n);
