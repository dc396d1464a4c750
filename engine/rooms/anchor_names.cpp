#include "rooms/anchor_names.h"

#include <cstring>

namespace {

const char* const kAnchorNames[kAnchorCount] = {
    "TopLeft",     "TopCentre",  "TopRight",     "MiddleLeft",  "MiddleCentre",
    "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom",
};

} // namespace

int32_t Anchor_FromName(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t value = 0; value < kAnchorCount; ++value)
        if (std::strcmp(kAnchorNames[value], name) == 0) return value;
    return -1;
}

const char* Anchor_Name(int32_t value) { return value >= 0 && value < kAnchorCount ? kAnchorNames[value] : nullptr; }
