// The instance-id counter.
#pragma once
#include <cstdint>

// The last instance id handed out; the game header's last instance id starts it,
// so instances made by script never take the id of a room's placed instance.
extern int32_t Instance_NextId;
// The next id: one above the last handed out (never below the first instance id).
int32_t Instance_TakeNextId();
