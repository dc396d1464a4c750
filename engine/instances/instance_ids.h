// The instance-id counter.
#pragma once
#include <cstdint>

// The last instance id handed out; the game header's last instance id starts it.
extern int32_t Instance_NextId;
