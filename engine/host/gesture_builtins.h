// The gesture table: builtins that set and read the gesture recognisers'
// thresholds, registered after the interaction table's own entries.
#pragma once

void Gesture_AddFunctions();
