// The anchor names of UI layers and flex panels: a constant table of ten
// names and their values, TopLeft 0 to BottomRight 8 in reading order and
// Custom 9. Values are stored in room data, so they never change.
#pragma once

#include <cstdint>

inline constexpr int32_t kAnchorCount = 10;

// The value of an anchor name (exact case), -1 for none.
int32_t Anchor_FromName(const char* name);
// The name of an anchor value, null outside 0..9.
const char* Anchor_Name(int32_t value);
